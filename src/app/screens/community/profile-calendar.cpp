/*
 * Builds a card with a heading and three sums over a list of daily results: net, profit and loss,
 * the last two with their day counts. One pass gathers the numbers and the widgets are then made
 * from them. The days are not kept, so changed days need a new card.
 */
#include "profile-calendar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "screens/community/trader-pieces.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/card.h"
#include "widgets/text-view.h"

namespace talvix {

// The card is returned without a parent, so the caller has to place it or delete it.
QWidget *makeProfileCalendar(const QList<PnlDay> &days)
{
    double net = 0;
    double profit = 0;
    double loss = 0;
    int profitDays = 0;
    int lossDays = 0;
    for (const PnlDay &day : days) {
        net += day.pnl;
        // A day of exactly 0 counts on neither side: 50, -20 and 0 give a net of 30, a profit of
        // 50 over 1 day and a loss of -20 over 1 day.
        if (day.pnl > 0) {
            profit += day.pnl;
            ++profitDays;
        } else if (day.pnl < 0) {
            loss += day.pnl;
            ++lossDays;
        }
    }
    auto *card = new Card;
    card->setObjectName(QStringLiteral("profileCalendar"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    QFont captionFont = TextView::font(11, QFont::Medium);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    auto *caption = new TextView(QStringLiteral("PROFIT & LOSS CALENDAR"), captionFont,
                                 [](const AppColors &c) { return c.text(0.45); });
    setAccessibleRole(caption, QAccessible::Heading);
    column->addWidget(caption);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(24);
    const auto figure = [&figures](const QString &label, double amount, const QColor &colour) {
        auto *pair = new QVBoxLayout;
        pair->setSpacing(2);
        pair->addWidget(
            new TextView(label, TextView::font(11), [](const AppColors &c) { return c.text(0.5); }));
        pair->addWidget(new TextView(signedDollars(amount), TextView::font(15, QFont::Bold),
                                     [colour](const AppColors &) { return colour; }));
        figures->addLayout(pair);
    };
    // A net of 0, as for an empty list, takes the gain colour.
    figure(QStringLiteral("NET P&L"), net, net >= 0 ? AppColors::gain() : AppColors::loss());
    figure(QStringLiteral("PROFIT · %1").arg(profitDays), profit, AppColors::gain());
    figure(QStringLiteral("LOSS · %1").arg(lossDays), loss, AppColors::loss());
    figures->addStretch(1);
    column->addLayout(figures);
    return card;
}

} // namespace talvix
