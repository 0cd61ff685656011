#include "painted-button.h"

#include <QButtonGroup>
#include <QKeyEvent>

namespace talvix {

PaintedButton::PaintedButton(QWidget *parent) : QAbstractButton(parent) {}

void PaintedButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        click();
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
