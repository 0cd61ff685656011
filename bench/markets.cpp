// The markets table under load: parsing a reply of 10,000 listed assets, filling the table with them,
// filtering and sorting them, and painting one screen of the table. Run with the offscreen platform; the
// goal is the parse within 50 ms and every later step within one frame at 60 Hz (16.7 ms).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "core/json-reader.h"
#include "screens/markets/markets-screen.h"
#include "services/markets/market-models.h"
#include "state/api-config.h"
#include "widgets/app-colors.h"

#include "table-steps.h"

#include <cmath>

namespace {
using namespace talvix;

constexpr int kRows = 10000;

QString word(QRandomGenerator &random, int length)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString text;
    for (int i = 0; i < length; ++i)
        text += letters.at(random.bounded(26));
    return text;
}

// An asset listing as the service sends it: {"data": {"data": [...], "total", "page", "pages"}}.
const QByteArray &reply()
{
    static const QByteArray bytes = [] {
        QRandomGenerator random(11);
        QJsonArray rows;
        for (int i = 0; i < kRows; ++i) {
            const QString name = word(random, 4 + random.bounded(8));
            const double price = std::pow(10.0, -4 + random.generateDouble() * 9);
            rows.append(QJsonObject{{"id", QStringLiteral("asset-%1").arg(i)},
                                    {"icon", QStringLiteral("https://icons.example/%1.png").arg(i)},
                                    {"name", name},
                                    {"symbol", name.left(4).toUpper()},
                                    {"rank", i + 1},
                                    {"price", price},
                                    {"priceChange1h", (random.generateDouble() - 0.5) * 4},
                                    {"priceChange1d", (random.generateDouble() - 0.5) * 20},
                                    {"marketCap", price * std::pow(10.0, 6 + random.generateDouble() * 4)},
                                    {"volume", price * std::pow(10.0, 4 + random.generateDouble() * 4)}});
        }
        const QJsonObject page{{"data", rows}, {"total", kRows}, {"page", 1}, {"pages", 1}};
        return QJsonDocument(QJsonObject{{"data", page}}).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

MarketPage parse()
{
    return MarketPage::read(JsonReader::parse(reply()).objectOrEmpty(QStringLiteral("data")), 1);
}

// The markets screen at a desktop size, its table filled.
MarketsScreen &screen()
{
    static MarketsScreen *page = [] {
        auto *shown = new MarketsScreen;
        shown->setPalette(AppColors::darkTheme());
        shown->resize(1100, 900);
        shown->table()->setRows(parse().data);
        bench::settle(shown->table());
        shown->table()->resize(1000, shown->table()->height());
        return shown;
    }();
    return *page;
}

void parseReply(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parse());
}

void fillTable(benchmark::State &state)
{
    const QList<MarketAsset> rows = parse().data;
    for (auto _ : state) {
        screen().table()->setRows(rows);
        bench::settle(screen().table());
    }
}

void filterRows(benchmark::State &state)
{
    bench::filterSteps(state, screen().table(), QStringLiteral("ab"));
}

void sortRows(benchmark::State &state)
{
    bench::sortSteps(state, screen().table(), QStringLiteral("price"), QStringLiteral("rank"),
                     Qt::AscendingOrder);
}

void sortByName(benchmark::State &state)
{
    bench::sortSteps(state, screen().table(), QStringLiteral("name"), QStringLiteral("rank"),
                     Qt::AscendingOrder);
}

void paintScreen(benchmark::State &state)
{
    bench::paintSteps(state, screen().table(), QSize(1000, 800));
}

BENCHMARK(parseReply)->Unit(benchmark::kMillisecond);
BENCHMARK(fillTable)->Unit(benchmark::kMillisecond);
BENCHMARK(filterRows)->Unit(benchmark::kMillisecond);
BENCHMARK(sortRows)->Unit(benchmark::kMillisecond);
BENCHMARK(sortByName)->Unit(benchmark::kMillisecond);
BENCHMARK(paintScreen)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char *argv[])
{
    return talvix::bench::run(argc, argv, [] {
        // Nothing listens here: the screen's own first load fails at once and leaves the table to the
        // benchmark.
        talvix::ApiConfig::setOrigin(QUrl(QStringLiteral("http://127.0.0.1:9")));
    });
}
