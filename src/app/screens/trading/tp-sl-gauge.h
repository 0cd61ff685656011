#pragma once

#include <QWidget>

namespace talvix {

// Where a position's price stands between its stop-loss (left end) and take-profit (right end), the entry in
// the middle, with the distance to each. Long and short positions read the same way round. Read-only.
class TpSlGauge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 72;
    static const QColor kMarker;

    TpSlGauge(double entry, double current, double tp, double sl, bool isLong, QWidget *parent = nullptr);

    // The same gauge for the position's figures now.
    void setLevels(double entry, double current, double tp, double sl, bool isLong);

    // The marker's place along the bar, 0 (stop-loss) to 1 (take-profit), each half on its own scale; a
    // target on the wrong side of the entry leaves the marker in the middle.
    static double fraction(double entry, double current, double tp, double sl, bool isLong);
    // "2.5%": the distance from current to the target as a share of current; "" when current is not above 0.
    static QString pctText(double current, double target);
    // The left edge of the current price's label, centred on the marker but kept on the bar.
    static qreal labelLeft(qreal markerX, qreal barWidth);

    QSize sizeHint() const override { return {320, 96}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _entry = 0;
    double _current = 0;
    double _tp = 0;
    double _sl = 0;
    bool _isLong = true;
};

} // namespace talvix
