#include "fade-slide-in.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVBoxLayout>

namespace talvix {

void FadeSlideEffect::setState(qreal opacity, qreal shift)
{
    if (opacity == _opacity && shift == _shift)
        return;
    _opacity = opacity;
    _shift = shift;
    updateBoundingRect();
    update();
}

QRectF FadeSlideEffect::boundingRectFor(const QRectF &rect) const
{
    return rect.united(rect.translated(0, _shift));
}

void FadeSlideEffect::draw(QPainter *painter)
{
    if (_opacity <= 0)
        return;
    if (_opacity >= 1 && _shift == 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->save();
    painter->setOpacity(painter->opacity() * _opacity);
    painter->drawPixmap(QPointF(offset) + QPointF(0, _shift), pixmap);
    painter->restore();
}

FadeSlideIn::FadeSlideIn(QWidget *child, std::chrono::milliseconds delay, std::chrono::milliseconds duration,
                         qreal offset, QWidget *parent)
    : QWidget(parent), _child(child), _delay(delay), _duration(duration), _offset(offset),
      _effect(new FadeSlideEffect(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    setGraphicsEffect(_effect);
    apply(0);

    _run.setStartValue(0.0);
    _run.setEndValue(1.0);
    _run.setDuration(int((delay + duration).count()));
    connect(&_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &linear) {
        apply(progressAt(std::chrono::milliseconds(qRound64(linear.toDouble() * double(_run.duration()))),
                         _delay, _duration));
    });
    connect(&_run, &QVariantAnimation::finished, this, [this] {
        apply(1);
        setGraphicsEffect(nullptr); // played once: no more off-screen drawing
        _effect = nullptr;
    });
}

qreal FadeSlideIn::progressAt(std::chrono::milliseconds elapsed, std::chrono::milliseconds delay,
                              std::chrono::milliseconds duration)
{
    const auto total = (delay + duration).count();
    if (total <= 0 || elapsed.count() >= total)
        return 1;
    const double begin = double(delay.count()) / double(total);
    const double linear = double(elapsed.count()) / double(total);
    if (linear <= begin)
        return 0;
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress((linear - begin) / (1 - begin));
}

void FadeSlideIn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _run.start();
}

void FadeSlideIn::apply(qreal progress)
{
    _progress = progress;
    if (_effect)
        _effect->setState(progress, (1 - progress) * _offset);
}

} // namespace talvix
