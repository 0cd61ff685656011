/*
 * Checks the figures, achievements and money texts that TradeRecap derives from a trade history.
 * The data-driven slots run once for each row of the matching _data slot; a row holds a history
 * and the values expected of it. The histories come from two fixture helpers: results() turns bare
 * P&L numbers into trades, and trade() makes one trade whose fields a test may then change. Each
 * history goes through TradeRecap::from, and the recap it returns is all that is compared, so the
 * rows need no service and no order among themselves. The money texts are checked apart from any
 * history.
 */
#include <QTest>

#include "fixtures/test-run.h"
#include "services/community/trade-recap.h"
#include "trading/closed-trades.h"

namespace talvix {

// The recap of an account's closed trades: its figures, its achievements and its money texts.
class TradeRecapTest : public QObject
{
    Q_OBJECT

private slots:
    void recap_data()
    {
        QTest::addColumn<QList<double>>("pnls");
        QTest::addColumn<int>("longestWinStreak");
        QTest::addColumn<QString>("winRate");
        // A breakeven trade neither breaks a streak nor counts as decided: 1, 0, 1 is a streak of
        // 2, and 2 wins of 2 decided trades make 100%.
        QTest::newRow("win, 0, win") << QList<double>{1, 0, 1} << 2 << "100%";
        // 2 wins of 3 are 66.7%, rounded to the nearest whole percent.
        QTest::newRow("win, loss, win") << QList<double>{1, -1, 1} << 1 << "67%";
        // With no decided trade the rate is 0%, not a division by zero.
        QTest::newRow("none") << QList<double>{} << 0 << "0%";
        // The runs are 2 and then 3 long, so a later run has to replace a shorter one; 5 wins of 7
        // are 71.4%.
        QTest::newRow("runs") << QList<double>{1, 1, -1, 1, 1, 1, -1} << 3 << "71%";
    }

    void recap()
    {
        QFETCH(QList<double>, pnls);
        const TradeRecap r = TradeRecap::from(results(pnls));
        QTEST(r.longestWinStreak, "longestWinStreak");
        QTEST(r.winRateText(), "winRate");
        // The trade count takes in breakevens, which the win rate leaves out.
        QCOMPARE(r.trades, int(pnls.size()));
    }

    // Open positions are left out; ties go to the earlier trade in time, which the service sends later.
    void recapTies()
    {
        // The second argument falls from 4 to 0, so the list runs from newest to oldest. B and C
        // tie at 9 and C is the earlier. A and B have two trades each, and B holds the earliest
        // one.
        QList<PositionHistoryEntry> list{trade(5, 4, "A"), trade(9, 3, "B"), trade(9, 2, "C"),
                                         trade(-1, 1, "A"), trade(2, 0, "B")};
        // Counted by mistake, this entry would show in several figures: 6 trades, a best P&L of
        // 500 and a third trade that makes A the most traded.
        PositionHistoryEntry open = trade(500, 5, "A");
        open.status = QStringLiteral("open");
        list << open;
        // 2 at a price of 1000 is a notional of 2000. The other trades add nothing to the volume,
        // so the sum and the maximum are equal.
        list[0].size = 2;
        list[0].entryPrice = 1000;
        list[0].leverage = 12;
        // The opening is moved back and the close stays, which leaves the order of the trades as
        // it was.
        list[0].openedAt = list[0].closedAt->addDays(-3);
        const TradeRecap r = TradeRecap::from(list);
        QCOMPARE(r.trades, 5);
        QCOMPARE(r.bestPnl, 9.0);
        QCOMPARE(r.bestSymbol, QStringLiteral("C"));
        QCOMPARE(r.mostTradedSymbol, QStringLiteral("B"));
        QCOMPARE(r.mostTradedCount, 2);
        QCOMPARE(r.volume, 2000.0);
        QCOMPARE(r.maxNotional, 2000.0);
        QCOMPARE(r.maxLeverage, 12.0);
        QCOMPARE(r.longestHoldSeconds, qint64(3 * 86400));
        QCOMPARE(r.totalPnl, 24.0);
    }

    // The best trade is the one with the largest P&L, a loss too when every trade lost; without trades
    // there is none.
    void bestTrade_data()
    {
        QTest::addColumn<QList<PositionHistoryEntry>>("history");
        QTest::addColumn<double>("bestPnl");
        QTest::addColumn<QString>("bestSymbol");
        // The best of these is below zero, so a search that starts from 0 would find no trade at
        // all.
        QTest::newRow("all losses") << QList<PositionHistoryEntry>{trade(-120.5, 3, "BTCUSDT"),
                                                                   trade(-67.05, 2, "ETHUSDT"),
                                                                   trade(-300, 1, "SOLUSDT")}
                                    << -67.05 << "ETHUSDT";
        QTest::newRow("a breakeven among losses")
            << QList<PositionHistoryEntry>{trade(-5, 2, "BTCUSDT"), trade(0, 1, "ETHUSDT")} << 0.0
            << "ETHUSDT";
        QTest::newRow("a win among losses")
            << QList<PositionHistoryEntry>{trade(-5, 2, "BTCUSDT"), trade(12.5, 1, "ETHUSDT")} << 12.5
            << "ETHUSDT";
        // A best P&L of 0 is also what a breakeven gives; the symbol tells the two apart.
        QTest::newRow("no trades") << QList<PositionHistoryEntry>{} << 0.0 << "";
    }

