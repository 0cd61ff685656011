/*
 * Holds the texts and icons of the tabs in one constant table and finds a tab's entry by using its
 * enum value as the index.
 */
#pragma once

#include "widgets/app-root.h"

#include <array>

namespace talvix {

// What the dock and the command palette show of a tab.
struct TabInfo
{
    Tab tab;
    const char *label;
    const char *icon; // Material icon name
    const char *subtitle;
};

// Rows must stand in the order of the enum values: tabInfo() does not compare the tab field, so a
// misplaced row would give a tab another one's label.
constexpr std::array<TabInfo, kTabCount> kTabs{{
    {Tab::dashboard, "Dashboard", "bar_chart", "Overview & balances"},
    {Tab::wallets, "Wallets", "account_balance_wallet", "On-chain wallets & transfers"},
    {Tab::markets, "Markets", "show_chart", "Live prices & charts"},
    {Tab::leaderboard, "Leaderboard", "emoji_events", "Top traders by PnL"},
    {Tab::hub, "Hub", "lightbulb", "Post & upvote ideas"},
    {Tab::notifications, "Notifications", "notifications", "Your notification feed"},
    {Tab::settings, "Settings", "settings", "Profile, security & support"},
}};

constexpr int tabIndex(Tab tab)
{
    return static_cast<int>(tab);
}

constexpr const TabInfo &tabInfo(Tab tab)
{
    return kTabs[static_cast<size_t>(tab)];
}

} // namespace talvix
