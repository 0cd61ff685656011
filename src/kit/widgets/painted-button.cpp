#include "painted-button.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/focus-ring.h"

namespace talvix {

PaintedButton::PaintedButton(QWidget *parent) : QAbstractButton(parent)
{
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            sayChosen();
    });
}

void PaintedButton::sayChosen()
{
    const QAccessibleInterface *read = QAccessible::queryAccessibleInterface(this);
    if (!_spaceFromUser && hasFocus() && read && read->role() == QAccessible::RadioButton)
        AccessibleAlerts::say(this, read->text(QAccessible::Name) + QStringLiteral(" selected"));
}

void PaintedButton::setFocusRingRadius(qreal radius)
{
    _ringRadius = radius;
    update();
}

bool PaintedButton::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    // After the button's own painting, still inside its paint event, so that no fill hides the ring.
    if (event->type() == QEvent::Paint && hasFocus() && !_clicked) {
        QPainter p(this);
        paintFocusRing(p, rect(), _ringRadius < 0 ? qMin(12.0, height() / 2.0) : _ringRadius,
                       AppColors::of(this));
    }
    return handled;
}

void PaintedButton::focusInEvent(QFocusEvent *event)
{
    _clicked = event->reason() == Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PaintedButton::keyPressEvent(QKeyEvent *event)
{
    // The space bar too acts as it goes down, not as it comes up as Qt's buttons do: a Wayland compositor may
    // grant a pop-up only for the latest key event, which by the key's release is no longer the press.
    const bool space = event->key() == Qt::Key_Space;
    const bool activates = space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!activates || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    if (event->isAutoRepeat())
        return;
    _spaceFromUser = space && event->spontaneous(); // a tool's press comes as a space bar of the app's own
    const QPointer self(this); // the click may rebuild what holds the button, and delete it
    click();
    if (self)
        _spaceFromUser = false;
}

void PaintedButton::stepChoice()
{
    if (group())
        QAbstractButton::nextCheckState();
    else
        setChecked(true);
}

bool PaintedButton::focusNextPrevChild(bool next)
{
    // Qt asks this when the focused button is turned off; the focus stays, as on a busy button.
    if (hasFocus() && !isEnabled() && !isHidden())
        return true;
    return QAbstractButton::focusNextPrevChild(next);
}

} // namespace talvix
