// The statistics card's figures and the recap over 10,000 closed positions of a year, each worked out from
// scratch as the card and the recap screens do on every draw: the whole statistics pass, the figures by
// journal tag, the recap and its eleven achievements. The goal is well inside a frame (under 20 ms), so
// nothing of it needs a worker thread.
#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include "services/community/trade-recap.h"
#include "services/trading/trading-stats.h"

namespace {
using namespace talvix;

constexpr int kPositions = 10000;

// A year of positions in reply order (newest first) over a dozen symbols, about one in eight journaled.
struct History
{
    QList<PositionHistoryEntry> closed;
    JournalService::Journal journal;
};

const History &history()
{
    static const History made = [] {
        QRandomGenerator random(7);
        const QStringList symbols{"BTCUSDT",  "ETHUSDT",  "SOLUSDT",  "XRPUSDT", "BNBUSDT", "ADAUSDT",
                                  "DOGEUSDT", "AVAXUSDT", "LINKUSDT", "DOTUSDT", "LTCUSDT", "NEARUSDT"};
        const QStringList tags{"breakout", "reversal", "trend", "scalp", "swing", "news", "plan", "fomo"};
        const QDateTime now(QDate(2026, 6, 30), QTime(12, 0), Qt::UTC);
        History h;
        for (int i = 0; i < kPositions; ++i) {
            PositionHistoryEntry e;
            e.id = QStringLiteral("T%1").arg(i);
            e.symbol = symbols.at(random.bounded(int(symbols.size())));
            e.side = random.bounded(2) ? QStringLiteral("LONG") : QStringLiteral("SHORT");
            e.size = 0.01 + random.bounded(5.0);
            e.entryPrice = 10 + random.bounded(60000.0);
            e.markPrice = e.entryPrice * (0.97 + random.bounded(0.06));
            e.leverage = 1 + random.bounded(25);
            e.pnl = random.bounded(400.0) - 180;
            e.fee = random.bounded(4.0);
            e.funding = random.bounded(2.0) - 1;
            e.closedAt = now.addSecs(-qint64(i) * 3150);
            e.openedAt = e.closedAt->addSecs(-60 - random.bounded(400000));
            h.closed.append(e);
            if (random.bounded(8) == 0)
                h.journal.insert(e.id, JournalEntry{{}, {tags.at(random.bounded(int(tags.size())))}});
        }
        return h;
    }();
    return made;
}

void statistics(benchmark::State &state)
{
    const QList<PositionHistoryEntry> &closed = history().closed;
    for (auto _ : state) {
        const Stats stats = Stats::from(closed);
        benchmark::DoNotOptimize(stats.equity.constData());
    }
}
BENCHMARK(statistics)->Unit(benchmark::kMillisecond);

void tagFigures(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<TagStat> tags = Stats::byTag(history().closed, history().journal);
        benchmark::DoNotOptimize(tags.constData());
    }
}
BENCHMARK(tagFigures)->Unit(benchmark::kMillisecond);

void recapAndAchievements(benchmark::State &state)
{
    for (auto _ : state) {
        const TradeRecap recap = TradeRecap::from(history().closed);
        const QList<Achievement> achievements = recap.achievements();
        benchmark::DoNotOptimize(achievements.constData());
    }
}
BENCHMARK(recapAndAchievements)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
