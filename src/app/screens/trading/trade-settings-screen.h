#pragma once

#include "screens/notifications/alert-prefs-builder.h"

namespace talvix {

// The page of the server-side automation: automatic break-even on the open positions and its trigger. The
// service runs the rule, also while the app is closed; the page only edits the preference, through the
// alert preferences it shares with the notification settings.
class TradeSettingsScreen : public AlertPrefsPage
{
    Q_OBJECT
public:
    static const QList<double> kPresets;

    explicit TradeSettingsScreen(QWidget *parent = nullptr);

    // The card for the preferences shown.
    static QWidget *card(const AlertPrefs &prefs, const AlertPrefsBuilder::Save &save);
    // One step of the trigger, down (-1) or up (+1): by 1 from 1 up (down: above 1), else by 0.5, from the
    // trigger snapped to that step, held within 0.1..50.
    static double bump(int direction, double trigger);
    // "0.5", "1", "12", "1.0" for 1.005.
    static QString fmt(double percent);
};

} // namespace talvix
