/*
 * Brings the app up in one fixed sequence: fonts, theme and lock state first, then the window, and
 * the root view last. An awaited step has finished before the next one begins, while the currency,
 * menu-bar and notifier starts run detached, so later lines must not count on their being done.
 * After start-up, a close request goes to the listener, which hides the window through the
 * menu-bar service.
 */
#include "main.h"

#include <QPointer>

#include "core/detach.h"
#include "platform/platform.h"
#include "platform/window-manager.h"
#include "services/account/auth.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/notifications/desktop-notifier.h"
#include "services/shell/currency.h"
#include "services/shell/theme-controller.h"
#include "state/biometric-lock.h"
#include "trading-app.h"
#include "widgets/app-fonts.h"

namespace talvix {

namespace {
// Closing the window hides the app to the menu bar.
class HideToTrayListener : public QObject
{
public:
    explicit HideToTrayListener(WindowManager &windows) : QObject(&windows), _windows(windows)
    {
        connect(&windows, &WindowManager::closeRequested, this, [this] { detach(onWindowClose()); });
    }

    // The flag is asked anew at each close request, so once it is cleared this does nothing.
    QCoro::Task<> onWindowClose()
    {
        // Awaited into a local: GCC 12 miscompiles co_await inside a condition.
        const bool preventClose = co_await _windows.isPreventClose();
        if (preventClose)
            co_await MenuBarService::instance().hideWindow();
    }

private:
    WindowManager &_windows;
};

QCoro::Task<> showAndFocus(WindowManager &windows)
{
    const bool minimized = co_await windows.isMinimized();
    if (minimized)
        co_await windows.restore();
    co_await windows.show();
    co_await windows.focus();
}

} // namespace

QCoro::Task<> main()
{
    loadAppFonts();
    co_await ThemeController::load();
    detach(Currency::init());
    co_await BiometricLock::init();
    AuthService::setOnSessionExpired(handleSessionExpired);

    WindowManager &windows = Platform::windowManager();
    co_await windows.ensureInitialized();
    // Named, not braced inside co_await: GCC 12 destroys such a temporary twice.
    WindowOptions options{QSize(1400, 900), true, QSize(800, 600), QColor(0, 0, 0, 0),
                          QStringLiteral("Talvix")};
    co_await windows.waitUntilReadyToShow(std::move(options), [&windows] { return showAndFocus(windows); });
    co_await windows.setPreventClose(true);
    // The window manager becomes its parent and deletes it, so no pointer is kept here.
    new HideToTrayListener(windows);
    MenuBarService::instance().setQuitCheck(askBeforeQuitting);
    detach(MenuBarService::instance().start());
    detach(DesktopNotifier::instance().start());
    windows.setRootView(new TradingApp);
}

} // namespace talvix
