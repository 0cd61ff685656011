/*
 * Builds the trading column around one TradeDesk. The panel makes the desk first, as each card
 * takes a reference to it, and then connects it to the user: a question of the desk goes to a
 * confirmation dialog, and a report of it becomes a toast. The desk is the one piece of state the
 * cards are given to share.
 */
#include "trade-panel.h"

#include <QVBoxLayout>

#include "screens/trading/market-header.h"
#include "screens/trading/order-book-card.h"
#include "screens/trading/order-card.h"
#include "screens/trading/trade-orders.h"
#include "services/trading/trade-desk.h"
#include "widgets/app-toast.h"
#include "widgets/confirm-dialog.h"
#include "widgets/split-row.h"

namespace talvix {

namespace {
constexpr int kGap = 16;
constexpr int kCardsSideBySideFrom = 720;
} // namespace

TradePanel::TradePanel(ExchangeAccount &account, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tradePanel"));
    _desk = new TradeDesk(account, this);
    _desk->setAsker(this, [this](Submit::Question question) {
        return confirmAction(this, question.title, question.text, question.confirm);
    });
    // The panel is the connection's context, so the toasts stop with it. `failed` alone decides
    // between the error and the success toast.
    connect(_desk, &TradeDesk::reported, this, [](const QString &text, bool failed) {
        if (failed)
            AppToast::error(text);
        else
            AppToast::success(text);
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    column->addWidget(new MarketHeader(*_desk));
    auto *cards =
        new SplitRow(new OrderCard(*_desk, true), new OrderCard(*_desk, false), kCardsSideBySideFrom, kGap);
    cards->setAlignments(Qt::AlignTop, Qt::AlignTop);
    column->addWidget(cards);
    column->addWidget(new OrderBookCard(*_desk));
    column->addWidget(new OpenOrdersCard(*_desk));
    column->addWidget(new TradeHistoryCard(*_desk));
}

} // namespace talvix
