#include "trading-stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvix {

namespace {
bool isLongSide(const QString &side)
{
    const QString lower = side.toLower();
    return lower == QLatin1String("long") || lower == QLatin1String("buy");
}

// The day of the week (Monday = 0) of instants in the user's local time. A look-up of the zone reads its
// database from disk, far too slow for thousands of trades, so the offset is looked up once per UTC day; an
// instant on a day whose offset changes is converted on its own.
class LocalWeekdays
{
public:
    int of(const QDateTime &time)
    {
        constexpr qint64 kDay = 86400000;
        const qint64 ms = time.toMSecsSinceEpoch();
        const qint64 day = floorDiv(ms, kDay);
        if (day != _lastDay) {
            auto offset = _offsets.constFind(day);
            if (offset == _offsets.cend()) {
                const int start = QDateTime::fromMSecsSinceEpoch(day * kDay, Qt::LocalTime).offsetFromUtc();
                const int end =
                    QDateTime::fromMSecsSinceEpoch((day + 1) * kDay - 1, Qt::LocalTime).offsetFromUtc();
                offset = _offsets.insert(day, start == end ? std::optional<qint64>(start) : std::nullopt);
            }
            _lastDay = day;
            _lastOffset = *offset;
        }
        if (!_lastOffset)
            return time.toLocalTime().date().dayOfWeek() - 1;
        // The epoch's first day was a Thursday.
        return int(floorMod(floorDiv(ms + *_lastOffset * 1000, kDay) + 3, 7));
    }

private:
    static qint64 floorDiv(qint64 a, qint64 b)
    {
        return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
    }
    static qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

    QHash<qint64, std::optional<qint64>> _offsets; // seconds, by UTC day; none when it changes that day
    // Of the day asked for last: a history in time order asks for each day many times in a row.
    qint64 _lastDay = std::numeric_limits<qint64>::min();
    std::optional<qint64> _lastOffset;
};

// 0 when there is nothing to divide by.
double ratio(double part, double whole)
{
    return whole > 0 ? part / whole : 0;
}

// The distinct texts of a long history, numbered as they first come. The records of one reply hold each
// repeated text once (TextPool): such a text is found again by where its characters are, without reading
// them; another by its characters.
class TextNumbers
{
public:
    // The number of `text`, and whether it came for the first time.
    std::pair<qsizetype, bool> of(const QString &text)
    {
        const Held held{text.constData(), text.size()};
        if (held == _last.first)
            return {_last.second, false};
        auto found = _byHeld.constFind(held);
        bool first = false;
        if (found == _byHeld.cend()) {
            auto numbered = _byText.constFind(text);
            if (numbered == _byText.cend()) {
                numbered = _byText.insert(text, _byText.size());
                first = true;
            }
            found = _byHeld.insert(held, *numbered);
        }
        _last = {held, *found};
        return {*found, first};
    }

private:
    // Two texts alive at once whose characters lie at the same place, as many of them, are equal.
    using Held = std::pair<const QChar *, qsizetype>;

    QHash<Held, qsizetype> _byHeld;
    QHash<QString, qsizetype> _byText;
    std::pair<Held, qsizetype> _last{{nullptr, -1}, 0};
};
} // namespace

const SentTime &timeKey(const PositionHistoryEntry &entry)
{
    return entry.closedAt ? entry.closedAt : entry.openedAt;
}

namespace {
bool earlier(const PositionHistoryEntry &a, const PositionHistoryEntry &b)
{
    const SentTime &left = timeKey(a);
    const SentTime &right = timeKey(b);
    if (!left || !right)
        return !left && right;
    return *left < *right;
}

// The entries in time order as inTimeOrder puts them, without copying them: a long history is sorted fast.
// Times in UTC or at a fixed offset are sorted as the instants they stand for, by number; any other kind of
// time (local, invalid) has the whole history sorted by the times themselves.
PositionRefs timeOrder(const PositionRefs &entries)
{
    struct Placed
    {
        bool timed;
        qint64 ms;
        const PositionHistoryEntry *entry;
    };
    std::vector<Placed> placed;
    placed.reserve(size_t(entries.size()));
    bool byNumber = true;
    for (const PositionHistoryEntry *entry : entries) {
        const SentTime &time = timeKey(*entry);
        if (!time) {
            placed.push_back({false, 0, entry});
            continue;
        }
        const std::optional<std::int64_t> instant = time.fixedInstant();
        byNumber = byNumber && instant;
        placed.push_back({true, instant.value_or(0), entry});
    }
    if (byNumber) {
        std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
            return a.timed == b.timed ? a.ms < b.ms : b.timed;
        });
    } else {
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed &a, const Placed &b) { return earlier(*a.entry, *b.entry); });
    }
    PositionRefs order;
    order.reserve(placed.size());
    for (const Placed &each : placed)
        order.push_back(each.entry);
    return order;
}

