// The exchange overview under load: an account with 2,000 transfers and 500 open orders. Measures parsing
// the four replies of one load, filling the transfers table (the open tab, the heaviest), one whole reload
// through the web service, whose CPU column is the time the UI thread spends on it (the service answers
// from a thread of its own), and one painted screen. Run with the offscreen platform; a frame at 60 Hz is
// 16.7 ms.
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include "core/json-reader.h"
#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "fixtures/service.h"
#include "screens/exchange/exchange-overview.h"
#include "screens/exchange/exchange-tables.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange-models.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "threaded-stand-in.h"
#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"
#include "widgets/scroll-column.h"

#include <memory>

namespace {
using namespace talvix;

constexpr int kTransfers = 2000;
constexpr int kOrders = 500;
// Also the modulus for the transfers' assets, so each transfer names an asset that the balances
// hold: transfer 31 is of A1.
constexpr int kHoldings = 30;
constexpr int kPositions = 10;
const QString kConnection = QStringLiteral("bench-connection");

// Compact JSON of the data under "data", the layer that dataOf() takes off again.
QByteArray envelope(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

// Kept as raw bytes: the service sends them and parseReplies reads them, so both work on the same
// text.
struct Replies
{
    QByteArray balances;
    QByteArray positions;
    QByteArray orders;
    QByteArray transfers;
};

// The four replies of one load, as the service sends them.
const Replies &replies()
{
    // Made once, on the first call; later calls get the same object, so references to it stay
    // valid until the program ends.
    static const Replies made = [] {
        // A fixed seed gives the same amounts in every run. The lists share one generator, so a
        // draw added to an earlier list changes the values of those after it. The dates still
        // follow the clock.
        QRandomGenerator random(11);
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QJsonArray holdings;
        for (int i = 0; i < kHoldings; ++i)
            holdings.append(QJsonObject{{"asset", QStringLiteral("A%1").arg(i)},
                                        {"free", random.generateDouble() * 100},
                                        {"locked", random.generateDouble() * 10},
                                        {"total", 110.0},
                                        {"priceUsd", random.generateDouble() * 1000},
                                        {"valueUsd", random.generateDouble() * 10000},
                                        {"iconUrl", ""}});
        QJsonArray positions;
        for (int i = 0; i < kPositions; ++i)
            positions.append(QJsonObject{{"tradeId", QString::number(i)},
                                         {"symbol", QStringLiteral("P%1USDT").arg(i)},
                                         {"side", i % 2 ? "LONG" : "SHORT"},
                                         {"size", 1.5},
                                         {"entryPrice", 100.0},
                                         {"markPrice", 101.0},
                                         {"unrealizedPnl", 1.5},
                                         {"leverage", 10}});
        QJsonArray orders;
        // 500 orders over 40 symbols: M0USDT to M19USDT get 13 each, the others 12.
        for (int i = 0; i < kOrders; ++i)
            orders.append(QJsonObject{{"orderId", QString::number(100000 + i)},
                                      {"symbol", QStringLiteral("M%1USDT").arg(i % 40)},
                                      {"side", i % 2 ? "buy" : "sell"},
                                      {"type", "LIMIT"},
                                      {"price", random.generateDouble() * 1000},
                                      {"qty", random.generateDouble() * 5},
                                      {"status", "NEW"}});
        QJsonArray transfers;
        // Transfers lie 15,000 s apart, so the last one (1999 × 15,000 s, about 347 days after the
        // start) is still some 18 days in the past. Many more transfers would run into the future.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-365);
        // Every third transfer is a withdrawal (667 of 2,000) and every seventeenth is pending
        // (118). The address and hash are random 64-bit numbers in hex, padded with zeros to 33
        // and 64 digits to give the texts a realistic length.
        for (int i = 0; i < kTransfers; ++i)
            transfers.append(QJsonObject{
                {"type", i % 3 ? "deposit" : "withdrawal"},
                {"asset", QStringLiteral("A%1").arg(i % kHoldings)},
                {"amount", random.generateDouble() * 1000},
                {"network", "TRC20"},
                {"address", QStringLiteral("T%1").arg(random.generate64(), 33, 16, QLatin1Char('0'))},
                {"txHash", QStringLiteral("%1").arg(random.generate64(), 64, 16, QLatin1Char('0'))},
                {"status", i % 17 ? "confirmed" : "pending"},
                {"time", start.addSecs(qint64(i) * 15000).toString(Qt::ISODateWithMs)},
                {"iconUrl", ""}});
        // The positions' total is written out, 10 × 1.5 = 15.0, and has to follow kPositions. The
        // transfers' reply alone has no fetchedAt.
        return Replies{
            envelope({{"totalValueUsd", 123456.78}, {"balances", holdings}, {"fetchedAt", now}}),
            envelope({{"totalUnrealizedPnl", 15.0}, {"positions", positions}, {"fetchedAt", now}}),
            envelope({{"orders", orders}, {"fetchedAt", now}}),
            envelope({{"transfers", transfers}}),
        };
    }();
    return made;
}

// Parses the whole reply on every call, so where it is called decides whether parsing is timed.
JsonReader dataOf(const QByteArray &reply)
{
    return JsonReader::parse(reply).objectOrEmpty(QStringLiteral("data"));
}

struct Screen
{
    // Owns the scroll column and, through it, the overview below; that pointer is good only as
    // long as the page lives.
    std::unique_ptr<QWidget> page;
    ExchangeOverview *overview = nullptr;
};

// The overview at a desktop size with its transfers tab open, after its first load.
Screen &screen()
{
    // Built on the first call, which needs the application, the service's origin and the sign-in
    // to be in place, since the overview loads from there.
    static Screen shown = [] {
        Screen made;
        ExchangeConnection connection;
        connection.id = kConnection;
        connection.exchange = QStringLiteral("kestrel");
        connection.exchangeName = QStringLiteral("Kestrel");
        auto *scroll = new ScrollColumn(1200);
        made.overview = new ExchangeOverview(connection, 1);
        scroll->column()->addWidget(made.overview);
        made.page.reset(scroll);
        made.page->setPalette(AppColors::darkTheme());
        made.page->resize(1240, 900);
        made.page->show();
        // Sleeps until an event comes rather than spinning; the load can only end while events are
        // handled here.
        while (made.overview->account().isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return made;
    }();
    return shown;
}

void parseReplies(benchmark::State &state)
{
    const Replies &r = replies();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping work whose result nobody uses.
        benchmark::DoNotOptimize(ExchangeBalances::read(dataOf(r.balances)));
        benchmark::DoNotOptimize(ExchangePositions::read(dataOf(r.positions)));
        benchmark::DoNotOptimize(ExchangeOrders::read(dataOf(r.orders)));
        benchmark::DoNotOptimize(
            dataOf(r.transfers).objectListStrict(QStringLiteral("transfers"), TransferEntry::read));
    }
}

// What a reload does with the parsed transfers on the transfers tab, its heaviest: the table takes them.
void fillTransfersTable(benchmark::State &state)
{
    // Parsed before the loop, so that only setRows is timed.
    const QList<TransferEntry> transfers =
        dataOf(replies().transfers).objectListStrict(QStringLiteral("transfers"), TransferEntry::read);
    // The cast is not checked at run time: it holds only while the card's table is a RecordTable
    // of TransferEntry.
    auto *table =
        static_cast<RecordTable<TransferEntry> *>(screen().overview->findChild<TransfersCard *>()->table());
    // No events are handled between rounds, so anything left to the event loop is not in the
    // figure.
    for (auto _ : state)
        table->setRows(transfers);
}

// One whole reload: four requests, their replies read and applied, the open tab refreshed.
void reload(benchmark::State &state)
{
    ExchangeAccount &account = screen().overview->account();
    for (auto _ : state)
        await(account.load());
    // Shows that the figure belongs to a full load: the replies hold 2,000 transfers and 500
    // orders.
    state.counters["transfers"] = double(account.transfers()->size());
    state.counters["orders"] = double(account.orders()->orders.size());
}

// One painted screen of the transfers tab after a reload.
void paintScreen(benchmark::State &state)
{
    // The same size as the page in screen(), so one render covers it whole.
    QImage image(1240, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        // Made anew each round, so that painting has ended before the next fill touches the image.
        QPainter painter(&image);
        screen().page->render(&painter);
    }
}

// Benchmarks run in the order registered here. paintScreen calls screen() only inside its timed
// loop, so one that builds the screen beforehand has to come first.
BENCHMARK(parseReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(fillTransfersTable)->Unit(benchmark::kMillisecond);
BENCHMARK(reload)->Unit(benchmark::kMillisecond);
BENCHMARK(paintScreen)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QApplication, which picks its platform plugin as it is constructed; it
    // replaces any value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    talvix::loadAppFonts();
    talvix::testing::FakePlatform fakes;
    talvix::bench::ThreadedStandIn service([](talvix::standin::StandIn &s) {
        const QString base = QStringLiteral("/api/3006/exchange/connections/:id/");
        const Replies &r = replies();
        s.override("GET", base + QStringLiteral("balances"), talvix::standin::Reply{.body = r.balances});
        s.override("GET", base + QStringLiteral("positions"), talvix::standin::Reply{.body = r.positions});
        s.override("GET", base + QStringLiteral("orders"), talvix::standin::Reply{.body = r.orders});
        s.override("GET", base + QStringLiteral("transfers"), talvix::standin::Reply{.body = r.transfers});
    });
    // Both before the benchmarks run: the first screen() call loads at once, from this origin and
    // with this sign-in.
    talvix::ApiConfig::setOrigin(service.standIn().origin());
    talvix::testing::signIn(service.standIn());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The screen is static and would outlive main's locals, but widgets must be gone before
    // QApplication is. If no benchmark that ran needed the screen, this call builds it first.
    screen().page.reset();
    return 0;
}
