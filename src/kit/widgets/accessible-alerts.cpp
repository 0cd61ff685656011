#include "accessible-alerts.h"

#include <QAccessible>
#include <QWidget>

#include "core/app-scoped.h"
#include "widgets/accessible-role.h"
#include "widgets/navigator.h"

namespace talvix {

namespace {
const QString kNoticeName = QStringLiteral("accessibleNotice");
// Notices kept per window: a screen reader reads a notice's text some time after it was shown, so each
// announcement has one of its own for a while.
constexpr qsizetype kNoticesKept = 8;

// Shows a notification of `text` to screen readers, in `view`'s window and out of sight.
void notify(QWidget *view, const QString &text)
{
    if (!QAccessible::isActive())
        return;
    QWidget *window = view->window();
    QList<QWidget *> notices = window->findChildren<QWidget *>(kNoticeName, Qt::FindDirectChildrenOnly);
    while (notices.size() >= kNoticesKept)
        delete notices.takeFirst();
    auto *notice = new QWidget(window);
    notice->setObjectName(kNoticeName);
    notice->hide();
    setAccessibleRole(notice, QAccessible::Notification);
    notice->setAccessibleName(text);
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
} // namespace

AccessibleAlerts &AccessibleAlerts::instance()
{
    static AppScoped<AccessibleAlerts> alerts([] { return new AccessibleAlerts; });
    return alerts.get();
}

void AccessibleAlerts::announce(QWidget *view, const QString &text)
{
    view->setAccessibleName(text);
    view->setAccessibleDescription(text);
    if (Navigator::withholds(view))
        return;
    QAccessibleEvent event(view, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    notify(view, text);
    emit instance().announced(view, text);
}

void AccessibleAlerts::say(QWidget *view, const QString &text)
{
    if (Navigator::withholds(view))
        return;
    notify(view, text);
    emit instance().announced(view, text);
}

void AccessibleAlerts::forgetNotices(QWidget *window)
{
    qDeleteAll(window->findChildren<QWidget *>(kNoticeName, Qt::FindDirectChildrenOnly));
}

} // namespace talvix
