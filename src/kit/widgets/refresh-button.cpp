/*
 * Draws a refresh icon and turns it for as long as an awaited action runs. A click starts the
 * tap() coroutine, which loops _spin, awaits the action and then lets the icon settle, while
 * paintEvent() takes its angle from _spin. _busy stays set until the settling is over, so a tap in
 * between returns at once.
 */
#include "refresh-button.h"

#include <QPainter>
#include <QPointer>

#include <QCoro/QCoroTimer>

#include "core/detach.h"
#include "widgets/app-colors.h"
#include "widgets/curves.h"
#include "widgets/icon.h"

#include <exception>

namespace talvix {

namespace {
constexpr std::chrono::milliseconds kTurn{700};
constexpr std::chrono::milliseconds kSettle{300};
} // namespace

RefreshButton::RefreshButton(Action action, qreal iconSize, QWidget *parent)
    : PaintedButton(parent), _action(std::move(action)), _iconSize(iconSize)
{
    setObjectName(QStringLiteral("refreshButton"));
    setAccessibleName(QStringLiteral("Refresh"));
    setFixedSize(qCeil(iconSize), qCeil(iconSize));
    setFocusRingRadius(height() / 2.0);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    _spin.setStartValue(0.0);
    _spin.setEndValue(1.0);
    connect(&_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] { detach(tap()); });
}

QCoro::Task<> RefreshButton::tap()
{
    if (_busy)
        co_return;
    // The coroutine can outlive the button, so after each co_await members are touched only if
    // this pointer is still set.
    QPointer self(this);
    _busy = true;
    _spin.stop();
    _spin.setStartValue(0.0);
    _spin.setEasingCurve(QEasingCurve::Linear);
    _spin.setDuration(int(kTurn.count()));
    _spin.setLoopCount(-1);
    _spin.start();

    // Run a copy: the button may be closed while the action runs, and what the action captured must live on.
    const Action action = _action;
    // Kept for later, because co_await is not allowed inside a catch handler and the icon has to
    // settle before the failure is passed on.
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Finish the turn under way, then rest at the start.
        const double at = _spin.currentValue().toDouble();
        _spin.stop();
        _spin.setLoopCount(1);
        // The end value stays 1, so a turn stopped at 0.25 covers the remaining 0.75 within
        // kSettle.
        _spin.setStartValue(at);
        _spin.setDuration(int(kSettle.count()));
        _spin.setEasingCurve(easeCurve());
        _spin.start();
        co_await QCoro::sleepFor(kSettle);
        if (self) {
            _spin.stop();
            _spin.setStartValue(0.0);
            _busy = false;
            update();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void RefreshButton::paintEvent(QPaintEvent *)
{
    // Once stopped, _spin may still hold a value from its last run, so an idle icon is drawn at 0
    // instead.
    const double turn = _spin.state() == QAbstractAnimation::Running ? _spin.currentValue().toDouble() : 0.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect().center() + QPointF(0.5, 0.5));
    p.rotate(-360.0 * turn);
    Icon::paint(p, QRectF(-_iconSize / 2, -_iconSize / 2, _iconSize, _iconSize), QStringLiteral("refresh"),
                AppColors::of(this).text(0.4));
}

} // namespace talvix
