// A heavy trader's position history, 100,000 closed positions in one reply of the service's shape, read on
// one core: by the app's reader into its records, by simdjson's own walk over the same members, and parsed
// by QJsonDocument::fromJson. The figure is the app's time over simdjson's walk.
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "core/json-reader.h"
#include "core/text-pool.h"
#include "services/api-client.h"
#include "services/exchange/trading-models.h"

#include <limits>

namespace {
using namespace talvix;

// Both the number of records written into the reply and the count appReader demands back, so
// changing it keeps the two in step.
constexpr int kPositions = 100000;

// The text is built on the first call and kept for the process's life, so the three benchmarks
// read the very same bytes.
const QByteArray &body()
{
    static const QByteArray made = [] {
        // The fixed seed repeats the same numbers on every run; only the dates move with the
        // clock, and their text keeps its length.
        QRandomGenerator random(7);
        const QStringList symbols{"BTCUSDT", "ETHUSDT", "SOLUSDT", "XRPUSDT", "DOGEUSDT", "ADAUSDT"};
        // 100,000 positions at 300 s apart span about 347 days, so a start 365 days back leaves
        // even the last closing time, an hour after its opening, in the past.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-365);
        QJsonArray positions;
        for (int i = 0; i < kPositions; ++i) {
            const QDateTime opened = start.addSecs(qint64(i) * 300);
            // Sides, symbols and leverage cycle with the index: position 25 is a LONG in ETHUSDT
            // (25 % 6 = 1) at leverage 6 (1 + 25 % 20).
            positions.append(QJsonObject{
                {"tradeId", QStringLiteral("T%1").arg(i)},
                {"symbol", symbols.at(i % symbols.size())},
                {"side", i % 2 ? "LONG" : "SHORT"},
                {"size", random.generateDouble() * 5},
                {"entryPrice", random.generateDouble() * 60000},
                {"markPrice", random.generateDouble() * 60000},
                {"leverage", 1 + i % 20},
                {"pnl", random.generateDouble() * 2000 - 1000},
                {"fee", random.generateDouble() * 5},
                {"funding", random.generateDouble() - 0.5},
                {"status", "closed"},
                {"openedAt", opened.toString(Qt::ISODateWithMs)},
                {"closedAt", opened.addSecs(3600).toString(Qt::ISODateWithMs)},
            });
        }
        const QJsonObject whole{{"data", QJsonObject{{"positions", positions}}}};
        return QJsonDocument(whole).toJson(QJsonDocument::Compact);
    }();
    return made;
}

// As the exchange service reads the position history: the records of `data.positions`, texts pooled.
void appReader(benchmark::State &state)
{
    // The setting is not put back afterwards; the other two benchmarks don't go through
    // JsonReader.
    JsonReader::piecedListItems = std::numeric_limits<qsizetype>::max(); // one core
    for (auto _ : state) {
        const ApiReply reply{200, body()};
        // Made anew for each iteration. Locals are destroyed in reverse order, so the records and
        // the list go before the pool, and that cleanup is timed too.
        const TextPool pool;
        const JsonValue list =
            reply.bodyObject().objectOrEmpty(QStringLiteral("data")).value(QStringLiteral("positions"));
        const QList<PositionHistoryEntry> read =
            JsonReader::readObjectList(list, PositionHistoryEntry::read, false);
        // A reader that dropped entries would look faster than it is, so a short list is reported
        // as an error.
        if (read.size() != kPositions)
            state.SkipWithError("not every position was read");
        benchmark::DoNotOptimize(read.constData());
    }
    // All three benchmarks count the same bytes per iteration, so their throughputs compare as
    // directly as their times.
    state.SetBytesProcessed(state.iterations() * body().size());
}

// simdjson parses the same bytes and walks every member the app reads.
void simdjsonWalk(benchmark::State &state)
{
    for (auto _ : state) {
        // The parser owns the parsed document, so the elements below are valid only while it
        // lives. A new one per iteration puts its allocations into the time.
        simdjson::dom::parser parser;
        const simdjson::dom::element root = parser.parse(body().constData(), std::size_t(body().size()));
        double sum = 0;
        std::size_t letters = 0;
        // Adding up lengths and numbers forces each value to be read. The type is tested before
        // each value_unsafe, and get_double also converts whole numbers such as leverage. The
        // first position adds 68 letters: 2 + 7 + 5 + 6 and two dates of 24.
        for (const simdjson::dom::element position : root["data"]["positions"].get_array()) {
            for (const simdjson::dom::key_value_pair field : position.get_object()) {
                if (field.value.is_string())
                    letters += field.value.get_string().value_unsafe().size();
                else if (field.value.is_number())
                    sum += field.value.get_double().value_unsafe();
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(letters);
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

void qtDocument(benchmark::State &state)
{
    for (auto _ : state) {
        // This stops at Qt's generic document: no member is looked up and no record filled.
        const QJsonDocument document = QJsonDocument::fromJson(body());
        benchmark::DoNotOptimize(document.isObject());
    }
    state.SetBytesProcessed(state.iterations() * body().size());
}

} // namespace

BENCHMARK(appReader)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(simdjsonWalk)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(qtDocument)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Otherwise the first iteration of whichever benchmark ran first would pay for building the
    // reply.
    body(); // made before any measure
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
