#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "core/errors.h"
#include "core/http-client.h"
#include "notifications-tests.h"
#include "services/notifications/notification.service.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/service.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {

// What `list` gave, in one text: "page:<ids>|total|page|pages", "none" or "throws:<kind>".
QString listOutcome(std::optional<int> page = {}, bool unreadOnly = false)
{
    // Without a page, `list` is called with no arguments so that its own defaults are tested;
    // `unreadOnly` is then ignored. An exception of another type is not caught and fails the test.
    try {
        const std::optional<NotificationPage> result =
            page ? await(NotificationService().list(*page, unreadOnly)) : await(NotificationService().list());
        if (!result)
            return QStringLiteral("none");
        // An entry without an id still takes its place in the joined text, so "7," means two
        // entries, the second with an empty id.
        QStringList ids;
        for (const AppNotification &item : result->data)
            ids << item.id;
        return QStringLiteral("page:%1|%2|%3|%4")
            .arg(ids.join(QLatin1Char(',')))
            .arg(result->total)
            .arg(result->page)
            .arg(result->pages);
    } catch (const JsonTypeError &) {
        return QStringLiteral("throws:json");
    } catch (const NetworkError &) {
        return QStringLiteral("throws:network");
    }
}

// Deleting appears twice because the caller tells `remove` whether the entry was unread, and that
// decides whether the count goes down.
enum class Change
{
    markRead,
    markAllRead,
    removeUnread,
    removeRead,
};

QCoro::Task<bool> run(Change change, const QString &id)
{
    NotificationService service;
    switch (change) {
    case Change::markRead:
        return service.markRead(id);
    case Change::markAllRead:
        return service.markAllRead();
    case Change::removeUnread:
        return service.remove(id, true);
    // Leaves the switch for the return at the end, so the function returns a task on every path.
    case Change::removeRead:
        break;
    }
    return service.remove(id, false);
}
} // namespace

// Each test starts signed in, with no overrides and no recorded requests, so `requests()` holds
// only what the test itself sent. The unread count is not reset, so a test that checks it sets it
// first.
class NotificationServiceTest : public QObject
{
    Q_OBJECT

private:
    testing::FakePlatform _platform;
    standin::StandIn _service;

private slots:
    void initTestCase()
    {
        QVERIFY(_service.listen());
        ApiConfig::setOrigin(_service.origin());
        _service.data().notifications.arrivalInterval = 0s;
    }

    void init()
    {
        _service.clearOverrides();
        testing::signIn(_service);
        _service.clearRequests();
    }

    void cleanup()
    {
        // Two tests point the origin at an address that does not answer. It goes back first, so
        // that signing out does not depend on which test ran.
        ApiConfig::setOrigin(_service.origin());
        QVERIFY(testing::signOut(_service));
    }

    void listAsks_data()
    {
        QTest::addColumn<int>("page"); // 0: the default
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("query");
        // The query is compared as one text, so the order of its parts counts too.
        QTest::newRow("defaults") << 0 << false << "page=1&limit=20&unreadOnly=false";
        QTest::newRow("page 3, unread") << 3 << true << "page=3&limit=20&unreadOnly=true";
    }

