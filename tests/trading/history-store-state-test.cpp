#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/exchange/exchange-account.h"
#include "services/trading/history-store.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
QString futuresPath(const QString &tail)
{
    return kConnections + QLatin1Char('/') + kFutures + QLatin1Char('/') + tail;
}

// A history of `count` closed positions, as the service sends it.
Reply historyOf(int count, std::chrono::milliseconds delay = 0ms)
{
    QJsonArray positions;
    for (int i = 0; i < count; ++i)
        positions.append(QJsonObject{{"tradeId", QStringLiteral("T%1").arg(i)},
                                     {"symbol", "BTCUSDT"},
                                     {"side", "long"},
                                     {"size", 1},
                                     {"entryPrice", 100},
                                     {"pnl", i % 2 ? 5 : -3},
                                     {"status", "closed"},
                                     {"openedAt", "2024-03-05T09:00:00.000Z"},
                                     {"closedAt", "2024-03-05T10:00:00.000Z"}});
    Reply reply = Reply::json(QJsonObject{{"positions", positions}});
    reply.delay = delay;
    return reply;
}

// A view of the futures connection's history: the size of each history it was given, and how often it
// fetched one.
struct HistoryView
{
    QList<qsizetype> given;
    int fetched = 0;
    HistoryLoad<TradeHistory> load{kFutures,
                                   [this](QCoro::Task<ApiResult<TradeHistory>> answer) {
                                       ++fetched;
                                       return answer;
                                   },
                                   [this](const TradeHistory &history) { given << history.history.size(); }};
};

// A view of the figures of its closed trades: the count of each it was given, and the journal tags of the
// last.
struct FiguresView
{
    QList<qsizetype> given;
    QStringList tags;
    HistoryLoad<ClosedTrades> load{kFutures, &ClosedTrades::of, [this](const ClosedTrades &trades) {
                                       given << trades.closedCount;
                                       tags.clear();
                                       for (const TagStat &tag : trades.tags)
                                           tags << tag.tag;
                                   }};
};
} // namespace

// The futures connection's history as the views of it share it, against the stand-in.
class HistoryStoreTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    const std::chrono::milliseconds _interval = ExchangeAccount::reloadInterval;

    qsizetype historyRequests() const { return _service.requestsTo(futuresPath("position-history")).size(); }

