/*
 * Builds the card that edits the automatic break-even: a toggle and, while it is on, preset chips,
 * a minus and a plus button and a sentence, which all work from the same trigger. Nothing is
 * edited in place: each control copies the preferences the card was built from, changes one field
 * and hands the copy to `save`. The texts are set once while building, so a new value shows on a
 * card built anew. bump works out the next trigger of a step, and fmt writes the percentages.
 */
#include "trade-settings-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/filter-chip.h"
#include "widgets/flow-layout.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
// The move a trigger waits for: "+0.5%", "+2%".
QString triggerText(double percent)
{
    return QLatin1Char('+') + TradeSettingsScreen::fmt(percent) + QLatin1Char('%');
}
} // namespace

const QList<double> TradeSettingsScreen::kPresets{0.5, 1, 2, 3, 5};

TradeSettingsScreen::TradeSettingsScreen(QWidget *parent)
    : AlertPrefsPage(QStringLiteral("Trade settings"), &TradeSettingsScreen::card, parent)
{
    setObjectName(QStringLiteral("tradeSettingsScreen"));
}

// Builds from its arguments alone, without a page, so the same preferences give the same card.
QWidget *TradeSettingsScreen::card(const AlertPrefs &prefs, const AlertPrefsBuilder::Save &save)
{
    QList<QWidget *> rows;
    QWidget *toggle =
        prefToggle(QStringLiteral("🛡️ Auto break-even"),
                   QStringLiteral("Move the stop-loss to entry once the trade is safely in profit"),
                   prefs.autoBreakeven, [prefs, save](bool on) {
                       // `save` takes the whole set of preferences, so the copy carries the others
                       // along unchanged.
                       AlertPrefs next = prefs;
                       next.autoBreakeven = on;
                       save(next);
                   });
    toggle->setObjectName(QStringLiteral("autoBreakevenRow"));
    rows << toggle;
    // With the rule off the trigger cannot be edited, so its block is left out. The value itself
    // stays in the preferences and shows again once the rule is on.
    if (prefs.autoBreakeven) {
        const double trigger = prefs.breakevenTriggerPct;
        const auto saveTrigger = [prefs, save](double value) {
            AlertPrefs next = prefs;
            next.breakevenTriggerPct = value;
            save(next);
        };
        auto *block = new QWidget;
        block->setObjectName(QStringLiteral("breakevenTrigger"));
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 4, 0, 0);
        column->setSpacing(12);
        column->addWidget(new TextView(QStringLiteral("Become risk-free when profit reaches"),
                                       TextView::font(13, QFont::DemiBold),
                                       [](const AppColors &c) { return c.text(0.8); }));
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(8, 8, chips);
        for (const double preset : kPresets) {
            auto *chip = new FilterChip(triggerText(preset));
            chip->setObjectName(QStringLiteral("preset-") + fmt(preset));
            chip->setCheckable(true);
            // A tolerance instead of equality, so that a trigger of 2.0000001 still checks the
            // "+2%" chip. One between the presets, such as 1.5, checks none.
            chip->setChecked(std::abs(trigger - preset) < 0.01);
            QObject::connect(chip, &QAbstractButton::clicked, chip,
                             [saveTrigger, preset] { saveTrigger(preset); });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
        auto *tune = new QHBoxLayout;
        tune->setSpacing(10);
        tune->addWidget(new TextView(QStringLiteral("Fine tune"), TextView::font(13),
                                     [](const AppColors &c) { return c.text(0.5); }));
        tune->addStretch(1);
        QAbstractButton *minus = prefStepBtn(QStringLiteral("remove"), QStringLiteral("Lower the trigger"),
                                             [saveTrigger, trigger] { saveTrigger(bump(-1, trigger)); });
        minus->setObjectName(QStringLiteral("triggerMinus"));
        tune->addWidget(minus);
        auto *value = new TextView(triggerText(trigger), TextView::font(15, QFont::Bold),
                                   [](const AppColors &) { return AppColors::accent(); });
        value->setObjectName(QStringLiteral("triggerValue"));
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumWidth(64);
        value->setAccessibleDescription(QStringLiteral("Break-even trigger"));
        tune->addWidget(value);
        QAbstractButton *plus = prefStepBtn(QStringLiteral("add"), QStringLiteral("Raise the trigger"),
                                            [saveTrigger, trigger] { saveTrigger(bump(1, trigger)); });
        plus->setObjectName(QStringLiteral("triggerPlus"));
        tune->addWidget(plus);
        column->addLayout(tune);
        auto *explanation = new TextView(
            QStringLiteral("When your position is ") + triggerText(trigger) +
                QStringLiteral(" in profit, Talvix moves your stop-loss to the entry price "
                               "— from then on the trade can't lose."),
            TextView::font(12), [](const AppColors &c) { return c.text(0.5); }, 4);
        explanation->setObjectName(QStringLiteral("triggerExplanation"));
        column->addWidget(explanation);
        rows << block;
    }
    return prefCard(
        rows, QStringLiteral("smart_toy"),
        QStringLiteral("Rules Talvix runs on your open positions server-side, even when the app is "
                       "closed. Bitunix futures."),
        QStringLiteral("Automation"));
}

double TradeSettingsScreen::bump(int direction, double trigger)
{
    // At exactly 1 the direction decides: up goes by 1 to 2, down by 0.5 to 0.5.
    const double step = (direction > 0 && trigger >= 1) || (direction < 0 && trigger > 1) ? 1 : 0.5;
    // A trigger between the steps is rounded first: 1.5 becomes 2, so up gives 3 and down gives 1,
    // while 0.7 becomes 0.5, so up gives 1.
    const double snapped = std::round(trigger / step) * step; // halves away from zero
    // Through one decimal of text, which drops the residue of the arithmetic.
    const double next = QString::number(snapped + direction * step, 'f', 1).toDouble();
    // From 0.5 down the result is 0, held at 0.1; from there up, 0.1 snaps to 0 and gives 0.5
    // again. At 50, up stays at 50.
    return std::clamp(next, 0.1, 50.0);
}

QString TradeSettingsScreen::fmt(double percent)
{
    // A whole number loses its decimal, so 3 reads "3"; 2.46 is rounded to "2.5". The chips'
    // object names use this text too, as in "preset-0.5".
    return QString::number(percent, 'f', percent == std::floor(percent) ? 0 : 1);
}

} // namespace talvix