    void listAsks()
    {
        QFETCH(int, page);
        QFETCH(bool, unreadOnly);
        // The outcome is dropped: this test is only about the request. Page 0 becomes an empty
        // optional, which leads `listOutcome` to the call without arguments.
        listOutcome(page ? std::optional(page) : std::nullopt, unreadOnly);
        QCOMPARE(_service.requests().size(), 1);
        const standin::RecordedRequest request = _service.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kFeed);
        QTEST(request.query.toString(), "query");
        // Only the scheme is checked, as the token itself comes from the sign-in in `init`.
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        QCOMPARE(request.header("Content-Type"), QByteArray()); // nothing sent, nothing typed
    }

    // What the feed's replies read as.
    void listReads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // Shows two rules at once: "_id" wins over "id", so the second entry is b and not x, and a
        // fractional total is cut, not rounded, so 41.9 gives 41.
        QTest::newRow("page") << 200
                              << QByteArray(R"({"data":{"data":[{"_id":"a"},{"_id":"b","id":"x"}],)"
                                            R"("total":41.9,"page":2,"pages":3}})")
                              << "page:a,b|41|2|3";
        // Missing figures read as total 0, page 1 and pages 1.
        QTest::newRow("empty, no figures") << 200 << QByteArray(R"({"data":{"data":[]}})") << "page:|0|1|1";
        // A number is accepted as an id and becomes text, while an entry with no id at all is kept
        // with an empty one.
        QTest::newRow("numeric id, none")
            << 200 << QByteArray(R"({"data":{"data":[{"id":7},{"title":"t"}]}})") << "page:7,|0|1|1";
        // Only 200 counts as a page: the same well-formed body with 201 gives "none", just as a
        // refusal does.
        QTest::newRow("created") << 201 << QByteArray(R"({"data":{"data":[]}})") << "none";
        QTest::newRow("refused") << 500 << QByteArray(R"({"message":"down"})") << "none";
        // From here on the status is 200 but the shape is wrong. That throws instead of giving
        // "none", and one bad entry or field is enough to lose the whole page.
        QTest::newRow("data not an object") << 200 << QByteArray(R"({"data":[]})") << "throws:json";
        QTest::newRow("entries not a list") << 200 << QByteArray(R"({"data":{"data":{}}})") << "throws:json";
        QTest::newRow("entries missing") << 200 << QByteArray(R"({"data":{"total":1}})") << "throws:json";
        QTest::newRow("entry not an object")
            << 200 << QByteArray(R"({"data":{"data":[1]}})") << "throws:json";
        QTest::newRow("title a number")
            << 200 << QByteArray(R"({"data":{"data":[{"title":1}]}})") << "throws:json";
        QTest::newRow("isRead a text")
            << 200 << QByteArray(R"({"data":{"data":[{"isRead":"true"}]}})") << "throws:json";
        QTest::newRow("pages a text")
            << 200 << QByteArray(R"({"data":{"data":[],"pages":"2"}})") << "throws:json";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "throws:json";
    }

    void listReads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // The body goes out as raw bytes, since some rows are not valid JSON and could not be
        // built from a JSON object.
        _service.override("GET", kFeed, Reply{.status = status, .body = body});
        QTEST(listOutcome(), "outcome");
    }

    void entryFields()
    {
        _service.override("GET", kFeed,
                          Reply::json(QJsonObject{
                              {"data", QJsonArray{QJsonObject{{"_id", "n1"},
                                                              {"title", "Take profit hit"},
                                                              {"body", "BTC closed"},
                                                              {"type", "success"},
                                                              {"isRead", true},
                                                              {"createdAt", "2026-03-01T10:15:00.000Z"}},
                                                  QJsonObject{{"_id", "n2"}, {"createdAt", "yesterday"}}}}}));
        // Page 2 is asked for because the reply names no page: the default of 1 could not show
        // that the number comes from the request.
        const auto page = await(NotificationService().list(2));
        QVERIFY(page);
        QCOMPARE(page->page, 2); // asked for, not sent
        const AppNotification full = page->data.at(0);
        QCOMPARE(full.title, QString("Take profit hit"));
        QCOMPARE(full.body, QString("BTC closed"));
        QCOMPARE(full.type, QString("success"));
        QVERIFY(full.isRead);
        // Equality compares the moment and not the clock reading, so this holds in whatever time
        // zone the tests run.
        QCOMPARE(full.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15), Qt::UTC).toLocalTime());
        // The second entry has only an id and an unreadable time. The rest falls back to an empty
        // title, type "info" and unread, and the bad time leaves the field empty without throwing,
        // unlike a title of the wrong type.
        const AppNotification bare = page->data.at(1);
        QCOMPARE(bare.title, QString());
        QCOMPARE(bare.type, QString("info"));
        QVERIFY(!bare.isRead);
        QVERIFY(!bare.createdAt); // does not parse
    }

    void listWithoutReply()
    {
        ApiConfig::setOrigin(testing::deadOrigin());
        // No reply at all is an exception, so a caller can tell it from a refused request, which
        // gives "none".
        QCOMPARE(listOutcome(), QString("throws:network"));
    }

    // The stand-in's demo feed pages and filters as the screen needs it.
    void demoFeed()
    {
        standin::NotificationData &feed = _service.data().notifications;
        // Fixes the number of unread entries, which the totals of 3 and later 4 below rely on.
        feed.setUnreadCount(QStringLiteral("u-1001"), 3);
        const auto first = await(NotificationService().list());
        QVERIFY(first);
        QCOMPARE(first->data.size(), 20);
        QVERIFY(first->total > 20);
        // Rounds up to whole pages of 20: a total of 40 gives 59 / 20 = 2, and 41 gives 60 / 20 =
        // 3.
        QCOMPARE(first->pages, (first->total + 19) / 20);
        QVERIFY(first->data.first().createdAt > first->data.last().createdAt); // newest first
        const auto unread = await(NotificationService().list(1, true));
        QVERIFY(unread);
        // The total counts the entries that pass the filter, not the whole feed.
        QCOMPARE(unread->total, 3);
        QVERIFY(std::none_of(unread->data.cbegin(), unread->data.cend(),
                             [](const AppNotification &item) { return item.isRead; }));

        // The control request puts a new one on top.
        const QJsonObject added{
            {"title", "Price alert: BTC"}, {"body", "BTC crossed $70,000."}, {"type", "warning"}};
        // The path starts with a slash, so it replaces any path of the origin and keeps its host
        // and port.
        const QUrl control = _service.origin().resolved(QUrl(QStringLiteral("/standin/notifications")));
        QCOMPARE(await(HttpClient::sendJson("POST", control, added)).status, 201);
        const auto after = await(NotificationService().list(1, true));
        QVERIFY(after);
        // The added entry arrives unread, which takes the 3 set above to 4, and the newest-first
        // order puts it at the top.
        QCOMPARE(after->total, 4);
        QCOMPARE(after->data.first().title, QString("Price alert: BTC"));
        QCOMPARE(after->data.first().type, QString("warning"));
    }

    // The calls that change something, and what each does to the shared unread count.
    void changes_data()
    {
        // "before" and "after" are the unread count around the call, and "done" is what the call
        // returns. The routes are patterns, in which ":id" stands for one path segment.
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("after");
        const QByteArray patch("PATCH");
        const QByteArray remove("DELETE");
        const QString one = kFeed + QStringLiteral("/:id/read");
        const QString all = kFeed + QStringLiteral("/read-all");
        const QString item = kFeed + QStringLiteral("/:id");
        QTest::newRow("mark read") << Change::markRead << patch << one << 200 << 4 << true << 3;
        // The count stops at 0 and does not become negative, though the call itself still
        // succeeds.
        QTest::newRow("mark read at 0") << Change::markRead << patch << one << 200 << 0 << true << 0;
        QTest::newRow("mark read refused") << Change::markRead << patch << one << 404 << 4 << false << 4;
        // A success status other than 200 is treated like a refusal: false, and the count stays.
        QTest::newRow("mark read, 204") << Change::markRead << patch << one << 204 << 4 << false << 4;
        QTest::newRow("mark all") << Change::markAllRead << patch << all << 200 << 4 << true << 0;
        QTest::newRow("mark all, 201") << Change::markAllRead << patch << all << 201 << 4 << false << 4;
        QTest::newRow("delete unread") << Change::removeUnread << remove << item << 200 << 4 << true << 3;
        // Together with the row above this shows that the flag given to `remove` alone makes the
        // difference: 4 becomes 3 for an unread entry and stays 4 for a read one.
        QTest::newRow("delete read") << Change::removeRead << remove << item << 200 << 4 << true << 4;
        QTest::newRow("delete refused") << Change::removeUnread << remove << item << 500 << 4 << false << 4;
    }

    void changes()
    {
        QFETCH(Change, change);
        QFETCH(QByteArray, method);
        QFETCH(QString, route);
        QFETCH(int, status);
        QFETCH(int, before);
        _service.override(method, route, Reply::json(QJsonObject(), status));
        NotificationService::unreadCount().setValue(before);
        // The id holds a space and a slash on purpose. Sent as it is, the slash would split it
        // into two segments and the request would miss the ":id" route.
        QTEST(await(run(change, QStringLiteral("n 1/"))), "done");
        // The count is static, so the change made through the service object inside `run` is seen
        // here.
        QTEST(NotificationService::unreadCount().value(), "after");
        QCOMPARE(_service.requests().size(), 1);
        const standin::RecordedRequest request = _service.requests().first();
        QCOMPARE(request.method, method);
        if (change != Change::markAllRead)
            QCOMPARE(request.param(QStringLiteral("id")), QString("n 1/")); // one segment, encoded
        QVERIFY(request.rawBody.isEmpty());
    }

    void changesWithoutReply()
    {
        ApiConfig::setOrigin(testing::deadOrigin());
        NotificationService::unreadCount().setValue(4);
        // All three calls throw and the count is still 4 at the end, so it is not lowered ahead of
        // the reply.
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(NotificationService().markRead(QStringLiteral("n1"))));
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(NotificationService().markAllRead()));
        QVERIFY_THROWS_EXCEPTION(NetworkError,
                                 await(NotificationService().remove(QStringLiteral("n1"), true)));
        QCOMPARE(NotificationService::unreadCount().value(), 4);
    }

    void emptyIdSendsNothing()
    {
        // An empty id is turned down before any request. Put into the routes it would leave an
        // empty segment, so the address would no longer name an entry.
        QVERIFY(!await(NotificationService().markRead(QString())));
        QVERIFY(!await(NotificationService().remove(QString(), true)));
        QVERIFY(_service.requests().isEmpty());
    }

    void signedOutSendsNothing()
    {
        QVERIFY(testing::signOut(_service));
        // Cleared after signing out, so the last check sees only what the four calls below send.
        _service.clearRequests();
        NotificationService::unreadCount().setValue(2);
        // Being signed out is not an error for the caller: the list gives "none", the changes give
        // false, and nothing throws.
        QCOMPARE(listOutcome(), QString("none"));
        QVERIFY(!await(NotificationService().markRead(QStringLiteral("n1"))));
        QVERIFY(!await(NotificationService().markAllRead()));
        QVERIFY(!await(NotificationService().remove(QStringLiteral("n1"), true)));
        QCOMPARE(NotificationService::unreadCount().value(), 2);
        QVERIFY(_service.requests().isEmpty());
    }
};

} // namespace talvix

int runNotificationServiceTest(int argc, char **argv)
{
    talvix::NotificationServiceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "service-test.moc"
