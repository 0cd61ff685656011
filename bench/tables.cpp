// The table of a wallet's transactions under load: parsing a reply of 10,000 transactions, filling the
// table with them, sorting and searching them, and painting one screen of the table. Run with the
// offscreen platform; a frame at 60 Hz is 16.7 ms.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "core/json-reader.h"
#include "screens/wallets/wallet-transactions-screen.h"
#include "services/wallets/wallet-models.h"
#include "widgets/app-colors.h"
#include "widgets/table-proxy.h"

#include "table-steps.h"

namespace {
using namespace talvix;

// The benchmarks share data that is built on first use: reply() makes the JSON bytes, parse()
// turns them into records, and screen() keeps one page widget whose table holds those records.
// Filling, sorting, filtering and painting all act on that single table, so the state one
// benchmark leaves in it is what the next one starts from.
constexpr int kRows = 10000;

QString hex(QRandomGenerator &random, int length)
{
    static const QString digits = QStringLiteral("0123456789abcdef");
    QString text;
    // bounded(16) gives 0 to 15, which stays inside the 16 digits.
    for (int i = 0; i < length; ++i)
        text += digits.at(random.bounded(16));
    return text;
}

// A transactions reply as the service sends it: {"data": {"data": [...], "total", "page", "pages"}}.
const QByteArray &reply()
{
    static const QByteArray bytes = [] {
        // The fixed seed gives the same bytes on every run, so timings can be compared.
        QRandomGenerator random(7);
        const QStringList tokens{QStringLiteral("ETH"), QStringLiteral("USDT"), QStringLiteral("USDC"),
                                 QStringLiteral("LINK")};
        QJsonArray rows;
        for (int i = 0; i < kRows; ++i) {
            // Braced members are evaluated left to right, so adding or moving one that draws from
            // the generator changes every later value. Block numbers rise with the row, 19000000
            // to 19009999, while timestamps are random up to 1729999999, which still fits an int.
            rows.append(QJsonObject{{"_id", hex(random, 24)},
                                    {"txHash", QStringLiteral("0x") + hex(random, 64)},
                                    {"from", QStringLiteral("0x") + hex(random, 40)},
                                    {"to", QStringLiteral("0x") + hex(random, 40)},
                                    {"value", QString::number(random.bounded(100000))},
                                    {"valueDecimal", QString::number(random.generateDouble() * 1000, 'f', 6)},
                                    {"direction", random.bounded(2) ? "in" : "out"},
                                    {"tokenSymbol", tokens.at(random.bounded(4))},
                                    {"blockNumber", 19000000 + i},
                                    {"blockTimestamp", 1700000000 + random.bounded(30000000)}});
        }
        const QJsonObject page{{"data", rows}, {"total", kRows}, {"page", 1}, {"pages", 1}};
        return QJsonDocument(QJsonObject{{"data", page}}).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

WalletTransactionPage parse()
{
    // Takes off the outer "data" only; the reader gets the inner object, with the rows and the
    // page counts.
    return WalletTransactionPage::read(JsonReader::parse(reply()).objectOrEmpty(QStringLiteral("data")), 1);
}

// The transactions page of one wallet, shown at a desktop size, its table filled.
WalletTransactionsScreen &screen()
{
    // Held by a pointer that is never deleted, so no widget is destroyed during static
    // destruction.
    static WalletTransactionsScreen *page = [] {
        Wallet wallet;
        wallet.id = QStringLiteral("bench");
        wallet.network = QStringLiteral("ERC20");
        auto *shown = new WalletTransactionsScreen(wallet);
        shown->setPalette(AppColors::darkTheme());
        shown->resize(1000, 900);
        shown->table()->setRows(parse().data);
        bench::settle(shown->table());
        // Changes the width alone and keeps the height the table has after settling.
        shown->table()->resize(900, shown->table()->height());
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
    // Parsed before the loop, so the timing covers filling and settling only.
    const QList<WalletTransaction> rows = parse().data;
    for (auto _ : state) {
        screen().table()->setRows(rows);
        bench::settle(screen().table());
    }
}

void sortRows(benchmark::State &state)
{
    bench::sortSteps(state, screen().table(), QStringLiteral("amount"), QStringLiteral("time"),
                     Qt::DescendingOrder);
}

void filterRows(benchmark::State &state)
{
    // Hex digits cannot spell this, so among the generated values only the token symbol can, in
    // capitals: about 2,500 of the 10,000 rows.
    bench::filterSteps(state, screen().table(), QStringLiteral("usdt"));
}

void paintScreen(benchmark::State &state)
{
    // The width matches the 900 that screen() gives the table.
    bench::paintSteps(state, screen().table(), QSize(900, 800));
}

// Registration happens before main; the bodies, and the widgets they create, wait until the
// benchmarks run.
BENCHMARK(parseReply)->Unit(benchmark::kMillisecond);
BENCHMARK(fillTable)->Unit(benchmark::kMillisecond);
BENCHMARK(sortRows)->Unit(benchmark::kMillisecond);
BENCHMARK(filterRows)->Unit(benchmark::kMillisecond);
BENCHMARK(paintScreen)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char *argv[])
{
    return talvix::bench::run(argc, argv);
}
