#include "chart-cover.h"

#include <QPainter>

#include "services/markets/chart.service.h"
#include "widgets/accessible-role.h"
#include "widgets/progress-ring.h"

namespace talvix {

ChartCover::ChartCover(int spinnerSize, QWidget *parent)
    : QWidget(parent), _spinner(new ProgressRing(spinnerSize, spinnerSize > 24 ? 3 : 2.5, this))
{
    _spinner->setObjectName(QStringLiteral("chartSpinner"));
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(QStringLiteral("Loading chart"));
}

void ChartCover::setDark(bool dark)
{
    _dark = dark;
    update();
}

void ChartCover::resizeEvent(QResizeEvent *)
{
    _spinner->move(rect().center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
}

void ChartCover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(ChartService::background(_dark)));
}

} // namespace talvix
