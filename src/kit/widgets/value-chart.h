#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "core/value-history.h"

namespace talvix {

// A value history drawn by PortfolioLinePainter; pointing at it shows a guide, a dot and the value and time
// of the nearest point. Read by screen readers as a chart: its name, the first, last, lowest and highest
// values.
class ValueChart : public QWidget
{
    Q_OBJECT
public:
    // `name` is what screen readers call the chart.
    ValueChart(const QString &name, int height, QWidget *parent = nullptr);

    // `rangeKey` as PortfolioLinePainter takes it: "24h" labels times by the clock. Fewer than two points
    // draw nothing.
    void setPoints(QList<WalletChartPoint> points, const QString &rangeKey);
    const QList<WalletChartPoint> &points() const { return _points; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _name;
    QList<WalletChartPoint> _points;
    QString _rangeKey;
    int _hover = -1;
    QPixmap _drawn; // the line as painted last, for the look `_drawnLook`
    QString _drawnLook;
};

} // namespace talvix
