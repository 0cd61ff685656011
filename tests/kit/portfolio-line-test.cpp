/*
 * Checks the static calculations behind the portfolio chart without drawing a widget. Scale, label
 * indices and label texts are table-driven: each _data method supplies rows of inputs and expected
 * results, and Qt runs the method of the same name once per row. Positions are checked directly
 * against a fixed scale and size.
 */
#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QTest>

#include "fixtures/test-run.h"
#include "services/wallets/wallet-models.h"
#include "widgets/portfolio-line-painter.h"

using namespace talvix;

// The portfolio line's maths: its value scale, which points are labelled, the label texts, the positions.
class PortfolioLineTest : public QObject
{
    Q_OBJECT

private slots:
    void painterScale_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("top");
        // A flat line has no span to pad, so a tenth of the value goes on each side: 500 gives 450
        // to 550.
        QTest::newRow("flat 500") << QList<double>{500, 500, 500} << 450.0 << 550.0;
        QTest::newRow("flat 0") << QList<double>{0, 0} << 0.0 << 1.0;
        // The margin is 12% of the span: 100 to 200 gives 12 each way, hence 88 and 212.
        QTest::newRow("100 to 200") << QList<double>{100, 200, 150} << 88.0 << 212.0;
        // The span of 95 gives a margin of 11.4; 5 - 11.4 is negative, so the bottom stops at 0.
        QTest::newRow("5 to 100, raised to 0") << QList<double>{5, 100} << 0.0 << 111.4;
    }

    void painterScale()
    {
        QFETCH(QList<double>, values);
        QList<WalletChartPoint> points;
        for (const double value : values)
            points << WalletChartPoint{QDateTime::currentDateTime(), value};
        const PortfolioLinePainter::Scale scale = PortfolioLinePainter::scaleOf(points);
        QFETCH(double, bottom);
        QFETCH(double, top);
        QVERIFY(qAbs(scale.bottom - bottom) < 1e-9);
        QVERIFY(qAbs(scale.top - top) < 1e-9);
    }

    void painterLabels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("indices");
        // Five labels are spread evenly over indices 0 to count - 1 and rounded, halves upwards:
        // 0, 0.25, 0.5, 0.75, 1 become 0, 0, 1, 1, 1.
        QTest::newRow("two points") << 2 << QList<int>{0, 0, 1, 1, 1};
        QTest::newRow("five points") << 5 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("a week by the hour") << 169 << QList<int>{0, 42, 84, 126, 168};
    }

    void painterLabels()
    {
        QFETCH(int, count);
        QTEST(PortfolioLinePainter::labelIndices(count), "indices");
    }

    void painterTimes_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("label");
        QTest::newRow("clock") << "24h"
                               << "09:05";
        QTest::newRow("date") << "1w"
                              << "Jan 5";
        QTest::newRow("date, all") << "all"
                                   << "Jan 5";
    }

    void painterTimes()
    {
        QFETCH(QString, range);
        const QDateTime fifthOfJanuary(QDate(2024, 1, 5), QTime(9, 5), Qt::LocalTime);
        QTEST(PortfolioLinePainter::fmtTime(fifthOfJanuary, range), "label");
    }

    // Where a point lies: the plot box runs from 52 to w - 8 across and from h - 26 up to 8.
    void painterPositions()
    {
        const PortfolioLinePainter::Scale scale{0, 100};
        const QSizeF size(560, 234);
        QCOMPARE(PortfolioLinePainter::position(0, 3, 0, scale, size), QPointF(52, 208));
        QCOMPARE(PortfolioLinePainter::position(2, 3, 100, scale, size), QPointF(552, 8));
        // Halfway on both axes: 52 + 500 / 2 = 302 and 208 - 200 / 2 = 108.
        QCOMPARE(PortfolioLinePainter::position(1, 3, 50, scale, size), QPointF(302, 108));
    }
};

TALVIX_TEST(PortfolioLineTest);
#include "portfolio-line-test.moc"
