#pragma once

#include <QList>

#include <QCoro/QCoroTask>

#include "services/exchange/trading-models.h"
#include "widgets/search-picker-dialog.h"

#include <optional>

namespace talvix {

// The connection's markets under a search field; a tap on one closes the dialog with it.
class MarketPickerDialog : public SearchPickerDialog
{
    Q_OBJECT
public:
    explicit MarketPickerDialog(QList<Market> markets, QWidget *parent = nullptr);

    // Whether the market's symbol or base asset holds the query (trimmed, any case); an empty query keeps
    // every market.
    static bool matchesQuery(const Market &market, const QString &query);

protected:
    bool _matches(int index, const QString &query) const override;

private:
    QList<Market> _markets;
};

// Opens the market picker over `from`: the chosen market, none when it was dismissed.
QCoro::Task<std::optional<Market>> pickMarket(QWidget *from, QList<Market> markets);

} // namespace talvix
