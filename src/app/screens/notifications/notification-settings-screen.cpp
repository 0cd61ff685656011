/*
 * Builds the card of position alert switches and turns each change into a complete new set of
 * preferences. The constructor hands card() to AlertPrefsPage as the function that makes its card.
 * A control changes one field in its own copy of the preferences and passes the result to the save
 * callback, so what is drawn stays as it was until card() runs again. The two step buttons get
 * their next value from step(), which also keeps it in range.
 */
#include "notification-settings-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>

#include "widgets/app-colors.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <cmath>

namespace talvix {

NotificationSettingsScreen::NotificationSettingsScreen(QWidget *parent)
    : AlertPrefsPage(QStringLiteral("Notifications"), &NotificationSettingsScreen::card, parent)
{
    setObjectName(QStringLiteral("notificationSettingsScreen"));
}

QWidget *NotificationSettingsScreen::card(const AlertPrefs &prefs, const AlertPrefsBuilder::Save &save)
{
    // The references serve only while the card is being built. The inner handler runs on later
    // clicks, so it holds copies of the preferences and of the callback.
    const auto toggle = [&prefs, &save](const QString &name, const QString &title, const QString &subtitle,
                                        bool AlertPrefs::*member) {
        QWidget *row = prefToggle(title, subtitle, prefs.*member, [prefs, save, member](bool on) {
            AlertPrefs next = prefs;
            next.*member = on;
            save(next);
        });
        row->setObjectName(name);
        return row;
    };
    QList<QWidget *> rows{
        toggle(QStringLiteral("positionOpenRow"), QStringLiteral("🟢 Position opened"),
               QStringLiteral("When a new position appears on any exchange"), &AlertPrefs::positionOpen),
        toggle(QStringLiteral("positionCloseRow"), QStringLiteral("⚪ Position closed"),
               QStringLiteral("With the final P&L when a position is gone"), &AlertPrefs::positionClose),
        toggle(QStringLiteral("pnlMovesRow"), QStringLiteral("📈 P&L milestones"),
               QStringLiteral("Each time unrealized P&L crosses a step, up or down"), &AlertPrefs::pnlMoves),
    };
    // Turning milestones off leaves pnlStepPct as it was, since a switch writes only its own
    // field; the row shows that step again once they are back on.
    if (prefs.pnlMoves) {
        const double step = prefs.pnlStepPct;
        // Rounding is for display only, while saveStep() counts from the exact value: 2.5 shows as
        // 3%, and a larger step saves 3.5, shown as 4%.
        const QString rounded = QString::number(std::round(step), 'f', 0); // halves away from zero
        const auto saveStep = [prefs, save](int direction) {
            AlertPrefs next = prefs;
            next.pnlStepPct = NotificationSettingsScreen::step(direction, prefs.pnlStepPct);
            save(next);
        };
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("pnlStepRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *caption =
            new TextView(QStringLiteral("Alert every ±") + rounded + QStringLiteral("% on margin"),
                         TextView::font(13), [](const AppColors &c) { return c.text(0.7); });
        caption->setObjectName(QStringLiteral("pnlStepCaption"));
        line->addWidget(caption, 1);
        QAbstractButton *minus = prefStepBtn(QStringLiteral("remove"), QStringLiteral("Smaller step"),
                                             [saveStep] { saveStep(-1); });
        minus->setObjectName(QStringLiteral("stepMinus"));
        line->addWidget(minus);
        auto *value = new TextView(rounded + QLatin1Char('%'), TextView::font(14, QFont::Bold),
                                   [](const AppColors &c) { return c.text(); });
        value->setObjectName(QStringLiteral("pnlStepValue"));
        value->setAlignment(Qt::AlignCenter);
        // A fixed width keeps the two buttons where they are when the text grows from 9% to 10%.
        value->setFixedWidth(52);
        value->setAccessibleDescription(QStringLiteral("P&L milestone step"));
        line->addWidget(value);
        QAbstractButton *plus =
            prefStepBtn(QStringLiteral("add"), QStringLiteral("Larger step"), [saveStep] { saveStep(1); });
        plus->setObjectName(QStringLiteral("stepPlus"));
        line->addWidget(plus);
        rows << row;
    }
    return prefCard(
        rows, QStringLiteral("notifications_none"),
        QStringLiteral("Server-side alerts that reach you even when the app is closed — in your bell, "
                       "and as native banners on desktop."),
        QStringLiteral("Position alerts"));
}

double NotificationSettingsScreen::step(int direction, double percent)
{
    // The boundary depends on the direction, so 5 goes up to 10 but down to 4. Above it both ways
    // move by 5: 7 goes up to 12, and 6 goes down to 1.
    const double step = (direction > 0 ? percent >= 5 : percent > 5) ? 5 : 1;
    // Clamping comes last, so a step past an end stops there: 48 up gives 53, held at 50, and 1
    // down gives 0, held at 1.
    return std::clamp(percent + direction * step, 1.0, 50.0);
}

} // namespace talvix
