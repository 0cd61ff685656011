/*
 * Checks the figures worked out from closed trades: statistics, time order, weekday sums, tag
 * counts, the thinned curve and account exposure. Each test builds small lists with the trade()
 * helper, hands them to Stats::from, ClosedTrades::from or a neighbouring function, and compares
 * the outcome with totals added up by hand. As the expectations show, the helper's second argument
 * sets both the hour of the open and the id, so trade(9, 1) is "T1", and the close follows an hour
 * after the open. Histories are mostly listed newest first while the figures run oldest first, so
 * an expected curve often reads backwards against its list.
 */
#include <QTest>
#include <QTimeZone>

#include "closed-trades.h"
#include "fixtures/test-run.h"
#include "services/trading/trade-history.h"
#include "services/trading/trading-stats.h"

#include <limits>

namespace talvix {

namespace {
// A trade held for the given number of seconds, which may be negative for one that closes before
// it opens. The open time stays where trade() put it and only the close moves, so trades made here
// differ in their hold alone.
PositionHistoryEntry held(qint64 seconds)
{
    PositionHistoryEntry e = trade(1, 0);
    // Reads openedAt without a check, which relies on trade() having set it.
    e.closedAt = e.openedAt->addSecs(seconds);
    return e;
}
} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data fills a table. The class has no fields, so tests share nothing through it; the TZ variable
// that weekdayZones sets is the one thing that could carry over.
class StatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    // --- The statistics card's figures

    // Hand-checked figures of small histories in time order (handed over newest first).
    void figures_data()
    {
        // The rows below must stream their values in the order and with the exact types of these
        // columns, which is why whole numbers are written as 0.0 where a double is due.
        QTest::addColumn<QList<double>>("pnls");
        QTest::addColumn<QList<double>>("equity");
        QTest::addColumn<double>("maxDrawdown");
        QTest::addColumn<double>("currentDrawdown");
        QTest::addColumn<int>("streak");
        QTest::addColumn<QString>("streakLabel");
        QTest::addColumn<double>("winRate");
        QTest::addColumn<double>("profitFactor"); // -1: none
        // The equity curve has one point more than there are trades, its starting 0, so an empty
        // history still gives one point.
        QTest::newRow("none") << QList<double>{} << QList<double>{0} << 0.0 << 0.0 << 0 << "—" << 0.0 << -1.0;
        // The peak is the starting 0, not the first trade's result: falling to -5 is a drawdown of
        // 5, and the rise to 15 brings the current one back to 0. The profit factor is 20 / 5 = 4.
        QTest::newRow("loss then win, drawdown from the starting 0")
            << QList<double>{-5, 20} << QList<double>{0, -5, 15} << 5.0 << 0.0 << 1 << "1 win" << 0.5 << 4.0;
        // The curve peaks at 20 and ends at 13, so the largest and the current drawdown are both
        // 7. A losing streak is a negative number, but its label shows the count without the sign.
        QTest::newRow("two losses to end")
            << QList<double>{10, 10, -3, -4} << QList<double>{0, 10, 20, 17, 13} << 7.0 << 7.0 << -2
            << "2 losses" << 0.5 << 20.0 / 7;
        // Breakeven trades stay out of the win rate, which is 2 wins of 2 decided trades, not 2 of
        // 3. Profit without any loss makes the profit factor infinite.
        QTest::newRow("breakeven newest ends the streak")
            << QList<double>{5, 6, 0} << QList<double>{0, 5, 11, 11} << 0.0 << 0.0 << 0 << "—" << 1.0
            << std::numeric_limits<double>::infinity();
        QTest::newRow("three wins") << QList<double>{-1, 2, 2, 2} << QList<double>{0, -1, 1, 3, 5} << 1.0
                                    << 0.0 << 3 << "3 wins" << 0.75 << 6.0;
        // With neither profit nor loss there is no profit factor at all, unlike the infinite one
        // of wins alone, and the win rate is 0 instead of 0 / 0.
        QTest::newRow("only breakeven")
            << QList<double>{0, 0} << QList<double>{0, 0, 0} << 0.0 << 0.0 << 0 << "—" << 0.0 << -1.0;
        // A profit factor of 0 is a value of its own: 0 won over 8 lost, not a missing one.
        QTest::newRow("one loss") << QList<double>{-8} << QList<double>{0, -8} << 8.0 << 8.0 << -1 << "1 loss"
                                  << 0.0 << 0.0;
    }

