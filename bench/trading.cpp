// The trade panel under load: one order-book update (50 levels a side) and one open-orders update (200
// orders), each from the reply's bytes through parsing and the desk to the painted card. The web service
// answers from a thread of its own, so the CPU column is the time the UI thread spends on an update. Run with
// the offscreen platform; a frame at 60 Hz is 16.7 ms. `talvix-trading-bench idle [seconds]` instead shows
// the panel with both polls at their own rhythm (book 4 s, orders 3 s) and reports the processor time used
// over that span (default 60 s), the stand-in's answers included.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "fixtures/service.h"
#include "screens/trading/order-book-card.h"
#include "screens/trading/trade-orders.h"
#include "screens/trading/trade-panel.h"
#include "services/trading/trade-desk.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "threaded-stand-in.h"
#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"
#include "widgets/scroll-column.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
using namespace talvix;

constexpr int kLevels = 50;
constexpr int kOrders = 200;

QByteArray envelope(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

struct Replies
{
    QByteArray markets;
    QByteArray book;
    QByteArray orders;
    QByteArray history;
};

const Replies &replies()
{
    static const Replies made = [] {
        QRandomGenerator random(13);
        const QJsonArray markets{QJsonObject{{"symbol", "BTCUSDT"},
                                             {"baseAsset", "BTC"},
                                             {"quoteAsset", "USDT"},
                                             {"price", 64250.5},
                                             {"change24h", 1.2},
                                             {"amountPrecision", 5},
                                             {"pricePrecision", 2}}};
        QJsonArray asks;
        QJsonArray bids;
        double askTotal = 0;
        double bidTotal = 0;
        for (int i = 0; i < kLevels; ++i) {
            const double askQty = random.generateDouble();
            const double bidQty = random.generateDouble();
            askTotal += askQty;
            bidTotal += bidQty;
            asks.append(QJsonObject{{"price", 64251 + i * 0.5}, {"quantity", askQty}, {"total", askTotal}});
            bids.append(QJsonObject{{"price", 64250 - i * 0.5}, {"quantity", bidQty}, {"total", bidTotal}});
        }
        QJsonArray orders;
        for (int i = 0; i < kOrders; ++i)
            orders.append(QJsonObject{{"orderId", QString::number(500000 + i)},
                                      {"symbol", "BTCUSDT"},
                                      {"side", i % 2 ? "BUY" : "SELL"},
                                      {"type", "LIMIT"},
                                      {"price", 60000 + random.generateDouble() * 8000},
                                      {"qty", random.generateDouble()},
                                      {"status", "NEW"},
                                      {"createdAt", 1700000000000.0 + i * 60000.0}});
        return Replies{
            envelope({{"markets", markets}}),
            envelope({{"symbol", "BTCUSDT"},
                      {"buyPrice", 64251},
                      {"sellPrice", 64250},
                      {"buyQty", 0.5},
                      {"sellQty", 0.4},
                      {"asks", asks},
                      {"bids", bids}}),
            envelope({{"orders", orders}, {"fetchedAt", 1700000000000.0}}),
            envelope({{"trades", QJsonArray()}}),
        };
    }();
    return made;
}

struct Screen
{
    std::unique_ptr<QWidget> page;
    TradePanel *panel = nullptr;
};

// The panel at a desktop size, once its market, book and orders are in.
Screen &screen()
{
    static Screen shown = [] {
        Screen made;
        ExchangeConnection connection;
        connection.id = QStringLiteral("bench-connection");
        connection.exchange = QStringLiteral("kestrel");
        connection.exchangeName = QStringLiteral("Kestrel");
        auto *scroll = new ScrollColumn(1200);
        auto *account = new ExchangeAccount(connection, scroll);
        made.panel = new TradePanel(*account);
        scroll->column()->addWidget(made.panel);
        made.page.reset(scroll);
        made.page->setPalette(AppColors::darkTheme());
        made.page->resize(1240, 900);
        made.page->show();
        while (!made.panel->desk().book() || !made.panel->desk().orders())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return made;
    }();
    return shown;
}

// What shows of the card in a window: its first 900 px, as a desktop window shows them at most.
void paint(QWidget *card)
{
    static QImage image(1240, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    card->render(&painter, QPoint(), QRegion(0, 0, card->width(), std::min(card->height(), 900)));
}

// One poll of the book: the request, the reply read, the desk's book replaced and the card painted.
void bookUpdate(benchmark::State &state)
{
    TradeDesk &desk = screen().panel->desk();
    auto *card = screen().panel->findChild<OrderBookCard *>();
    for (auto _ : state) {
        await(desk.loadBook());
        paint(card);
    }
    state.counters["levels"] = double(desk.book()->asks.size() + desk.book()->bids.size());
}

// One poll of the open orders: the request, 200 orders read, the table refilled and the card painted.
void ordersUpdate(benchmark::State &state)
{
    TradeDesk &desk = screen().panel->desk();
    auto *card = screen().panel->findChild<OpenOrdersCard *>();
    for (auto _ : state) {
        await(desk.loadOrders());
        paint(card);
    }
    state.counters["orders"] = double(desk.orders()->orders.size());
}

BENCHMARK(bookUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(ordersUpdate)->Unit(benchmark::kMillisecond);

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int idle(int seconds)
{
    Screen &shown = screen(); // the first loads are over
    QTest::qWait(2000);
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    const double cpu = cpuSeconds() - cpuAtStart;
    const double elapsed = double(wall.elapsed()) / 1000;
    std::printf(
        "Trade panel idle with both polls live: %.1f s of wall time, %.3f s of CPU, %.2f %% of one core\n",
        elapsed, cpu, cpu / elapsed * 100);
    shown.page.reset();
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    talvix::loadAppFonts();
    talvix::testing::FakePlatform fakes;
    talvix::bench::ThreadedStandIn service([](talvix::standin::StandIn &s) {
        const QString base = QStringLiteral("/api/3006/exchange/connections/:id/");
        const Replies &r = replies();
        s.override("GET", base + QStringLiteral("markets"), talvix::standin::Reply{.body = r.markets});
        s.override("GET", base + QStringLiteral("orderbook"), talvix::standin::Reply{.body = r.book});
        s.override("GET", base + QStringLiteral("orders"), talvix::standin::Reply{.body = r.orders});
        s.override("GET", base + QStringLiteral("order-history"), talvix::standin::Reply{.body = r.history});
    });
    talvix::ApiConfig::setOrigin(service.standIn().origin());
    talvix::testing::signIn(service.standIn());
    if (argc > 1 && QByteArray(argv[1]) == "idle")
        return idle(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 60);
    // The polls stay out of the measurements: each update is driven by the benchmark.
    talvix::TradeDesk::bookInterval = std::chrono::hours(1);
    talvix::TradeDesk::ordersInterval = std::chrono::hours(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    screen().page.reset();
    return 0;
}
