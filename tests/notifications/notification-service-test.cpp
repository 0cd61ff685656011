#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "core/http-client.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "notifications-tests.h"
#include "services/notifications/notification.service.h"
#include "stand-in.h"
#include "state/api-config.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {

// What `list` gave, in one text: "page:<ids>|total|page|pages" or "failed:<kind>".
QString listOutcome(std::optional<int> page = {}, bool unreadOnly = false)
{
    // Without a page the call passes no arguments at all, so the method's own defaults are tested;
    // unreadOnly has no effect then.
    const ApiResult<NotificationPage> result =
        page ? await(NotificationService().list(*page, unreadOnly)) : await(NotificationService().list());
    if (!result) {
        const QMap<ApiFailureKind, QString> kinds{{ApiFailureKind::signedOut, QStringLiteral("signedOut")},
                                                  {ApiFailureKind::refused, QStringLiteral("refused")},
                                                  {ApiFailureKind::noReply, QStringLiteral("noReply")},
                                                  {ApiFailureKind::wrongShape, QStringLiteral("wrongShape")}};
        // A kind that is not in the map gives an empty name, so the text is just "failed:" and
        // matches none of the rows.
        return QStringLiteral("failed:") + kinds.value(result.failure().kind);
    }
    // An entry without an id still adds an empty text, so the ids 7 and none join to "7,".
    QStringList ids;
    for (const AppNotification &item : result->data)
        ids << item.id;
    return QStringLiteral("page:%1|%2|%3|%4")
        .arg(ids.join(QLatin1Char(',')))
        .arg(result->total)
        .arg(result->page)
        .arg(result->pages);
}

// Removal appears twice because the caller tells remove whether the item was unread, and that
// decides if the count goes down.
enum class Change
{
    markRead,
    markAllRead,
    removeUnread,
    removeRead,
};

QCoro::Task<ApiResult<>> run(Change change, const QString &id)
{
    NotificationService service;
    switch (change) {
    case Change::markRead:
        return service.markRead(id);
    case Change::markAllRead:
        return service.markAllRead();
    case Change::removeUnread:
        return service.remove(id, true);
    // Leaves the switch for the return below, so the function gives a task on every path.
    case Change::removeRead:
        break;
    }
    return service.remove(id, false);
}
} // namespace

class NotificationServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
private slots:
    void initTestCase() { _service.data().notifications.arrivalInterval = 0s; }

    void init() { signInAfresh(); }

    void cleanup() { QVERIFY(tearDown()); }

    void listAsks_data()
    {
        QTest::addColumn<int>("page"); // 0: the default
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("query");
        QTest::newRow("defaults") << 0 << false << "page=1&limit=20&unreadOnly=false";
        QTest::newRow("page 3, unread") << 3 << true << "page=3&limit=20&unreadOnly=true";
    }

    void listAsks()
    {
        QFETCH(int, page);
        QFETCH(bool, unreadOnly);
        // Page 0 in a row becomes no page, which takes the branch of listOutcome that relies on
        // the defaults.
        listOutcome(page ? std::optional(page) : std::nullopt, unreadOnly);
        QCOMPARE(_service.requests().size(), 1);
        const standin::RecordedRequest request = _service.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kFeed);
        // Compared as one text, so the order of the parameters and the explicit unreadOnly=false
        // count too.
        QTEST(request.query.toString(), "query");
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        QCOMPARE(request.header("Content-Type"), QByteArray()); // nothing sent, nothing typed
    }

    // What the feed's replies read as.
    void listReads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // The bodies are raw, so both nested data levels are written out. Here _id wins over id
        // for the second entry, giving b and not x, and the total 41.9 is cut to 41.
        QTest::newRow("page") << 200
                              << QByteArray(R"({"data":{"data":[{"_id":"a"},{"_id":"b","id":"x"}],)"
                                            R"("total":41.9,"page":2,"pages":3}})")
                              << "page:a,b|41|2|3";
        // Missing figures are not an error: the total falls back to 0, and page and pages to 1.
        QTest::newRow("empty, no figures") << 200 << QByteArray(R"({"data":{"data":[]}})") << "page:|0|1|1";
        // A number is accepted as an id and read as text, and an entry with no id is kept with an
        // empty one.
        QTest::newRow("numeric id, none")
            << 200 << QByteArray(R"({"data":{"data":[{"id":7},{"title":"t"}]}})") << "page:7,|0|1|1";
        // The body is well formed, so it is the status that decides: anything but 200 is a refusal
        // here, even another success code.
        QTest::newRow("created") << 201 << QByteArray(R"({"data":{"data":[]}})") << "failed:refused";
        QTest::newRow("refused") << 500 << QByteArray(R"({"message":"down"})") << "failed:refused";
        // From here on the status is 200 and the shape is wrong. One bad member in one entry fails
        // the whole page; the entry is not skipped.
        QTest::newRow("data not an object") << 200 << QByteArray(R"({"data":[]})") << "failed:wrongShape";
        QTest::newRow("entries not a list")
            << 200 << QByteArray(R"({"data":{"data":{}}})") << "failed:wrongShape";
        QTest::newRow("entries missing")
            << 200 << QByteArray(R"({"data":{"total":1}})") << "failed:wrongShape";
        QTest::newRow("entry not an object")
            << 200 << QByteArray(R"({"data":{"data":[1]}})") << "failed:wrongShape";
        QTest::newRow("title a number")
            << 200 << QByteArray(R"({"data":{"data":[{"title":1}]}})") << "failed:wrongShape";
        QTest::newRow("isRead a text")
            << 200 << QByteArray(R"({"data":{"data":[{"isRead":"true"}]}})") << "failed:wrongShape";
        // Unlike missing figures, which get defaults, a figure of the wrong type fails the page.
        QTest::newRow("pages a text")
            << 200 << QByteArray(R"({"data":{"data":[],"pages":"2"}})") << "failed:wrongShape";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "failed:wrongShape";
    }

    void listReads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        _service.override("GET", kFeed, Reply{.status = status, .body = body});
        QTEST(listOutcome(), "outcome");
    }

    void entryFields()
    {
        // The reply gives no page figures and two entries, one complete and one with little more
        // than an id, to show the defaults side by side with the values read.
        _service.override("GET", kFeed,
                          Reply::json(QJsonObject{
                              {"data", QJsonArray{QJsonObject{{"_id", "n1"},
                                                              {"title", "Take profit hit"},
                                                              {"body", "BTC closed"},
                                                              {"type", "success"},
                                                              {"isRead", true},
                                                              {"createdAt", "2026-03-01T10:15:00.000Z"}},
                                                  QJsonObject{{"_id", "n2"}, {"createdAt", "yesterday"}}}}}));
        const auto page = await(NotificationService().list(2));
        QVERIFY(page);
        QCOMPARE(page->page, 2); // asked for, not sent
        const AppNotification full = page->data.at(0);
        QCOMPARE(full.title, QString("Take profit hit"));
        QCOMPARE(full.body, QString("BTC closed"));
        QCOMPARE(full.type, QString("success"));
        QVERIFY(full.isRead);
        // Equality of QDateTime compares moments, so the check holds in whatever time zone the
        // test runs.
        QCOMPARE(full.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15), Qt::UTC).toLocalTime());
        const AppNotification bare = page->data.at(1);
        QCOMPARE(bare.title, QString());
        // A missing type reads as info, while a missing title stays empty.
        QCOMPARE(bare.type, QString("info"));
        QVERIFY(!bare.isRead);
        QVERIFY(!bare.createdAt); // does not parse
    }

    void listWithoutReply()
    {
        reachNobody();
        QCOMPARE(listOutcome(), QString("failed:noReply"));
    }

    // The stand-in's demo feed pages and filters as the screen needs it.
    void demoFeed()
    {
        standin::NotificationData &feed = _service.data().notifications;
        // Fixes how many entries are unread, so the totals of the unread-only lists below are
        // known: 3 now and 4 after the addition.
        feed.setUnreadCount(QStringLiteral("u-1001"), 3);
        const auto first = await(NotificationService().list());
        QVERIFY(first);
        QCOMPARE(first->data.size(), 20);
        QVERIFY(first->total > 20);
        // Rounds up to whole pages of 20: a total of 41 gives 60 / 20 = 3, while 40 gives 59 / 20,
        // which is 2 in whole numbers.
        QCOMPARE(first->pages, (first->total + 19) / 20);
        QVERIFY(first->data.first().createdAt > first->data.last().createdAt); // newest first
        const auto unread = await(NotificationService().list(1, true));
        QVERIFY(unread);
        QCOMPARE(unread->total, 3);
        QVERIFY(std::none_of(unread->data.cbegin(), unread->data.cend(),
                             [](const AppNotification &item) { return item.isRead; }));

        // The control request puts a new one on top.
        const QJsonObject added{
            {"title", "Price alert: BTC"}, {"body", "BTC crossed $70,000."}, {"type", "warning"}};
        const QUrl control = _service.origin().resolved(QUrl(QStringLiteral("/standin/notifications")));
        QCOMPARE(await(HttpClient::sendJson("POST", control, added)).status, 201);
        // Asked for with unreadOnly, so finding the addition here also shows that it arrives
        // unread.
        const auto after = await(NotificationService().list(1, true));
        QVERIFY(after);
        QCOMPARE(after->total, 4);
        QCOMPARE(after->data.first().title, QString("Price alert: BTC"));
        QCOMPARE(after->data.first().type, QString("warning"));
    }

    // The calls that change something, and what each does to the shared unread count.
    void changes_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("status");
        // The columns before and after hold the shared count around the call, and done says
        // whether the call reported success.
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("after");
        const QByteArray patch("PATCH");
        const QByteArray remove("DELETE");
        const QString one = kFeed + QStringLiteral("/:id/read");
        const QString all = kFeed + QStringLiteral("/read-all");
        const QString item = kFeed + QStringLiteral("/:id");
        QTest::newRow("mark read") << Change::markRead << patch << one << 200 << 4 << true << 3;
        // The count stops at 0 and does not turn negative when it was already behind.
        QTest::newRow("mark read at 0") << Change::markRead << patch << one << 200 << 0 << true << 0;
        QTest::newRow("mark read refused") << Change::markRead << patch << one << 404 << 4 << false << 4;
        // Just 200 counts as done, so a 204 is reported as a failure and leaves the count at 4.
        QTest::newRow("mark read, 204") << Change::markRead << patch << one << 204 << 4 << false << 4;
        QTest::newRow("mark all") << Change::markAllRead << patch << all << 200 << 4 << true << 0;
        // The same rule for 201: the count is not cleared unless the reply is exactly 200.
        QTest::newRow("mark all, 201") << Change::markAllRead << patch << all << 201 << 4 << false << 4;
        QTest::newRow("delete unread") << Change::removeUnread << remove << item << 200 << 4 << true << 3;
        // The call succeeds, yet the count stays at 4, because the removed item was not among the
        // unread ones.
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
        // The id holds a space and a slash on purpose: sent unencoded, the slash would add a path
        // segment and the request would miss the :id route.
        QTEST(await(run(change, QStringLiteral("n 1/"))).ok(), "done");
        QTEST(NotificationService::unreadCount().value(), "after");
        // One request also means that the new count is worked out locally and not asked for again
        // after the change.
        QCOMPARE(_service.requests().size(), 1);
        const standin::RecordedRequest request = _service.requests().first();
        QCOMPARE(request.method, method);
        if (change != Change::markAllRead)
            QCOMPARE(request.param(QStringLiteral("id")), QString("n 1/")); // one segment, encoded
        QVERIFY(request.rawBody.isEmpty());
    }

    void changesWithoutReply()
    {
        reachNobody();
        NotificationService::unreadCount().setValue(4);
        QVERIFY(
            await(NotificationService().markRead(QStringLiteral("n1"))).failedWith(ApiFailureKind::noReply));
        QVERIFY(await(NotificationService().markAllRead()).failedWith(ApiFailureKind::noReply));
        QVERIFY(await(NotificationService().remove(QStringLiteral("n1"), true))
                    .failedWith(ApiFailureKind::noReply));
        // Checked once after all three calls: had any of them changed the count without a reply,
        // it would no longer be 4.
        QCOMPARE(NotificationService::unreadCount().value(), 4);
    }

    void emptyIdSendsNothing()
    {
        // Just the failure is checked, not its kind; what matters is that no request leaves with
        // the id segment missing.
        QVERIFY(!await(NotificationService().markRead(QString())));
        QVERIFY(!await(NotificationService().remove(QString(), true)));
        QVERIFY(_service.requests().isEmpty());
    }

    void signedOutSendsNothing()
    {
        QVERIFY(signOut());
        // Drops what signing out sent, so the empty list at the end speaks for the four calls
        // below alone.
        _service.clearRequests();
        NotificationService::unreadCount().setValue(2);
        QCOMPARE(listOutcome(), QString("failed:signedOut"));
        QVERIFY(await(NotificationService().markRead(QStringLiteral("n1")))
                    .failedWith(ApiFailureKind::signedOut));
        QVERIFY(await(NotificationService().markAllRead()).failedWith(ApiFailureKind::signedOut));
        QVERIFY(await(NotificationService().remove(QStringLiteral("n1"), true))
                    .failedWith(ApiFailureKind::signedOut));
        // Being signed out is a failure like the others: the count set above is left alone, not
        // reset to 0.
        QCOMPARE(NotificationService::unreadCount().value(), 2);
        QVERIFY(_service.requests().isEmpty());
    }

    void refreshUnreadCount_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("count");
        // The one row that changes the count: 3.9 is cut to 3, not rounded to 4.
        QTest::newRow("fraction") << QByteArray(R"({"data":{"count":3.9}})") << 200 << 3;
        // A number sent as text is not converted; the count keeps its starting value of 5.
        QTest::newRow("text") << QByteArray(R"({"data":{"count":"3"}})") << 200 << 5;
        QTest::newRow("absent") << QByteArray(R"({"data":{}})") << 200 << 5;
        QTest::newRow("not JSON") << QByteArray("oops") << 200 << 5;
        // The body would be usable, but with status 201 its count of 1 is ignored.
        QTest::newRow("refused") << QByteArray(R"({"data":{"count":1}})") << 201 << 5;
    }

    void refreshUnreadCount()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Differs from the numbers in the replies, so a value taken over by mistake would show.
        NotificationService::unreadCount().setValue(5);
        _service.override("GET", QStringLiteral("/api/3003/notifications/unread-count"),
                          Reply{.status = status, .body = body});
        // Gives back no result to check, so the rows tell success from failure by the shared count
        // alone.
        await(NotificationService::refreshUnreadCount());
        QTEST(NotificationService::unreadCount().value(), "count");
        QVERIFY(_service.requests().last().header("Authorization").startsWith("Bearer "));
    }

    void refreshUnreadCountSignedOut()
    {
        QVERIFY(signOut());
        _service.clearRequests();
        NotificationService::unreadCount().setValue(5);
        await(NotificationService::refreshUnreadCount());
        // The last known count stays when nobody is signed in; the refresh ends without asking the
        // service.
        QCOMPARE(NotificationService::unreadCount().value(), 5);
        QVERIFY(_service.requests().isEmpty());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::NotificationServiceTest);

#include "notification-service-test.moc"
