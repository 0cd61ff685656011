#pragma once

class QWidget;

namespace talvix {

// The seven tabs of the signed-in user's home, in dock order; Ctrl-1 selects the first.
enum class Tab
{
    dashboard,
    wallets,
    markets,
    leaderboard,
    hub,
    notifications,
    settings,
};

constexpr int kTabCount = 7;

// What a screen asks of the app around it: the signed-in user's home and its tabs. The shell that hosts
// the tabs answers, so no screen includes it; it installs itself when the library loads.
class AppRoot
{
public:
    virtual ~AppRoot() = default;

    static const AppRoot &instance();
    static void install(const AppRoot &root);

    // The home a sign-in leads to, on its first tab.
    virtual QWidget *makeHome() const = 0;
    // Shows `tab` in the home that holds `view`; false when no home holds it.
    virtual bool selectTab(const QWidget *view, Tab tab) const = 0;
};

} // namespace talvix