    void figures()
    {
        QFETCH(QList<double>, pnls);
        QFETCH(QList<double>, equity);
        const Stats s = Stats::from(results(pnls));
        QCOMPARE(s.equity, equity);
        // QTEST compares with the current row's column of the given name, so these need no QFETCH
        // of their own.
        QTEST(s.maxDrawdown, "maxDrawdown");
        QTEST(s.currentDrawdown, "currentDrawdown");
        QTEST(s.streak, "streak");
        QTEST(s.streakLabel(), "streakLabel");
        QTEST(s.winRate(), "winRate");
        QFETCH(double, profitFactor);
        // Gross profit and loss are both magnitudes, so a real factor cannot be negative and -1 is
        // free to stand for none.
        QCOMPARE(s.profitFactor().value_or(-1), profitFactor);
        // Every trade falls in exactly one of the three groups. The cast is there because QCOMPARE
        // wants the same type on both sides.
        QCOMPARE(s.wins + s.losses + s.breakeven, int(pnls.size()));
    }

    void emptyHistory()
    {
        const Stats s = Stats::from({});
        // Figures without a meaningful zero are left unset for an empty history, while sums and
        // averages such as the expectancy read 0 and not NaN.
        QVERIFY(!s.best && !s.worst && !s.avgHoldSeconds);
        QVERIFY(s.topPairs.isEmpty());
        QCOMPARE(s.avgHoldLabel(), QStringLiteral("—"));
        QCOMPARE(s.expectancy, 0.0);
        for (double day : s.byWeekday)
            QCOMPARE(day, 0.0);
    }

    // The best and worst are the first of equal values; a single win is both.
    void bestAndWorst()
    {
        const Stats one = Stats::from({trade(25, 0)});
        QCOMPARE(one.best->id, one.worst->id);
        // Listed newest first, with T3 and T1 tied for the best and T2 and T0 for the worst.
        QList<PositionHistoryEntry> ties{trade(9, 3), trade(-4, 2), trade(9, 1), trade(-4, 0)};
        const Stats s = Stats::from(ties);
        // First means earliest in time, not first in the list: T1 wins over T3 although T3 is
        // handed over before it.
        QCOMPARE(s.best->id, QStringLiteral("T1"));
        QCOMPARE(s.worst->id, QStringLiteral("T0"));
        QCOMPARE(s.avgWin, 9.0);
        // The average loss is a magnitude, so the ratio below comes out positive: 9 / 4 = 2.25.
        // The expectancy averages over all four trades, (18 - 8) / 4 = 2.5.
        QCOMPARE(s.avgLoss, 4.0);
        QCOMPARE(*s.riskReward(), 2.25);
        QCOMPARE(s.expectancy, 2.5);
    }

