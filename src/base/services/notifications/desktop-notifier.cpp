#include "desktop-notifier.h"

#include <QDateTime>
#include <QPointer>

#include "core/app-scoped.h"
#include "core/detach.h"
#include "platform/desktop-notifications.h"
#include "platform/platform.h"
#include "services/account/auth.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/notifications/notification.service.h"
#include "state/settings.h"

#include <algorithm>

namespace talvix {

namespace {
const QString kAppName = QStringLiteral("Talvix");

bool isOlder(const AppNotification &a, const AppNotification &b)
{
    return a.createdMs() < b.createdMs();
}
} // namespace

DesktopNotifier &DesktopNotifier::instance()
{
    static AppScoped<DesktopNotifier> notifier([] { return new DesktopNotifier(std::chrono::seconds(20)); });
    return notifier.get();
}

DesktopNotifier::DesktopNotifier(std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent), _poller(interval, [this] { return poll(); })
{
    // Banners reach the desktop, not the window: the lock does not stop them.
    _poller.setRunsWhileLocked(true);
}

QCoro::Task<> DesktopNotifier::start()
{
    if (_started)
        co_return;
    _started = true;
    DesktopNotifications &banners = Platform::desktopNotifications();
    connect(&banners, &DesktopNotifications::clicked, this,
            [] { detach(MenuBarService::instance().showWindow()); });
    // Started outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    QCoro::Task<> setup = banners.setup(kAppName);
    co_await std::move(setup);
    const std::optional<qint64> seen = Settings::desktopNotifLastSeen.stored();
    // The first run on this machine: what is already in the feed is not news.
    remember(seen.value_or(QDateTime::currentMSecsSinceEpoch()));
    _poller.start();
    if (_poller.isRunning())
        _poller.pollNow();
}

QCoro::Task<> DesktopNotifier::banner(QString title, QString body)
{
    return Platform::desktopNotifications().show(title.isEmpty() ? kAppName : title, body);
}

QCoro::Task<> DesktopNotifier::poll()
{
    QPointer self(this);
    // A refresh that fails here, or a renewal refused, leaves the session to the calls the user makes.
    constexpr auto keep = NotificationService::OnRefusedRenewal::keepSession;
    const std::optional<QString> token = co_await AuthService::getValidToken(false);
    if (!self || !token || token->isEmpty())
        co_return;
    NotificationService service;
    const ApiResult<NotificationPage> page = co_await service.list(1, false, keep);
    if (!self || !page)
        co_return;
    emit polled();
    if (page->data.isEmpty())
        co_return;
    detach(NotificationService::refreshUnreadCount(keep));
    QList<AppNotification> fresh;
    for (const AppNotification &item : page->data) {
        if (item.createdMs() > _lastSeen)
            fresh << item;
    }
    std::stable_sort(fresh.begin(), fresh.end(), isOlder);
    try {
        for (const AppNotification &item : std::as_const(fresh)) {
            QCoro::Task<> shown = banner(item.title, item.body);
            co_await std::move(shown);
            if (!self)
                co_return;
        }
    } catch (const std::exception &) {
        // A banner the desktop did not show ends the poll silently: the next one tries again.
        co_return;
    }
    const auto newest = std::max_element(page->data.cbegin(), page->data.cend(), isOlder);
    if (newest->createdMs() > _lastSeen)
        remember(newest->createdMs());
}

void DesktopNotifier::remember(qint64 time)
{
    _lastSeen = time;
    Settings::desktopNotifLastSeen.set(time);
}

} // namespace talvix
