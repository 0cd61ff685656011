#pragma once

#include "screens/notifications/alert-prefs-builder.h"

namespace talvix {

// The page of the position alerts the service sends (to the bell, desktop banners and Telegram): opened,
// closed, and the P&L milestones with their step, through the alert preferences it shares with the trade
// settings.
class NotificationSettingsScreen : public AlertPrefsPage
{
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(QWidget *parent = nullptr);

    // The card for the preferences shown.
    static QWidget *card(const AlertPrefs &prefs, const AlertPrefsBuilder::Save &save);
    // One step of the milestone, down (-1) or up (+1): by 5 above 5 (up: from 5), else by 1, held
    // within 1..50.
    static double step(int direction, double percent);
};

} // namespace talvix
