#include "accessible-alerts.h"

#include <QAccessible>
#include <QWidget>

namespace talvix {

AccessibleAlerts &AccessibleAlerts::instance()
{
    static AccessibleAlerts alerts;
    return alerts;
}

void AccessibleAlerts::announce(QWidget *view, const QString &text)
{
    view->setAccessibleName(text);
    view->setAccessibleDescription(text);
    QAccessibleEvent event(view, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    emit instance().announced(view, text);
}

} // namespace talvix
