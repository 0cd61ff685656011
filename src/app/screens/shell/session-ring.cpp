/*
 * Draws a countdown ring around a child widget from what AuthService reports of the session. A
 * timer calls _tick() once a second; it stores the new readings, renews the hover text and asks
 * for a repaint only when the picture would visibly change. paintEvent() keeps the painter it drew
 * with in _painted and _tick() compares against that one, so moves too small to show add up until
 * they do.
 */
#include "session-ring.h"

#include <QPainter>
#include <QPointer>

#include "core/detach.h"
#include "services/account/auth.service.h"
#include "widgets/app-colors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvix {

namespace {
// How often the ring reads the session.
constexpr std::chrono::seconds kTick{1};
} // namespace

void RingPainter::paint(QPainter &painter, const QRectF &square) const
{
    // Half the stroke lies outside the circle, so the radius gives that up to stay within the
    // square: a side of 41 and a stroke of 2.5 give 19.25, with the outer edge at 20.5.
    const qreal side = qMin(square.width(), square.height());
    const qreal radius = (side - strokeWidth) / 2;
    const QPointF centre = square.center();
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(trackColour, strokeWidth));
    painter.drawEllipse(circle);
    QPen arc(ringColour, strokeWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles anticlockwise from 3 o'clock in 1/16 degree: start at 12, run clockwise.
    const double sweep = std::clamp(progress, 0.0, 1.0) * 360.0;
    // A negative span runs clockwise: a progress of 0.25 is 90 degrees, so the span is -1440.
    painter.drawArc(circle, 90 * 16, -qRound(sweep * 16));
    painter.restore();
}

bool RingPainter::shouldRepaint(const RingPainter &old, qreal diameter) const
{
    if (ringColour != old.ringColour || trackColour != old.trackColour || strokeWidth != old.strokeWidth)
        return true;
    const double moved = std::abs(std::clamp(progress, 0.0, 1.0) - std::clamp(old.progress, 0.0, 1.0));
    // On a ring 41 pixels across the circumference is about 129, so half a pixel is a share of
    // about 0.004. At either end even a smaller move counts.
    return moved * std::numbers::pi * diameter >= 0.5 || (moved > 0 && (progress <= 0 || progress >= 1));
}

SessionRing::SessionRing(QWidget *child, qreal avatarSize, qreal strokeWidth, qreal gap, QWidget *parent)
    : QWidget(parent), _child(child), _avatarSize(avatarSize), _strokeWidth(strokeWidth), _gap(gap)
{
    setObjectName(QStringLiteral("sessionRing"));
    child->setParent(this);
    setScale(1);
    setToolTip(text());
    setAccessibleDescription(text());
    connect(&_timer, &QTimer::timeout, this, &SessionRing::_tick);
    _timer.start(kTick);
    detach(_start());
}

QCoro::Task<> SessionRing::_start()
{
    QPointer self(this);
    co_await AuthService::getToken(); // loads a remembered session when needed
    if (self)
        _tick();
}

void SessionRing::setScale(qreal scale)
{
    _scale = scale;
    // Rounded up so that the ring is not cut off: 30 + 2 * (3 + 2.5) is 41, and at scale 0.8 the
    // 32.8 becomes 33.
    const int side = qCeil((_avatarSize + 2 * (_gap + _strokeWidth)) * scale);
    setFixedSize(side, side);
    update();
}

void SessionRing::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const qreal avatar = _avatarSize * _scale;
    QRectF frame(0, 0, avatar, avatar);
    frame.moveCenter(QRectF(rect()).center());
    _child->setGeometry(frame.toRect());
}

QColor SessionRing::ringColour(double progress)
{
    // The limits belong to the lower band: exactly 0.5 is amber and exactly 0.2 is red.
    if (progress > 0.5)
        return AppColors::gain();
    if (progress > 0.2)
        return AppColors::warning();
    return AppColors::loss();
}

QString SessionRing::ringText(std::optional<std::chrono::seconds> remaining)
{
    using namespace std::chrono;
    if (!remaining)
        return QStringLiteral("Profile");
    const auto secs = remaining->count();
    // Whole units, rounded down: 59 seconds stay "59s", 3599 give "59m" and 3725 give "1h 2m".
    if (*remaining < minutes(1))
        return QStringLiteral("Session · %1s left").arg(secs);
    if (*remaining < minutes(60))
        return QStringLiteral("Session · %1m left").arg(secs / 60);
    return QStringLiteral("Session · %1h %2m left").arg(secs / 3600).arg(secs % 3600 / 60);
}

std::optional<RingPainter> SessionRing::painter() const
{
    if (!_progress)
        return std::nullopt;
    return RingPainter{*_progress, ringColour(*_progress), AppColors::of(this).text(0.08),
                       _strokeWidth * _scale};
}

void SessionRing::_tick()
{
    _progress = AuthService::sessionProgress();
    _remaining = AuthService::sessionRemaining();
    if (text() != toolTip()) {
        setToolTip(text());
        setAccessibleDescription(text()); // read out when the profile button is reached
    }
    const auto next = painter();
    // The ring appearing or vanishing needs a repaint by itself. Past that test both painters
    // exist or neither does, so _painted can be read whenever next is set.
    if (next.has_value() != _painted.has_value() ||
        (next && next->shouldRepaint(*_painted, width() * devicePixelRatioF())))
        update();
}

void SessionRing::paintEvent(QPaintEvent *)
{
    // Kept even when there is nothing to draw, so that the next tick knows no ring is on screen.
    _painted = painter();
    if (!_painted)
        return;
    QPainter p(this);
    _painted->paint(p, QRectF(rect()));
}

} // namespace talvix