    // Trades without times come first and are not timed; the caller's list keeps its order.
    void missingTimes()
    {
        PositionHistoryEntry untimed = trade(-10, 0);
        untimed.openedAt.reset();
        untimed.closedAt.reset();
        // Without a close the open decides its place, so this trade still sorts after the untimed
        // one and before the trade of hour 9.
        PositionHistoryEntry openedOnly = trade(4, 5);
        openedOnly.closedAt.reset();
        const QList<PositionHistoryEntry> list{trade(3, 9), openedOnly, untimed};
        const Stats s = Stats::from(list);
        // In time order the results are -10, 4 and 3. The inner parentheses keep the preprocessor
        // from splitting the braced list into several macro arguments at its commas.
        QCOMPARE(s.equity, (QList<double>{0, -10, -6, -3}));
        // Only trade(3, 9) has both times, so its one hour is the whole average; the two others
        // neither add to the sum nor to the number divided by.
        QCOMPARE(*s.avgHoldSeconds, qint64(3600));
        QCOMPARE(list.last().pnl, -10.0);
        const QList<PositionHistoryEntry> sorted = inTimeOrder(list);
        QCOMPARE(sorted.first().pnl, -10.0);
    }

    // A long history's texts are mostly held once for all its trades, but equal texts held apart count as
    // one all the same: the pairs and the sides, as their texts read.
    void textsHeldApart()
    {
        // Each its own copy of the characters.
        const auto apart = [](const char *text) { return QString::fromLatin1(text); };
        // One string held by two trades, mixed with separately built copies, so grouping must work
        // both where the character data is shared and where only the text is equal.
        const QString shared = QStringLiteral("ETHUSDT");
        QList<PositionHistoryEntry> list{
            trade(10, 0, apart("BTCUSDT"), apart("LONG")), trade(-4, 1, shared, apart("Buy")),
            trade(5, 2, apart("BTCUSDT"), apart("short")), trade(-7, 3, shared, apart("SHORT")),
            trade(2, 4, apart("BTCUSDT"), apart("long"))};
        const Stats s = Stats::from(list);
        QStringList pairs;
        for (const PairPnl &pair : s.topPairs)
            pairs << pair.symbol + QLatin1Char(':') + QString::number(pair.pnl);
        // BTCUSDT sums to 10 + 5 + 2 = 17 and ETHUSDT to -4 - 7 = -11.
        QCOMPARE(pairs, (QStringList{"BTCUSDT:17", "ETHUSDT:-11"}));
        QCOMPARE(s.longCount, 3);
        // The longs are LONG, Buy and long: 10 - 4 + 2 = 8. The shorts are short and SHORT: 5 - 7
        // = -2.
        QCOMPARE(s.longPnl, 8.0);
        QCOMPARE(s.shortCount, 2);
        QCOMPARE(s.shortPnl, -2.0);
    }

    // Trades are put in time order by the instants their times stand for, whatever their kind of time; equal
    // instants keep the order they came in.
    void timeOrder_data()
    {
        QTest::addColumn<QList<QDateTime>>("closed"); // of the trades as handed over, each 1 to 4 in turn
        QTest::addColumn<QList<double>>("equity");
        const QDate day(2024, 3, 4);
        const QDateTime utc(day, QTime(9, 0), Qt::UTC);
        // The trades close in the order 3, 2, 4, 1. Trades 2 and 4 close at the same instant, and
        // the step from 3 to 5 and then 9 shows that 2 stayed ahead of 4.
        QTest::newRow("UTC") << QList<QDateTime>{utc.addSecs(60), utc, utc.addSecs(-60), utc}
                             << QList<double>{0, 3, 5, 9, 10};
        // 10:30 at two hours east is 08:30 UTC, so trade 2 comes first although its clock time is
        // the latest. The order is 2, 4, 1, 3.
        QTest::newRow("an offset east: an earlier instant")
            << QList<QDateTime>{utc, QDateTime(day, QTime(10, 30), Qt::OffsetFromUTC, 2 * 3600),
                                utc.addSecs(1), utc.addSecs(-1)}
            << QList<double>{0, 2, 6, 7, 10};
        // Expects 08:00 local time to fall between 07:00 and 09:00 UTC, so the row holds only
        // where the test runs with a local time close to UTC. The order is then 4, 2, 3, 1.
        QTest::newRow("UTC and local time")
            << QList<QDateTime>{utc.addSecs(7200), QDateTime(day, QTime(8, 0), Qt::LocalTime), utc,
                                utc.addSecs(-7200)}
            << QList<double>{0, 4, 6, 9, 10};
    }