private slots:
    void init()
    {
        signInAfresh();
        _service.override("GET", route("position-history"), historyOf(3));
    }

    void cleanup()
    {
        ExchangeAccount::reloadInterval = _interval;
        QVERIFY(tearDown());
    }

    // A view opened within the interval of the last answer takes it without a request; one opened after it
    // loads again.
    void servedWhileFresh_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("requests");
        QTest::newRow("within the interval") << 60000 << 1;
        QTest::newRow("after it") << 0 << 2;
    }

    void servedWhileFresh()
    {
        QFETCH(int, intervalMs);
        ExchangeAccount::reloadInterval = std::chrono::milliseconds(intervalMs);
        FiguresView statistics;
        statistics.load.start();
        QTRY_COMPARE(statistics.given, QList<qsizetype>{3});
        HistoryView history;
        history.load.start();
        QTRY_COMPARE(history.given, QList<qsizetype>{3});
        QTEST(int(historyRequests()), "requests");
        QTEST(int(_service.requestsTo(futuresPath("journal")).size()), "requests");
    }

    // A view opened while the held history's figures are made takes them at once, as they were made; once
    // a saved note changes the journal, the next view works them out again with it.
    void figuresMadeOnce()
    {
        FiguresView first;
        first.load.start();
        QTRY_COMPARE(first.given, QList<qsizetype>{3});
        FiguresView second;
        second.load.start();
        QCOMPARE(second.given, QList<qsizetype>{3});
        QVERIFY(!second.load.isLoading());

        const JournalEntry note{QStringLiteral("Waited for the retest."), {QStringLiteral("plan")}};
        HistoryStore::instance().noteSaved(kFutures, QStringLiteral("T1"), note);
        FiguresView third;
        third.load.start();
        QTRY_COMPARE(third.given, QList<qsizetype>{3});
        QCOMPARE(third.tags, QStringList{QStringLiteral("plan")});
        QVERIFY(second.tags.isEmpty());
        QCOMPARE(historyRequests(), 1);
    }

    // Views that ask while a load is under way share it.
    void sharedWhileUnderWay()
    {
        _service.override("GET", route("position-history"), historyOf(3, 200ms));
        HistoryView history;
        FiguresView statistics;
        history.load.start();
        statistics.load.start();
        QVERIFY(history.load.isLoading() && statistics.load.isLoading());
        QTRY_COMPARE(history.given, QList<qsizetype>{3});
        QTRY_COMPARE(statistics.given, QList<qsizetype>{3});
        QCOMPARE(historyRequests(), 1);
    }

    // A reload brings the new history to every view that holds one; the view that asked for it takes it
    // once.
    void reloadReachesEveryView()
    {
        HistoryView history;
        FiguresView statistics;
        history.load.start();
        QTRY_COMPARE(history.given, QList<qsizetype>{3});
        statistics.load.start();
        QTRY_COMPARE(statistics.given, QList<qsizetype>{3});

        _service.override("GET", route("position-history"), historyOf(5));
        await(history.load.reload());
        QTRY_COMPARE(statistics.given, (QList<qsizetype>{3, 5}));
        QCOMPARE(history.given, (QList<qsizetype>{3, 5}));
        QCOMPARE(history.fetched, 2);
        QCOMPARE(historyRequests(), 2);
        HistoryView later;
        later.load.start();
        QTRY_COMPARE(later.given, QList<qsizetype>{5});
        QCOMPARE(historyRequests(), 2);
    }

    // A load answered after a load started later replaces nothing: the later one's history stays held, and
    // no view is sent back to the older one.
    void lateLoadReplacesNothing()
    {
        _service.override("GET", route("position-history"), historyOf(2, 1500ms));
        HistoryStore &store = HistoryStore::instance();
        HistoryStore::Ask older = store.reload(kFutures);
        QTRY_COMPARE(historyRequests(), 1);
        _service.override("GET", route("position-history"), historyOf(4));
        HistoryStore::Ask newer = store.reload(kFutures);
        QVERIFY(newer.load > older.load);
        QCOMPARE(await(std::move(newer.answer))->history.size(), 4);
        HistoryView view;
        view.load.start();
        QTRY_COMPARE(view.given, QList<qsizetype>{4});
        QCOMPARE(await(std::move(older.answer))->history.size(), 2);

        HistoryStore::Ask after = store.ask(kFutures);
        QCOMPARE(after.load, newer.load);
        QCOMPARE(await(std::move(after.answer))->history.size(), 4);
        QCoreApplication::processEvents();
        QCOMPARE(view.given, QList<qsizetype>{4});
        QCOMPARE(historyRequests(), 2);
    }

    // A load that failed, or whose journal could not be read, is not held: the next view loads again.
    void failedLoadNotHeld_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: no reply at all
        QTest::newRow("refused") << "position-history" << 500 << QByteArray(R"({"message":"Down"})");
        QTest::newRow("no reply") << "position-history" << 200 << QByteArray();
        QTest::newRow("unreadable") << "position-history" << 200 << QByteArray("<html>");
        QTest::newRow("journal unreadable") << "journal" << 500 << QByteArray(R"({"message":"Down"})");
    }

    void failedLoadNotHeld()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (body.isEmpty())
            _service.dropReplies("GET", route(path));
        else
            _service.override("GET", route(path), Reply{.status = status, .body = body});
        const ApiResult<TradeHistory> failed = await(HistoryStore::instance().ask(kFutures).answer);
        QVERIFY(!failed || !failed->journal);
        const qsizetype asked = historyRequests(); // a connection dropped may have been tried twice

        _service.clearOverrides();
        _service.override("GET", route("position-history"), historyOf(3));
        const ApiResult<TradeHistory> again = await(HistoryStore::instance().ask(kFutures).answer);
        QVERIFY(again && again->journal);
        QCOMPARE(again->history.size(), 3);
        QCOMPARE(historyRequests(), asked + 1);
    }

    // What one session loaded serves nobody after its sign-out.
    void signOutDropsIt()
    {
        QVERIFY(await(HistoryStore::instance().ask(kFutures).answer));
        QVERIFY(signOut());
        signIn();
        QVERIFY(await(HistoryStore::instance().ask(kFutures).answer));
        QCOMPARE(historyRequests(), 2);
    }

    // A load of the session before, answered while the new session's own is under way, is held for
    // nobody: a view asking then joins the new session's load.
    void earlierSessionAnswersLate()
    {
        HistoryStore &store = HistoryStore::instance();
        _service.override("GET", route("position-history"), historyOf(3, 600ms));
        QCoro::Task<ApiResult<TradeHistory>> earlier = store.ask(kFutures).answer;
        QTRY_COMPARE(historyRequests(), 1);
        QVERIFY(signOut());
        signIn();
        _service.override("GET", route("position-history"), historyOf(5, 1500ms));
        HistoryStore::Ask own = store.ask(kFutures);
        static_cast<void>(await(std::move(earlier))); // whatever it says after the sign-out
        HistoryStore::Ask joining = store.ask(kFutures);
        QCOMPARE(joining.load, own.load);
        QCOMPARE(await(std::move(joining.answer))->history.size(), 5);
        QCOMPARE(historyRequests(), 2);
    }

    // A note saved while a history is held is in the journal it serves.
    void savedNoteServed()
    {
        QVERIFY(await(HistoryStore::instance().ask(kFutures).answer));
        const JournalEntry note{QStringLiteral("Waited for the retest."), {QStringLiteral("plan")}};
        HistoryStore::instance().noteSaved(kFutures, QStringLiteral("T1"), note);
        const ApiResult<TradeHistory> served = await(HistoryStore::instance().ask(kFutures).answer);
        QCOMPARE(served->journal->value(QStringLiteral("T1")), note);
        HistoryStore::instance().noteSaved(kFutures, QStringLiteral("T1"), std::nullopt);
        QVERIFY(
            !(await(HistoryStore::instance().ask(kFutures).answer))->journal->contains(QStringLiteral("T1")));
        QCOMPARE(historyRequests(), 1);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::HistoryStoreTest);
#include "history-store-state-test.moc"