    void bestTrade()
    {
        QFETCH(QList<PositionHistoryEntry>, history);
        const TradeRecap r = TradeRecap::from(history);
        QTEST(r.bestPnl, "bestPnl");
        QTEST(r.bestSymbol, "bestSymbol");
    }

    // Each achievement unlocks exactly at its threshold; the counting ones show progress while locked.
    void achievements_data()
    {
        QTest::addColumn<QList<PositionHistoryEntry>>("history");
        QTest::addColumn<QStringList>("unlocked");
        QTest::addColumn<QStringList>("progress");
        QTest::newRow("nothing") << QList<PositionHistoryEntry>{} << QStringList{}
                                 << QStringList{"0/10", "0/100", "0/5"};
        // 7 wins of 10 decided trades are exactly 70%, which unlocks "Sharpshooter", and the net
        // of 4 unlocks "In the Green".
        QList<double> seven(7, 1.0);
        seven << -1 << -1 << -1;
        QTest::newRow("7 of 10 decided")
            << results(seven) << QStringList{"First Trade",  "First Blood",  "Getting Serious", "On Fire",
                                             "Sharpshooter", "In the Green", "Risk Manager"}
            << QStringList{"10/100"};
        // 6 wins and 4 losses are 60%, too few for "Sharpshooter". The two breakevens still count
        // towards the 12 of 100 trades.
        QList<double> six(6, 1.0);
        six << -1 << -1 << -1 << -1 << 0 << 0;
        QTest::newRow("6 of 10 decided, 12 trades")
            << results(six) << QStringList{"First Trade", "First Blood",  "Getting Serious",
                                           "On Fire",     "In the Green", "Risk Manager"}
            << QStringList{"12/100"};
        // A net of 0 does not unlock "In the Green"; it takes more than 0.
        QTest::newRow("net exactly 0") << results({4, -4}) << QStringList{"First Trade", "First Blood"}
                                       << QStringList{"2/10", "2/100", "1/5"};
        // 4 at 2500 is a notional of 10000, and 604800 seconds are seven days. The P&L of 0 keeps
        // "First Blood" locked.
        PositionHistoryEntry big = trade(0, 0);
        big.leverage = 10;
        big.size = 4;
        big.entryPrice = 2500;
        big.closedAt = big.openedAt->addSecs(604800);
        QTest::newRow("exact thresholds")
            << QList<PositionHistoryEntry>{big}
            << QStringList{"First Trade", "Leverage Legend", "Diamond Hands", "Whale Trade"}
            << QStringList{"1/10", "1/100", "0/5"};
        // The row above holds its own copy, so the entry can be changed for the next one: 3.999 at
        // 2500 is 9997.5, and the hold is one second short.
        big.leverage = 9.99;
        big.size = 3.999;
        big.closedAt = big.openedAt->addSecs(604799);
        QTest::newRow("just below") << QList<PositionHistoryEntry>{big} << QStringList{"First Trade"}
                                    << QStringList{"1/10", "1/100", "0/5"};
    }

    void achievements()
    {
        QFETCH(QList<PositionHistoryEntry>, history);
        const TradeRecap recap = TradeRecap::from(history);
        const QList<Achievement> all = recap.achievements();
        QCOMPARE(all.size(), 11);
        // Both lists keep the order of achievements(), so the rows must name titles and progress
        // in that order.
        QStringList unlocked;
        QStringList progress;
        for (const Achievement &a : all) {
            if (a.unlocked)
                unlocked << a.title;
            if (a.progress) {
                QVERIFY(!a.unlocked);
                progress << *a.progress;
            }
        }
        QTEST(unlocked, "unlocked");
        QTEST(progress, "progress");
        QCOMPARE(recap.unlockedCount(), int(unlocked.size()));
        // The emoji is two code points, the shield and the variation selector that asks for its
        // coloured form; comparing both catches a lost selector.
        QCOMPARE(all.last().emoji, QStringLiteral("\U0001F6E1\uFE0F"));
    }

    void money_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "$0.00";
        QTest::newRow("-250") << -250.0 << "-$250.00";
        QTest::newRow("1234.5") << 1234.5 << "$1.2K";
        // The unit is chosen before the rounding: 999999 is below a million, so it stays in K, and
        // 999.999 rounds to 1000.0.
        QTest::newRow("999999") << 999999.0 << "$1000.0K";
        QTest::newRow("2.5M") << 2500000.0 << "$2.5M";
        QTest::newRow("-1.5B") << -1.5e9 << "-$1.5B";
        // 0.125 is exact in binary, a true tie; rounding half to even would give $0.12.
        QTest::newRow("half a cent up") << 0.125 << "$0.13";
        QTest::newRow("cannot be real") << -1e300 << "—";
    }

    void money()
    {
        QFETCH(double, amount);
        QTEST(TradeRecap::money(amount), "text");
    }
};

} // namespace talvix

TALVIX_TEST(talvix::TradeRecapTest);
#include "trade-recap-records-test.moc"
