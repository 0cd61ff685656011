#include "fade-slide-in.h"

#include <QEasingCurve>
#include <QPaintEngine>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include <utility>

namespace talvix {

FadeSlideEffect::FadeSlideEffect(QWidget *view) : QGraphicsEffect(view), _view(view)
{
    view->setGraphicsEffect(this);
}

void FadeSlideEffect::setState(qreal opacity, qreal shift)
{
    if (opacity == _opacity && shift == _shift)
        return;
    _opacity = opacity;
    _shift = shift;
    ++_framesSinceDrawn;
    if (opacity <= 0)
        _drawnPart = {}; // shown again from nothing: what it draws then may be all new (another tab)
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
    // Off screen, only what is painted now: a tall view in a scroll area was drawn whole, each frame. Drawn
    // anew only every few frames: the views that enter together, each painted each frame, kept the UI thread
    // busy for the whole entrance. The pixmap is kept: a new one of megabytes each frame costs more than the
    // drawing.
    const QRect part = partPainted(painter);
    if (part.isEmpty())
        return;
    const qreal ratio = painter->device()->devicePixelRatio();
    if (_framesSinceDrawn >= kFramesPerDrawing || !_drawnPart.contains(part) ||
        _drawn.devicePixelRatio() != ratio) {
        // What of a view taller than its scroll area is in view moves with it as the shift runs out: drawn
        // with room for all of that, the next frames find it drawn instead of drawing the view each frame.
        const int room = qCeil(qAbs(_shift));
        const QRect drawing = _view->rect() & part.adjusted(0, -room, 0, room);
        const QSize pixels = (QSizeF(drawing.size()) * ratio).toSize();
        if (_drawn.width() < pixels.width() || _drawn.height() < pixels.height() ||
            _drawn.devicePixelRatio() != ratio) {
            _drawn = QPixmap(pixels);
            _drawn.setDevicePixelRatio(ratio);
        }
        _drawn.fill(Qt::transparent);
        _view->render(&_drawn, {}, QRegion(drawing), QWidget::DrawChildren);
        _drawnPart = drawing;
        _framesSinceDrawn = 0;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * _opacity);
    painter->drawPixmap(
        QPointF(part.topLeft()) + QPointF(0, _shift), _drawn,
        QRectF(QPointF(part.topLeft() - _drawnPart.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    painter->restore();
}

void FadeSlideEffect::sourceChanged(ChangeFlags flags)
{
    // Resized, the view lays out anew: its last drawing is no longer what it shows.
    if (flags & (SourceBoundingRectChanged | SourceDetached))
        _drawnPart = {};
}

QRect FadeSlideEffect::partPainted(QPainter *painter) const
{
    const QRect whole = _view->rect();
    const QRegion clip = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    bool invertible = false;
    const QTransform toView = painter->deviceTransform().inverted(&invertible);
    if (clip.isEmpty() || !invertible)
        return whole;
    const QRectF painted = toView.mapRect(QRectF(clip.boundingRect()));
    return whole & painted.translated(0, -_shift).toAlignedRect();
}

FadeSlideIn::FadeSlideIn(QWidget *child, std::chrono::milliseconds delay, std::chrono::milliseconds duration,
                         qreal offset, QWidget *parent)
    : FadeSlideIn([child] { return child; }, delay, duration, offset, parent)
{
    makeChild();
}

FadeSlideIn::FadeSlideIn(std::function<QWidget *()> make, std::chrono::milliseconds delay,
                         std::chrono::milliseconds duration, qreal offset, QWidget *parent)
    : QWidget(parent), _make(std::move(make)), _delay(delay), _duration(duration), _offset(offset),
      _effect(new FadeSlideEffect(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    apply(0);

    _run.setStartValue(0.0);
    _run.setEndValue(1.0);
    _run.setDuration(int((delay + duration).count()));
    connect(&_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &linear) {
        const std::chrono::milliseconds elapsed(qRound64(linear.toDouble() * double(_run.duration())));
        if (elapsed >= _delay)
            makeChild();
        apply(progressAt(elapsed, _delay, _duration));
    });
    connect(&_run, &QVariantAnimation::finished, this, [this] {
        makeChild();
        apply(1);
        setGraphicsEffect(nullptr); // played once: no more off-screen drawing
        _effect = nullptr;
    });
}

void FadeSlideIn::makeChild()
{
    if (!_make)
        return;
    _child = std::exchange(_make, nullptr)();
    layout()->addWidget(_child);
    const bool keptHidden = _child->isHidden() && _child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (isVisible() && !keptHidden)
        _child->show(); // drawn in this frame, not after a later event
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