PositionRefs refsOf(const QList<PositionHistoryEntry> &entries)
{
    PositionRefs refs;
    refs.reserve(size_t(entries.size()));
    for (const PositionHistoryEntry &entry : entries)
        refs.push_back(&entry);
    return refs;
}
} // namespace

QList<PositionHistoryEntry> inTimeOrder(QList<PositionHistoryEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), earlier);
    return entries;
}

Stats Stats::from(const QList<PositionHistoryEntry> &closed)
{
    return fromRefs(refsOf(closed));
}

Stats Stats::fromRefs(const PositionRefs &closed)
{
    const PositionRefs sorted = timeOrder(closed);

    Stats s;
    s.equity.reserve(sorted.size() + 1);
    s.equity << 0;
    double running = 0;
    double peak = 0;
    double leverage = 0;
    qint64 holdTotal = 0;
    qint64 holdCount = 0;
    int longWins = 0;
    int shortWins = 0;
    QList<PairPnl> pairs; // in order of first appearance
    TextNumbers pairIndex;
    TextNumbers sides;
    std::vector<bool> sideIsLong; // by the number of the side
    LocalWeekdays weekdays;
    for (const PositionHistoryEntry *each : sorted) {
        const PositionHistoryEntry &entry = *each;
        const double p = entry.pnl;
        running += p;
        s.equity << running;
        peak = std::max(peak, running);
        s.maxDrawdown = std::max(s.maxDrawdown, peak - running);

        if (p > 0) {
            ++s.wins;
            s.grossProfit += p;
        } else if (p < 0) {
            ++s.losses;
            s.grossLoss += -p;
        } else {
            ++s.breakeven;
        }
        if (!s.best || p > s.best->pnl)
            s.best = entry;
        if (!s.worst || p < s.worst->pnl)
            s.worst = entry;

        if (entry.openedAt && entry.closedAt) {
            const qint64 seconds = entry.openedAt->msecsTo(*entry.closedAt) / 1000;
            if (seconds > 0) {
                holdTotal += seconds;
                ++holdCount;
            }
        }

        const auto [side, newSide] = sides.of(entry.side);
        if (newSide)
            sideIsLong.push_back(isLongSide(entry.side));
        if (sideIsLong[size_t(side)]) {
            ++s.longCount;
            s.longPnl += p;
            longWins += p > 0 ? 1 : 0;
        } else {
            ++s.shortCount;
            s.shortPnl += p;
            shortWins += p > 0 ? 1 : 0;
        }

        const auto [pair, newPair] = pairIndex.of(entry.symbol);
        if (newPair)
            pairs.append({entry.symbol, p});
        else
            pairs[pair].pnl += p;

        if (const std::optional<QDateTime> &time = timeKey(entry))
            s.byWeekday[weekdays.of(*time)] += p;

        leverage += entry.leverage;
        s.totalFunding += entry.funding;
        s.totalFees += entry.fee;
    }
    s.netPnl = running;

    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        if ((*it)->pnl > 0 && s.streak >= 0)
            ++s.streak;
        else if ((*it)->pnl < 0 && s.streak <= 0)
            --s.streak;
        else
            break;
    }

    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const PairPnl &a, const PairPnl &b) { return std::abs(a.pnl) > std::abs(b.pnl); });
    s.topPairs = pairs.mid(0, 5);
    for (const PairPnl &pair : std::as_const(s.topPairs))
        s.topPairMax = std::max(s.topPairMax, std::abs(pair.pnl));

    if (holdCount > 0)
        s.avgHoldSeconds = holdTotal / holdCount;
    s.currentDrawdown = *std::max_element(s.equity.cbegin(), s.equity.cend()) - running;
    s.avgWin = ratio(s.grossProfit, s.wins);
    s.avgLoss = ratio(s.grossLoss, s.losses);
    s.longWinRate = ratio(longWins, s.longCount);
    s.shortWinRate = ratio(shortWins, s.shortCount);
    s.avgLeverage = ratio(leverage, double(sorted.size()));
    s.expectancy = ratio(s.netPnl, double(sorted.size()));
    return s;
}

double Stats::winRate() const
{
    return ratio(wins, wins + losses);
}

std::optional<double> Stats::riskReward() const
{
    if (avgWin > 0 && avgLoss > 0)
        return avgWin / avgLoss;
    return std::nullopt;
}

