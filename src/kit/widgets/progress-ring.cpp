/*
 * Draws a turning arc whose phase comes from an endless animation. The animation runs only between
 * the show and hide events, so a hidden ring causes no repaints.
 */
#include "progress-ring.h"

#include <QPainter>

#include "widgets/app-colors.h"

#include <cmath>

namespace talvix {

ProgressRing::ProgressRing(int size, qreal stroke, QWidget *parent)
    : QWidget(parent), _colour(AppColors::accent()), _stroke(stroke)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spin.setStartValue(0.0);
    _spin.setEndValue(1.0);
    _spin.setDuration(1400);
    // A loop count of -1 repeats until stopped.
    _spin.setLoopCount(-1);
    connect(&_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressRing::setColor(const QColor &colour)
{
    _colour = colour;
    update();
}

void ProgressRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _spin.start();
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _spin.stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    const double t = _spin.currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(_colour, _stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The pen is centred on its path, so half a stroke of inset keeps it inside the widget.
    const qreal inset = _stroke / 2;
    // The arc grows and shrinks while the whole ring turns.
    const double sweep = 30 + 240 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // Two whole turns per loop end where they began, so the restart does not jump.
    const double start = -360.0 * 2 * t;
    // Qt counts arcs in sixteenths of a degree, and negative angles run clockwise.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), qRound(start * 16), qRound(-sweep * 16));
}

} // namespace talvix
