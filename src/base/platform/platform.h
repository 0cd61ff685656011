/*
 * Gives the App one static access point to its platform facilities. The hosting program puts
 * implementations in as shared pointers, and App code takes them out as plain references to the
 * abstract types. As the members are all static, no Platform object has to be made or passed
 * around.
 */
#pragma once

#include <memory>

namespace talvix {

// Forward declarations are enough for the pointers and references below. Code that calls a
// facility must include that facility's own header as well.
class LocalAuthenticator;
class DesktopNotifications;
class Preferences;
class SecureStore;
class ScreenInfo;
class WindowManager;
class MenuBarItem;
class UrlOpener;
class ImageChooser;

// The platform facilities the App uses, registered once by the program that hosts it (fakes in tests).
class Platform
{
public:
    // Belongs in start-up, ahead of any code that asks for the facility.
    static void registerLocalAuthenticator(std::shared_ptr<LocalAuthenticator> authenticator);
    static void registerDesktopNotifications(std::shared_ptr<DesktopNotifications> notifications);
    static void registerScreenInfo(std::shared_ptr<ScreenInfo> screens);
    static void registerPreferences(std::shared_ptr<Preferences> preferences);
    static void registerSecureStore(std::shared_ptr<SecureStore> store);
    static void registerMenuBarItem(std::shared_ptr<MenuBarItem> item);
    static void registerWindowManager(std::shared_ptr<WindowManager> windows);
    static void registerUrlOpener(std::shared_ptr<UrlOpener> opener);
    static void registerImageChooser(std::shared_ptr<ImageChooser> chooser);

    // Each throws std::logic_error when nothing is registered.
    static LocalAuthenticator &localAuthenticator();
    static DesktopNotifications &desktopNotifications();
    static ScreenInfo &screenInfo();
    static Preferences &preferences();
    static SecureStore &secureStore();
    static MenuBarItem &menuBarItem();
    static WindowManager &windowManager();
    static UrlOpener &urlOpener();
    static ImageChooser &imageChooser();
};

} // namespace talvix