    void timeOrder()
    {
        QFETCH(QList<QDateTime>, closed);
        QFETCH(QList<double>, equity);
        QList<PositionHistoryEntry> list;
        for (int i = 0; i < closed.size(); ++i) {
            // The P&L is the trade's number, 1 to 4, so each step of the equity curve tells which
            // trade was taken next.
            PositionHistoryEntry entry = trade(i + 1, i);
            entry.closedAt = closed.at(i);
            list << entry;
        }
        QCOMPARE(Stats::from(list).equity, equity);
    }

    void holdLabel_data()
    {
        QTest::addColumn<QList<qint64>>("holds");
        QTest::addColumn<QString>("label");
        QTest::newRow("29 s") << QList<qint64>{29} << "0m";
        // The unit is chosen from the seconds before rounding: 3599 is still under an hour, so it
        // shows as 60m and not 1.0h. In the same way 86399 stays in hours as 24.0h.
        QTest::newRow("3599 s") << QList<qint64>{3599} << "60m";
        QTest::newRow("3600 s") << QList<qint64>{3600} << "1.0h";
        QTest::newRow("86399 s") << QList<qint64>{86399} << "24.0h";
        QTest::newRow("90000 s") << QList<qint64>{90000} << "1.0d";
        // The mean of 60 and 121 is 90.5, cut to 90 seconds, which is 1.5 minutes and rounds up to
        // 2m.
        QTest::newRow("mean, fraction dropped") << QList<qint64>{60, 121} << "2m";
        QTest::newRow("closed before opened") << QList<qint64>{-600} << "—";
        // Averaging both would give 600 seconds, or 10m. Leaving the negative hold out of the sum
        // and of the count gives 1800 seconds.
        QTest::newRow("before-open left out") << QList<qint64>{-600, 1800} << "30m";
    }

    void holdLabel()
    {
        QFETCH(QList<qint64>, holds);
        QList<PositionHistoryEntry> list;
        for (qint64 hold : holds)
            list << held(hold);
        QTEST(Stats::from(list).avgHoldLabel(), "label");
    }