std::optional<double> Stats::profitFactor() const
{
    if (grossLoss > 0)
        return grossProfit / grossLoss;
    if (grossProfit > 0)
        return std::numeric_limits<double>::infinity();
    return std::nullopt;
}

QString Stats::avgHoldLabel() const
{
    if (!avgHoldSeconds || *avgHoldSeconds <= 0)
        return QStringLiteral("—");
    const qint64 seconds = *avgHoldSeconds;
    if (seconds < 3600)
        return QString::number(std::llround(seconds / 60.0)) + QLatin1Char('m');
    if (seconds >= 86400)
        return QString::number(seconds / 86400.0, 'f', 1) + QLatin1Char('d');
    return QString::number(seconds / 3600.0, 'f', 1) + QLatin1Char('h');
}

QString Stats::streakLabel() const
{
    if (streak == 0)
        return QStringLiteral("—");
    const int n = std::abs(streak);
    if (streak > 0)
        return QString::number(n) + (n == 1 ? QStringLiteral(" win") : QStringLiteral(" wins"));
    return QString::number(n) + (n == 1 ? QStringLiteral(" loss") : QStringLiteral(" losses"));
}

QList<TagStat> Stats::byTag(const QList<PositionHistoryEntry> &closed, const JournalService::Journal &journal)
{
    return byTagOfRefs(refsOf(closed), journal);
}

QList<TagStat> Stats::byTagOfRefs(const PositionRefs &closed, const JournalService::Journal &journal)
{
    QList<TagStat> stats; // in order of first appearance
    if (journal.isEmpty())
        return stats;
    // The journal's notes by a quick hash of their trade's id: the history's ids, one per trade, are far more
    // than the notes, and the journal's own hash of each would take most of the work.
    const auto chars = [](const QString &text) {
        return std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size()));
    };
    std::unordered_map<std::u16string_view, const JournalEntry *> notes;
    notes.reserve(size_t(journal.size()));
    for (auto note = journal.cbegin(); note != journal.cend(); ++note)
        notes.emplace(chars(note.key()), &note.value());
    QHash<QString, qsizetype> index;
    for (const PositionHistoryEntry *each : closed) {
        const PositionHistoryEntry &entry = *each;
        const auto note = notes.find(chars(entry.id));
        if (note == notes.cend())
            continue;
        for (const QString &tag : note->second->tags) {
            auto found = index.constFind(tag);
            if (found == index.cend()) {
                found = index.insert(tag, stats.size());
                stats.append({tag});
            }
            TagStat &stat = stats[*found];
            ++stat.count;
            stat.wins += entry.pnl > 0 ? 1 : 0;
            stat.pnl += entry.pnl;
        }
    }
    std::stable_sort(stats.begin(), stats.end(),
                     [](const TagStat &a, const TagStat &b) { return a.count > b.count; });
    return stats.mid(0, 6);
}

QList<CurvePoint> thinnedCurve(const QList<double> &points, int runs)
{
    const int count = int(points.size());
    QList<CurvePoint> kept;
    if (count <= 2 * runs) {
        kept.reserve(count);
        for (int i = 0; i < count; ++i)
            kept.append({i, points.at(i)});
        return kept;
    }
    kept.reserve(2 * runs + 2);
    kept.append({0, points.first()});
    for (int run = 0; run < runs; ++run) {
        const int first = int(qint64(count) * run / runs);
        const int end = int(qint64(count) * (run + 1) / runs);
        const auto [low, high] = std::minmax_element(points.cbegin() + first, points.cbegin() + end);
        const int lowIndex = int(low - points.cbegin());
        const int highIndex = int(high - points.cbegin());
        for (const int index : {std::min(lowIndex, highIndex), std::max(lowIndex, highIndex)}) {
            if (index != kept.last().index)
                kept.append({index, points.at(index)});
        }
    }
    if (kept.last().index != count - 1)
        kept.append({count - 1, points.last()});
    return kept;
}

AccountFigures AccountFigures::from(const QList<ExchangePosition> &positions, double usdtFree,
                                    double usdtLocked)
{
    AccountFigures figures;
    for (const ExchangePosition &position : positions) {
        const double notional = position.size * position.markPrice;
        (position.isLong() ? figures.longExposure : figures.shortExposure) += notional;
    }
    figures.total = usdtFree + usdtLocked;
    if (figures.total > 0)
        figures.marginUsage = std::clamp(usdtLocked / figures.total, 0.0, 1.0);
    return figures;
}

} // namespace talvix
