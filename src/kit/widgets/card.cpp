#include "card.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"

namespace talvix {

void paintCard(QWidget *card)
{
    const AppColors colors = AppColors::of(card);
    QPainter p(card);
    paintBorderedBox(p, card->rect(), colors.surface(), colors.text(0.06), 14);
}

void Card::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
