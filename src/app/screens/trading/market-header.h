#pragma once

#include <QCoro/QCoroTask>

#include "widgets/card.h"

class QBoxLayout;

namespace talvix {

class ChoiceChip;
class MarketButton;
class PriceTag;
class RetryNote;
class TradeDesk;

// The card over the trade panel: the market picker, the book's two prices and the order type, and why the
// markets did not come, with "Retry". One row from 520 px on, three lines below.
class MarketHeader : public Card
{
    Q_OBJECT
public:
    explicit MarketHeader(TradeDesk &desk, QWidget *parent = nullptr);

    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _arrange(bool row);
    QCoro::Task<> _pickMarket();

    TradeDesk &_desk;
    QBoxLayout *_layout;
    MarketButton *_picker;
    QWidget *_tags;
    PriceTag *_buy;
    PriceTag *_sell;
    QWidget *_chips;
    ChoiceChip *_limit;
    ChoiceChip *_market;
    RetryNote *_marketsNote;
    bool _row = true;
    bool _arranged = false;
};

} // namespace talvix
