/*
 * Calls the Telegram service directly, with no dialog, and checks how it turns replies into
 * results. Table rows supply a canned reply or a failure, and the matching test compares the
 * outcome as plain text, which lets one comparison cover both values and failures. It also
 * inspects the recorded request, and checks which links are accepted for opening. The service's
 * timeout is static and one test shortens it, so the setup restores it before each test.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "notifications-tests.h"
#include "services/notifications/telegram.service.h"
#include "stand-in.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// Flattens a status into one string for the table: "linked", "trader" and a time become "linked
// @trader since 2026-04-02T08:30:00Z", and absent parts are left out.
QString statusOutcome(const std::optional<TelegramLinkStatus> &status)
{
    // Kept apart from "unlinked", which is a status that was read successfully.
    if (!status)
        return QStringLiteral("none");
    // Converting to UTC makes the text the same in whatever time zone the tests run.
    return status->status + (status->telegramUsername ? " @" + *status->telegramUsername : QString()) +
           (status->linkedAt ? QStringLiteral(" since ") + status->linkedAt->toUTC().toString(Qt::ISODate)
                             : QString());
}
} // namespace

// The Telegram link's calls: its status, a new deep link, unlinking, and which links may be opened.
class TelegramServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        _service.data().telegram = standin::TelegramData();
        _service.data().telegram.confirmAfter = 3600s; // the user has not tapped Start yet
        // Undoes the 150 ms that statusReads() sets.
        TelegramService::timeout = 12s;
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    void statusReads_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("linked") << Reply::json(QJsonObject{{"status", "linked"},
                                                           {"telegramUsername", "trader"},
                                                           {"linkedAt", "2026-04-02T08:30:00Z"}})
                                << "linked @trader since 2026-04-02T08:30:00Z";
        // A missing status counts as unlinked, while a status of the wrong type, further down,
        // voids the whole reply.
        QTest::newRow("no status") << Reply::json(QJsonObject{}) << "unlinked";
        // An unreadable time is dropped without losing the status: the outcome has no "since"
        // part.
        QTest::newRow("pending") << Reply::json(QJsonObject{{"status", "pending"}, {"linkedAt", "soon"}})
                                 << "pending";
        QTest::newRow("data not an object") << Reply::json(QJsonArray()) << "none";
        // The body would be acceptable, so it is the 201 code that makes this fail.
        QTest::newRow("created") << Reply::json(QJsonObject{{"status", "linked"}}, 201) << "none";
        QTest::newRow("refused") << Reply::message(500, "down") << "none";
        QTest::newRow("status a number") << Reply::json(QJsonObject{{"status", 1}}) << "none";
        QTest::newRow("not JSON") << Reply{.body = "<html>"} << "none";
        // The body is well formed, so the failure comes from the delay alone: 400 ms against the
        // 150 ms limit set in statusReads().
        QTest::newRow("past the deadline")
            << Reply{.body = R"({"data":{"status":"linked"}})", .delay = 400ms} << "none";
    }

    void statusReads()
    {
        QFETCH(Reply, reply);
        TelegramService::timeout = 150ms;
        _service.override("GET", kStatus, reply);
        QTEST(statusOutcome(await(TelegramService().status()).toOptional()), "outcome");
        // These checks run for each row, so the request must go out properly even when its reply
        // is refused or late. A GET has no body, hence no content type.
        const standin::RecordedRequest request = _service.requests().last();
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        QCOMPARE(request.header("Content-Type"), QByteArray());
    }

    void generateLink_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("deepLink");
        QTest::newRow("created") << Reply::json(QJsonObject{{"deepLink", "https://t.me/bot?start=1"},
                                                            {"code", "1"},
                                                            {"expiresAt", "2026-01-01T00:00:00Z"}},
                                                201)
                                 << "https://t.me/bot?start=1";
        // A reply without a link still yields a result, with an empty string in it; "none" stands
        // for no result at all.
        QTest::newRow("ok, no link") << Reply::json(QJsonObject{}) << "";
        QTest::newRow("data not an object") << Reply::json(QJsonValue("x"), 201) << "none";
        QTest::newRow("refused") << Reply::message(409, "linked") << "none";
    }

    void generateLink()
    {
        QFETCH(Reply, reply);
        _service.override("POST", kLink, reply);
        const auto request = await(TelegramService().generateLink());
        QTEST(request ? request->deepLink : QStringLiteral("none"), "deepLink");
        QCOMPARE(_service.requests().last().method, QByteArray("POST"));
        QVERIFY(_service.requests().last().rawBody.isEmpty());
    }

    void unlink_data()
    {
        // Zero and -1 are not HTTP codes: they tell unlink() to make the service unreachable or to
        // sign out first.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("done") << 200 << "";
        // Unlinking takes 200 as success but not 201.
        QTest::newRow("created") << 201 << "Failed to unlink Telegram.";
        QTest::newRow("refused") << 400 << "Failed to unlink Telegram.";
        QTest::newRow("no reply") << 0 << "Connection error.";
        QTest::newRow("signed out") << -1 << "Session expired.";
    }

    void unlink()
    {
        QFETCH(int, status);
        if (status == 0)
            reachNobody();
        else if (status < 0)
            QVERIFY(signOut());
        else
            _service.override("DELETE", kLink, Reply::json(QJsonObject(), status));
        // Comes after the set-up, so that requests made by signing out do not count in the checks
        // below.
        _service.clearRequests();
        // No error means success and reads as an empty string, which is what the "done" row
        // expects.
        QTEST(await(TelegramService().unlink()).error().value_or(QString()), "error");
        if (status > 0)
            QCOMPARE(_service.requests().last().method, QByteArray("DELETE"));
        // A signed-out user gets the error without a request being sent.
        if (status < 0)
            QVERIFY(_service.requests().isEmpty());
    }

    // Only a web address or Telegram's own scheme is ever handed to the desktop.
    void safeLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://t.me/TalvixBot?start=abc" << true;
        QTest::newRow("HTTPS") << "HTTPS://t.me/TalvixBot" << true;
        QTest::newRow("tg") << "tg://resolve?domain=TalvixBot&start=abc" << true;
        QTest::newRow("http") << "http://t.me/TalvixBot" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "t.me/TalvixBot" << false;
        QTest::newRow("no host") << "https:///start" << false;
        // With no "//" the word after the colon is a path, so the host is empty.
        QTest::newRow("tg without host") << "tg:resolve" << false;
        // What stands before the "@" is a user name; the real host is the part after it, although
        // the link looks like a Telegram one.
        QTest::newRow("user info") << "https://t.me@evil.example/x" << false;
        QTest::newRow("option") << "--help" << false;
        // QUrl by default would tolerate the space and encode it, so the refusal needs a stricter
        // check than plain parsing.
        QTest::newRow("spaces") << "https://t.me/a b" << false;
        QTest::newRow("empty") << "" << false;
    }

    void safeLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, safe);
        const std::optional<QUrl> url = TelegramService::safeLink(link);
        QCOMPARE(url.has_value(), safe);
        // An accepted link must come back unchanged. For the "HTTPS" row both sides are parsed by
        // QUrl, which lowercases the scheme, so they still match.
        if (safe)
            QCOMPARE(*url, QUrl(link));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::TelegramServiceTest);
#include "telegram-service-test.moc"
