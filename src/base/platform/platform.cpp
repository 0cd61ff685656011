/*
 * Keeps one shared pointer per platform facility in a single registry and hands the facilities out
 * by reference. A register call moves its pointer into the matching slot; the getter of that slot
 * goes through `registered`, which throws while the slot is empty. A facility must therefore be
 * registered before its first use.
 */
#include "platform.h"

#include "core/app-scoped.h"
#include "platform/desktop-notifications.h"
#include "platform/image-chooser.h"
#include "platform/local-authenticator.h"
#include "platform/menu-bar-item.h"
#include "platform/preferences.h"
#include "platform/screen-info.h"
#include "platform/secure-store.h"
#include "platform/url-opener.h"
#include "platform/window-manager.h"

#include <stdexcept>

namespace talvix {

namespace {
// The slots start out null, which is how "not registered" is told. Each holds a share in its
// facility, so the host may let go of its own pointer after registering.
struct Registry
{
    std::shared_ptr<LocalAuthenticator> authenticator;
    std::shared_ptr<DesktopNotifications> notifications;
    std::shared_ptr<ScreenInfo> screens;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<MenuBarItem> menuBarItem;
    std::shared_ptr<WindowManager> windows;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<ImageChooser> imageChooser;
};

// The wrapper is a function-local static, built at the first call, so a registration does not
// depend on the order in which globals of different files are initialised.
Registry &registry()
{
    static AppScoped<Registry> r([] { return new Registry; });
    return r.get();
}

// `T` is deduced from the slot, and `name` serves only the message, as in "no platform facility
// registered: preferences". The reference carries no ownership: it holds good only while the slot
// or another owner keeps the facility.
template <typename T> T &registered(const std::shared_ptr<T> &facility, const char *name)
{
    if (!facility)
        throw std::logic_error(std::string("no platform facility registered: ") + name);
    return *facility;
}
} // namespace

// As in the other register calls, a second registration replaces the first and drops the
// registry's share in it, which destroys the old facility if nobody else holds it. Registering
// null empties the slot again.
void Platform::registerLocalAuthenticator(std::shared_ptr<LocalAuthenticator> authenticator)
{
    registry().authenticator = std::move(authenticator);
}
void Platform::registerDesktopNotifications(std::shared_ptr<DesktopNotifications> notifications)
{
    registry().notifications = std::move(notifications);
}
void Platform::registerScreenInfo(std::shared_ptr<ScreenInfo> screens)
{
    registry().screens = std::move(screens);
}
void Platform::registerPreferences(std::shared_ptr<Preferences> preferences)
{
    registry().preferences = std::move(preferences);
}
void Platform::registerSecureStore(std::shared_ptr<SecureStore> store)
{
    registry().secureStore = std::move(store);
}
void Platform::registerMenuBarItem(std::shared_ptr<MenuBarItem> item)
{
    registry().menuBarItem = std::move(item);
}
void Platform::registerWindowManager(std::shared_ptr<WindowManager> windows)
{
    registry().windows = std::move(windows);
}
void Platform::registerUrlOpener(std::shared_ptr<UrlOpener> opener)
{
    registry().urlOpener = std::move(opener);
}
void Platform::registerImageChooser(std::shared_ptr<ImageChooser> chooser)
{
    registry().imageChooser = std::move(chooser);
}

// The getters look the slot up at each call, so a facility registered later is seen by the next
// call, though not through a reference taken earlier.
LocalAuthenticator &Platform::localAuthenticator()
{
    return registered(registry().authenticator, "local authentication");
}
DesktopNotifications &Platform::desktopNotifications()
{
    return registered(registry().notifications, "desktop notifications");
}
ScreenInfo &Platform::screenInfo()
{
    return registered(registry().screens, "screen information");
}
Preferences &Platform::preferences()
{
    return registered(registry().preferences, "preferences");
}
SecureStore &Platform::secureStore()
{
    return registered(registry().secureStore, "secure store");
}
MenuBarItem &Platform::menuBarItem()
{
    return registered(registry().menuBarItem, "menu-bar item");
}
WindowManager &Platform::windowManager()
{
    return registered(registry().windows, "window management");
}
UrlOpener &Platform::urlOpener()
{
    return registered(registry().urlOpener, "opening URLs");
}
ImageChooser &Platform::imageChooser()
{
    return registered(registry().imageChooser, "image chooser");
}

} // namespace talvix