    // Any letter case of long or buy is long; every other side text is short.
    void sides_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<bool>("isLong");
        QTest::newRow("BUY") << "BUY" << true;
        QTest::newRow("Long") << "Long" << true;
        QTest::newRow("sell") << "sell" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("hedge") << "hedge" << false;
    }

    void sides()
    {
        QFETCH(QString, side);
        QFETCH(bool, isLong);
        // Both trades carry the same side text, so one side gets everything: two trades, 6 - 2 =
        // 4, one win in two. The other side must stay at no trades.
        const Stats s =
            Stats::from({trade(6, 0, QStringLiteral("X"), side), trade(-2, 1, QStringLiteral("X"), side)});
        QCOMPARE(s.longCount, isLong ? 2 : 0);
        QCOMPARE(s.shortCount, isLong ? 0 : 2);
        QCOMPARE(isLong ? s.longPnl : s.shortPnl, 4.0);
        QCOMPARE(isLong ? s.longWinRate : s.shortWinRate, 0.5);
    }

    // Each trade lands on the weekday of its close (else its open) in the user's local time, Monday first.
    void weekdays()
    {
        // Hour 0 opens on a Monday at 09:00, so six days later is the Sunday. With the close
        // removed below, only the open can place this trade.
        PositionHistoryEntry sunday = trade(7, 6 * 24); // opened Sunday 09:00
        sunday.closedAt.reset();
        // Its P&L of 100 would stand out on whichever weekday it were counted by mistake.
        PositionHistoryEntry untimed = trade(100, 0);
        untimed.openedAt.reset();
        untimed.closedAt.reset();
        const Stats s = Stats::from({trade(5, 0), trade(-2, 2), trade(3, 24 * 2), sunday, untimed});
        // Monday takes 5 - 2 = 3, Wednesday 3 and Sunday 7.
        QCOMPARE(s.byWeekday, (std::array<double, 7>{3, 0, 3, 0, 0, 0, 7}));
    }

    // Sunday 23:30 UTC is Monday for a user an hour east of UTC, and a change of offset within a day is
    // followed.
    void weekdayZones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("closed");
        QTest::addColumn<int>("weekday");
        // POSIX zone texts count hours west of UTC as positive, so CET-1 is one hour east and EST5
        // five hours west. Weekday 0 is Monday and 6 is Sunday.
        QTest::newRow("UTC+1") << QByteArray("CET-1") << QDateTime(QDate(2024, 3, 10), QTime(23, 30), Qt::UTC)
                               << 0;
        QTest::newRow("UTC") << QByteArray("UTC") << QDateTime(QDate(2024, 3, 10), QTime(23, 30), Qt::UTC)
                             << 6;
        // 03:00 UTC on Monday is still 22:00 on Sunday five hours west.
        QTest::newRow("UTC-5 after midnight UTC")
            << QByteArray("EST5") << QDateTime(QDate(2024, 3, 11), QTime(3, 0), Qt::UTC) << 6;
        // Summer time begins at 01:00 UTC on this Sunday. At 22:30 UTC the offset is two hours,
        // giving 00:30 on Monday; the morning's offset of one hour would give 23:30 and the wrong
        // day.
        QTest::newRow("summer time starting that day")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
            << QDateTime(QDate(2024, 3, 31), QTime(22, 30), Qt::UTC) << 0;
        QTest::newRow("before the change that day")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
            << QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC) << 6;
    }

    void weekdayZones()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, closed);
        QFETCH(int, weekday);
        const QByteArray was = qgetenv("TZ");
        qputenv("TZ", zone);
        PositionHistoryEntry entry = trade(5, 0);
        // Without an open time, the close is the only time that can decide the weekday.
        entry.openedAt.reset();
        entry.closedAt = closed;
        const Stats s = Stats::from({entry, entry});
        // Put back before the check, since a failing QCOMPARE returns at once and would leave the
        // row's zone set for the tests that follow.
        qputenv("TZ", was);
        // Two trades of 5 with the same close must both land on the expected day.
        QCOMPARE(s.byWeekday.at(weekday), 10.0);
    }

    void topPairs()
    {
        const QList<PositionHistoryEntry> list{trade(50, 0, "A"), trade(-80, 1, "B"), trade(10, 2, "C"),
                                               trade(-5, 3, "D"), trade(1, 4, "E"),   trade(30, 5, "F")};
        const Stats s = Stats::from(list);
        QStringList order;
        for (const PairPnl &pair : s.topPairs)
            order << pair.symbol + QLatin1Char(':') + QString::number(pair.pnl);
        // Pairs rank by the size of their P&L whatever its sign, and only five are kept, so E with
        // 1 drops out. The maximum is a magnitude too: 80, from the loss of B.
        QCOMPARE(order, (QStringList{"B:-80", "A:50", "F:30", "C:10", "D:-5"}));
        QCOMPARE(s.topPairMax, 80.0);
    }

    // Tags count per trade in the card's order; a note of a trade not in the history counts for nothing.
    void byTag()
    {
        const QList<PositionHistoryEntry> list{trade(5, 0), trade(-3, 1), trade(2, 2)};
        // Notes are matched by trade id: T0 and T1 are in the list, T9 is not, and T2 has no note.
        const JournalService::Journal journal{{"T0", JournalEntry{"", {"fomo"}}},
                                              {"T1", JournalEntry{"late entry", {"fomo", "scalp"}}},
                                              {"T9", JournalEntry{"", {"scalp", "scalp", "plan"}}}};
        const QList<TagStat> tags = Stats::byTag(list, journal);
        // Only fomo and scalp remain. plan appears on T9 alone, and the two scalp entries there
        // add nothing to the count of 1 from T1.
        QCOMPARE(tags.size(), 2);
        QCOMPARE(tags.at(0).tag, QStringLiteral("fomo"));
        // fomo is on T0 and T1: one win of two, and 5 - 3 = 2.
        QCOMPARE(tags.at(0).count, 2);
        QCOMPARE(tags.at(0).wins, 1);
        QCOMPARE(tags.at(0).pnl, 2.0);
        QCOMPARE(tags.at(1).tag, QStringLiteral("scalp"));
        QCOMPARE(tags.at(1).count, 1);
    }

    // A trade whose P&L, fee or funding cannot be real counts in no figure (it would be a win that swamps
    // every ratio, and print hundreds of digits) and is named among the uncounted instead.
    void tradesThatCannotBeReal_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<double>("value");
        QTest::newRow("P&L of 1e300") << "pnl" << 1e300;
        QTest::newRow("P&L not a number") << "pnl" << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("fee of -1e300") << "fee" << -1e300;
        QTest::newRow("funding infinite") << "funding" << std::numeric_limits<double>::infinity();
    }

    void tradesThatCannotBeReal()
    {
        QFETCH(QString, member);
        QFETCH(double, value);
        // The conditional below yields the chosen member itself, not a copy, so the assignment
        // changes that one figure of the trade and leaves the other two as trade() made them.
        PositionHistoryEntry unreal = trade(7, 3, QStringLiteral("ETHUSDT"));
        (member == QLatin1String("pnl")   ? unreal.pnl
         : member == QLatin1String("fee") ? unreal.fee
                                          : unreal.funding) = value;
        TradeHistory history;
        history.history = {unreal, trade(-3, 1), trade(6, 0)};
        // T3 is the unreal trade. Its tag must be left out along with its figures, which is why
        // fomo counts 1 at the end and not 2.
        history.journal =
            JournalService::Journal{{"T3", JournalEntry{"", {"fomo"}}}, {"T1", JournalEntry{"", {"fomo"}}}};
        const ClosedTrades trades = ClosedTrades::from(history);
        QCOMPARE(trades.closed().size(), 3); // all of them exported as sent
        QCOMPARE(trades.uncounted.size(), 1);
        QCOMPARE(trades.uncounted.first().symbol, QStringLiteral("ETHUSDT"));
        QCOMPARE(trades.stats.wins, 1);
        QCOMPARE(trades.stats.losses, 1);
        // Only 6 and -3 are left: net 3, and both ratios are 6 / 3 = 2.
        QCOMPARE(trades.stats.netPnl, 3.0);
        QCOMPARE(trades.stats.profitFactor(), std::optional<double>(2.0));
        QCOMPARE(trades.stats.riskReward(), std::optional<double>(2.0));
        // In time order T0 brings the curve to 6 and T1 back to 3. The unreal trade gets no point,
        // so the length is 3: the start and two trades.
        QCOMPARE(trades.curve, (QList<CurvePoint>{{0, 0}, {1, 6}, {2, 3}}));
        QCOMPARE(trades.curveLength, 3);
        QCOMPARE(trades.tags.size(), 1);
        QCOMPARE(trades.tags.first().count, 1);
    }

    // Open positions anywhere in a history change none of the closed trades' figures, and the closed trades
    // stay the history the store holds, not a copy of it (a long one is tens of megabytes).
    void openPositionsLeftOut_data()
    {
        QTest::addColumn<QList<int>>("openAt"); // places in the history of eight
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("first") << QList<int>{0};
        QTest::newRow("among them") << QList<int>{2, 5};
        QTest::newRow("last two") << QList<int>{6, 7};
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    }

    void openPositionsLeftOut()
    {
        QFETCH(QList<int>, openAt);
        TradeHistory history;
        QList<PositionHistoryEntry> closed;
        // The place in this list is what openAt refers to. In the row "last two" the 1e300 trade
        // is itself open, so nothing is expected among the uncounted there.
        const QList<double> pnls{5, -3, 0, 12, -7, 2, 1e300, 9}; // 1e300: counted in no figure
        for (int i = 0; i < pnls.size(); ++i) {
            // Hours fall from 10 to 3, so the history is newest first and the ids run from T10 to
            // T3. Pairs and sides alternate at different rhythms, so a trade wrongly kept or
            // dropped shifts several figures.
            PositionHistoryEntry entry =
                trade(pnls.at(i), 10 - i, i % 3 ? QStringLiteral("ETHUSDT") : QStringLiteral("BTCUSDT"),
                      i % 2 ? QStringLiteral("short") : QStringLiteral("long"));
            if (openAt.contains(i)) {
                // An open position keeps its open time and its P&L, so counting it by mistake
                // would change the figures.
                entry.status = QStringLiteral("open");
                entry.closedAt.reset();
            } else {
                closed << entry;
            }
            history.history << entry;
        }
        const JournalService::Journal journal{{"T10", JournalEntry{"", {"plan"}}},
                                              {"T9", JournalEntry{"", {"plan", "fomo"}}},
                                              {"T7", JournalEntry{"", {"fomo"}}}};
        history.journal = journal;
        const ClosedTrades trades = ClosedTrades::from(history);
        // Equal data pointers show that both lists share one buffer, where equal contents would
        // also pass for a copy. constData() matters here, since a non-const data() would detach
        // the list and make the copy itself.
        QCOMPARE(trades.history.constData(), history.history.constData());
        QCOMPARE(trades.closedCount, closed.size());
        QCOMPARE(trades.closed(), closed);
        QList<PositionHistoryEntry> counted;
        QList<PositionHistoryEntry> uncounted;
        for (const PositionHistoryEntry &entry : std::as_const(closed))
            (entry.pnl == 1e300 ? uncounted : counted) << entry;
        QCOMPARE(trades.uncounted, uncounted);
        // The yardstick is the same calculation over a list filtered by hand, so this test covers
        // which trades are picked; the arithmetic is checked by the tests above. When all are open
        // it is compared with the figures of an empty list.
        const Stats expected = Stats::from(counted);
        const Stats &s = trades.stats;
        // The namespace is needed because the test slot of the same name hides the free function
        // inside this class.
        QCOMPARE(trades.curve, talvix::thinnedCurve(expected.equity));
        QCOMPARE(trades.curveLength, expected.equity.size());
        QCOMPARE(QList<int>({s.wins, s.losses, s.breakeven, s.streak, s.longCount, s.shortCount}),
                 QList<int>({expected.wins, expected.losses, expected.breakeven, expected.streak,
                             expected.longCount, expected.shortCount}));
        QCOMPARE(QList<double>({s.netPnl, s.grossProfit, s.grossLoss, s.maxDrawdown, s.currentDrawdown,
                                s.expectancy, s.longPnl, s.shortPnl, s.topPairMax}),
                 QList<double>({expected.netPnl, expected.grossProfit, expected.grossLoss,
                                expected.maxDrawdown, expected.currentDrawdown, expected.expectancy,
                                expected.longPnl, expected.shortPnl, expected.topPairMax}));
        QCOMPARE(s.best, expected.best);
        QCOMPARE(s.worst, expected.worst);
        QCOMPARE(s.avgHoldSeconds, expected.avgHoldSeconds);
        QCOMPARE(s.byWeekday, expected.byWeekday);
        // Checked ahead of the loop, which indexes both lists: a failing QCOMPARE returns, so at()
        // is not reached with a place the shorter list lacks. The tags below follow the same
        // order.
        QCOMPARE(s.topPairs.size(), expected.topPairs.size());
        for (qsizetype i = 0; i < s.topPairs.size(); ++i)
            QCOMPARE(s.topPairs.at(i).symbol, expected.topPairs.at(i).symbol);
        const QList<TagStat> tags = Stats::byTag(counted, journal);
        QCOMPARE(trades.tags.size(), tags.size());
        for (qsizetype i = 0; i < tags.size(); ++i)
            QCOMPARE(trades.tags.at(i).tag + QString::number(trades.tags.at(i).count),
                     tags.at(i).tag + QString::number(tags.at(i).count));
    }

    // A long curve is thinned for drawing to each run's lowest and highest point, in their order, with its
    // first and its last point, each point once; a short one is kept whole. (x: the point's place, y: value)
    void thinnedCurve_data()
    {
        QTest::addColumn<QList<double>>("curve");
        QTest::addColumn<QList<QPointF>>("drawn");
        QTest::newRow("none") << QList<double>{} << QList<QPointF>{};
        QTest::newRow("short, kept whole")
            << QList<double>{0, 5, -3, 2} << QList<QPointF>{{0, 0}, {1, 5}, {2, -3}, {3, 2}};
        // The nine points fall into the runs 0 to 3 and 4 to 8. The first gives 3 and -2, the
        // second 6 and -5, and the end points 0 and 8 are added as they are no run's extreme.
        QTest::newRow("each run's high and low, in their order")
            << QList<double>{0, 3, -2, 1, 4, 6, -5, 2, 1}
            << QList<QPointF>{{0, 0}, {1, 3}, {2, -2}, {5, 6}, {6, -5}, {8, 1}};
        // The runs are 0 to 2 and 3 to 5. The first point is already the high of its run and the
        // last the low of its own, so four points are drawn and not six.
        QTest::newRow("the first and the last point once, also when extremes")
            << QList<double>{9, 0, 1, 2, 3, -1} << QList<QPointF>{{0, 9}, {1, 0}, {4, 3}, {5, -1}};
    }

    void thinnedCurve()
    {
        QFETCH(QList<double>, curve);
        QList<QPointF> drawn;
        // The 2 is the number of runs the curve is split into, small enough to work the rows out
        // by hand.
        for (const CurvePoint &point : talvix::thinnedCurve(curve, 2))
            drawn << QPointF(point.index, point.value);
        QTEST(drawn, "drawn");
    }

    void account_data()
    {
        QTest::addColumn<double>("free");
        QTest::addColumn<double>("locked");
        QTest::addColumn<double>("usage");
        // An account holding nothing reads as 0 used, not as 0 / 0.
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0;
        QTest::newRow("40 free, 60 locked") << 40.0 << 60.0 << 0.6;
        // 20 locked of a total of 10 would be a usage of 2, so the result is capped at 1.
        QTest::newRow("held to 1") << -10.0 << 20.0 << 1.0;
    }

    void account()
    {
        QFETCH(double, free);
        QFETCH(double, locked);
        ExchangePosition longOne;
        longOne.side = QStringLiteral("buy");
        longOne.size = 2;
        longOne.markPrice = 100;
        ExchangePosition other = longOne;
        // Without a side text a position counts as short, as an unknown side does for closed
        // trades.
        other.side = QString();
        const AccountFigures figures = AccountFigures::from({longOne, other, other}, free, locked);
        QTEST(figures.marginUsage, "usage");
        // Exposure is size times mark price, 2 * 100 = 200 for each position, so the two without a
        // side make 400. It is a magnitude for shorts as well, and the same in every row whatever
        // the balances are.
        QCOMPARE(figures.longExposure, 200.0);
        QCOMPARE(figures.shortExposure, 400.0);
    }
};

} // namespace talvix

// Q_OBJECT in a .cpp file needs its generated moc code included at the end, once the class is
// fully declared.
TALVIX_TEST(talvix::StatisticsTest);
#include "trading-stats-records-test.moc"
