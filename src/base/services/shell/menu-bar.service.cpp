/*
 * Sets up the menu-bar item and routes its clicks to the window. A click on the item itself or on
 * its "show" entry goes through showWindow(), which applies the biometric lock first. Showing,
 * hiding and quitting are requests sent over the app channel, and start() has to run before the
 * item reacts to clicks.
 */
#include "menu-bar.service.h"

#include <QImage>

#include "core/detach.h"
#include "core/method-channel.h"
#include "platform/menu-bar-item.h"
#include "platform/platform.h"
#include "services/shell/biometric-lock.h"

namespace talvix {

namespace {
const MethodChannel &appChannel()
{
    static const MethodChannel channel(QString::fromLatin1(MethodChannel::kApp));
    return channel;
}
} // namespace

MenuBarService &MenuBarService::instance()
{
    static MenuBarService service;
    return service;
}

QCoro::Task<> MenuBarService::start()
{
    // A second run would connect the signals again, and one click would then call its handler
    // twice.
    if (_started)
        co_return;
    _started = true;
    MenuBarItem &item = Platform::menuBarItem();
    item.setIcon(QImage(QStringLiteral(":/assets/tray/menubar.png")));
    item.setTitle(QStringLiteral("Talvix"));
    item.setMenu({{QStringLiteral("show"), QStringLiteral("Show Talvix")},
                  MenuItem::separator(),
                  {QStringLiteral("quit"), QStringLiteral("Quit Talvix")}});
    connect(&item, &MenuBarItem::itemClicked, this, &MenuBarService::_onMenuClick);
    connect(&item, &MenuBarItem::clicked, this, [this] { detach(showWindow()); });
}

void MenuBarService::_onMenuClick(const QString &key)
{
    // The keys are the ones given to setMenu() in start(); a key without a branch here does
    // nothing.
    if (key == QLatin1String("show"))
        detach(showWindow());
    else if (key == QLatin1String("quit"))
        detach(appChannel().invokeMethod(QStringLiteral("quit")));
}

QCoro::Task<> MenuBarService::showWindow()
{
    // Locks before the window is asked to show, so that its content does not appear ahead of the
    // lock.
    BiometricLock::lockIfEnabled();
    // Started outside the co_await: GCC 12 mishandles temporaries inside it.
    QCoro::Task<QVariant> call = appChannel().invokeMethod(QStringLiteral("show"));
    co_await std::move(call);
}

QCoro::Task<> MenuBarService::hideWindow()
{
    QCoro::Task<QVariant> call = appChannel().invokeMethod(QStringLiteral("hide"));
    co_await std::move(call);
}

} // namespace talvix
