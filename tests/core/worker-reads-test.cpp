/*
 * Checks that a service reply gives equal results whether it is read on the calling thread, in a
 * worker, or in a worker with its lists split. The switch is a pair of static thresholds on
 * ApiClient and JsonReader, which the helpers set before each request and cleanup() puts back
 * after each test. Most tests therefore repeat the same request once per way and compare values,
 * failures or text storage. The last test leaves the thresholds at their starting values and
 * checks which thread a short and a long reply are read on.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/api-client.h"
#include "services/exchange/exchange.service.h"
#include "services/notifications/notification.service.h"
#include "services/trading/journal.service.h"
#include "services/wallets/wallet.service.h"
#include "stand-in.h"

#include <array>
#include <functional>
#include <limits>

namespace talvix {

using standin::Reply;

namespace {
const QString kProbe = QStringLiteral("/api/3001/probe");

// Holds a function rather than a task, since each way of reading needs a request of its own,
// started after the thresholds are set.
template <typename T> using Call = std::function<QCoro::Task<ApiResult<T>>()>;

// How a reply is read: on this thread, in a worker, or in a worker with its lists read in pieces on every
// core.
enum class Way
{
    here,
    inWorker,
    inPieces,
};

// The thresholds are static, so a setting applies to every later request until the next call or
// cleanup().
void readThatWay(Way way)
{
    // With 0 every reply is long enough for a worker; with the largest qsizetype none is.
    ApiClient::workerReadBytes = way == Way::here ? std::numeric_limits<qsizetype>::max() : 0;
    // A limit of 2 makes even very short lists go in pieces, so the test data need not be large.
    JsonReader::piecedListItems = way == Way::inPieces ? 2 : std::numeric_limits<qsizetype>::max();
}

// A call's answer read on this thread, read in a worker and read in pieces.
template <typename T> std::array<ApiResult<T>, 3> readAllWays(const Call<T> &call)
{
    // Each call is awaited to its end before the thresholds change again, so no request runs under
    // the settings of the next.
    readThatWay(Way::here);
    ApiResult<T> here = await(call());
    readThatWay(Way::inWorker);
    ApiResult<T> inWorker = await(call());
    readThatWay(Way::inPieces);
    ApiResult<T> inPieces = await(call());
    return {std::move(here), std::move(inWorker), std::move(inPieces)};
}

// All reads gave the same value, or the same failure; `counted` is how many records the value holds.
template <typename T>
void compareReads(const Call<T> &call, const std::function<qsizetype(const T &)> &counted)
{
    const auto [here, inWorker, inPieces] = readAllWays(call);
    for (const ApiResult<T> &other : {inWorker, inPieces}) {
        QCOMPARE(other.ok(), here.ok());
        if (here.ok()) {
            // Two empty lists would compare equal and prove nothing, so a successful read must
            // hold at least one record.
            QVERIFY(counted(*here) > 0);
            QVERIFY(*other == *here);
        } else {
            QCOMPARE(other.failure().kind, here.failure().kind);
            QCOMPARE(other.failure().text, here.failure().text);
        }
    }
}

template <typename T> qsizetype sizeOf(const QList<T> &list)
{
    return list.size();
}
} // namespace

// A long reply is read into its records in a worker, also in pieces on every core, and the records are those
// read on the UI thread.
class WorkerReadsTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    // Taken when the test object is built, before any test changes the thresholds.
    const qsizetype _workerBytes = ApiClient::workerReadBytes;
    const qsizetype _piecedItems = JsonReader::piecedListItems;

private slots:
    void init() { signInAfresh(); }

    void cleanup()
    {
        // Restoring comes before the QVERIFY, which returns early on failure and would otherwise
        // leave changed thresholds to the next test.
        ApiClient::workerReadBytes = _workerBytes;
        JsonReader::piecedListItems = _piecedItems;
        QVERIFY(tearDown());
    }

    void sameRecords_data()
    {
        QTest::addColumn<QString>("call");
        for (const char *call :
             {"position history", "order history", "PnL calendar", "transfers", "journal",
              "wallet transactions", "notifications", "position history of the wrong shape"})
            QTest::newRow(call) << QString::fromLatin1(call);
    }

    void sameRecords()
    {
        QFETCH(QString, call);
        ExchangeService exchange;
        if (call == QLatin1String("position history")) {
            compareReads<QList<PositionHistoryEntry>>([&] { return exchange.positionHistory(kFutures); },
                                                      sizeOf<PositionHistoryEntry>);
        } else if (call == QLatin1String("order history")) {
            compareReads<QList<TradeHistoryEntry>>([&] { return exchange.orderHistory(kSpot); },
                                                   sizeOf<TradeHistoryEntry>);
        } else if (call == QLatin1String("PnL calendar")) {
            compareReads<QList<PnlDay>>([&] { return exchange.pnlCalendar(kFutures); }, sizeOf<PnlDay>);
        } else if (call == QLatin1String("transfers")) {
            compareReads<QList<TransferEntry>>([&] { return exchange.transfers(kSpot); },
                                               sizeOf<TransferEntry>);
        } else if (call == QLatin1String("journal")) {
            compareReads<JournalService::Journal>([] { return JournalService().list(kFutures); },
                                                  [](const JournalService::Journal &j) { return j.size(); });
        } else if (call == QLatin1String("wallet transactions")) {
            const ApiResult<QList<Wallet>> wallets = await(WalletService().list());
            // Guards first() below, which needs a non-empty list.
            QVERIFY(wallets && !wallets->isEmpty());
            const QString id = wallets->first().id;
            compareReads<WalletTransactionPage>([id] { return WalletService().transactions(id); },
                                                [](const WalletTransactionPage &p) { return p.data.size(); });
        } else if (call == QLatin1String("notifications")) {
            compareReads<NotificationPage>([] { return NotificationService().list(); },
                                           [](const NotificationPage &p) { return p.data.size(); });
        } else {
            // A number where the symbol's text belongs makes the record unreadable. This branch
            // takes every row name not matched above, so a new row needs its own branch.
            const QJsonObject wrong{{QStringLiteral("symbol"), 5}};
            _service.override("GET", route(QStringLiteral("position-history")),
                              Reply::json(QJsonObject{{QStringLiteral("positions"), QJsonArray{wrong}}}));
            const auto [here, inWorker, inPieces] =
                readAllWays<QList<PositionHistoryEntry>>([&] { return exchange.positionHistory(kFutures); });
            // compareReads would also accept three equal successes; here the failure itself is
            // required.
            QVERIFY(here.failedWith(ApiFailureKind::wrongShape));
            for (const ApiResult<QList<PositionHistoryEntry>> &other : {inWorker, inPieces}) {
                QCOMPARE(other.failure().kind, here.failure().kind);
                QCOMPARE(other.failure().text, here.failure().text);
            }
        }
    }

    // The records of a reply hold one copy of each text they repeat, however the reply was read.
    void repeatedTextsShared()
    {
        for (const Way way : {Way::here, Way::inWorker, Way::inPieces}) {
            readThatWay(way);
            const ApiResult<QList<PositionHistoryEntry>> history =
                await(ExchangeService().positionHistory(kFutures));
            // A long history makes repeated symbols, sides and statuses certain to be compared.
            QVERIFY(history && history->size() > 1000);
            // Fresh for each way, as the addresses belong to that way's history and are valid only
            // while it lives.
            QHash<QString, const QChar *> first;
            for (const PositionHistoryEntry &entry : *history) {
                for (const QString &text : {entry.symbol, entry.side, entry.status}) {
                    // operator[] inserts a null pointer for a new text, so the first occurrence
                    // stores its address and later ones must match it.
                    const QChar *&stored = first[text];
                    if (!stored)
                        stored = text.constData();
                    // Compares addresses, not characters: equal texts in separate buffers fail.
                    // Copying a QString into the loop's list shares its buffer, so the address
                    // stays that of the record.
                    QCOMPARE(text.constData(), stored);
                }
            }
        }
    }

    // A reply of the size from which replies go to a worker is read off this thread; a shorter one is read
    // here, as handing it over would cost more.
    void longRepliesLeaveThisThread_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("elsewhere");
        // Ten items make about 90 bytes of compact JSON and 20000 about 249,000; the starting
        // threshold has to lie between them.
        QTest::newRow("short") << 10 << false;
        QTest::newRow("long") << 20000 << true;
    }

    void longRepliesLeaveThisThread()
    {
        QFETCH(int, items);
        QJsonArray list;
        for (int i = 0; i < items; ++i)
            list.append(QStringLiteral("item %1").arg(i));
        _service.override("GET", kProbe, Reply::json(list));
        QThread *readOn = nullptr;
        static const CallTexts texts{.what = QStringLiteral("Probe")};
        const ApiRequest request = ApiRequest::get(ApiPath{QStringLiteral("probe")});
        // Runs on whichever thread reads the reply and notes it; readOn is looked at only after
        // the await has finished.
        const auto reader = [&readOn](const ApiReply &reply) {
            readOn = QThread::currentThread();
            return reply.dataList().items().size();
        };
        const ApiResult<qsizetype> read = await(ApiClient::account().read(request, texts, reader));
        QVERIFY(read);
        // Shows that the reader's return value comes back intact from either thread.
        QCOMPARE(*read, qsizetype(items));
        // thread() is the thread this test object lives on, the one that awaits the call.
        QTEST(readOn != thread(), "elsewhere");
    }
};

} // namespace talvix

TALVIX_TEST(talvix::WorkerReadsTest);
#include "worker-reads-test.moc"
