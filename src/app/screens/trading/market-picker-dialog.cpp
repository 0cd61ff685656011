/*
 * Lets the user search a list of markets and gives the chosen one back to the coroutine that
 * asked. The list index ties it together: each row is made with its market's position, the filter
 * looks the market up by it, and pickMarket turns the dialog's answer back into a market with it.
 * The list therefore keeps its order for as long as the dialog lives.
 */
#include "market-picker-dialog.h"

#include <QPainter>

#include "core/number-text.h"
#include "widgets/app-colors.h"
#include "widgets/dialog-helpers.h"
#include "widgets/picker-row.h"
#include "widgets/table-delegate.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
QString priceText(const Market &market)
{
    return placesText(market.price, int(market.pricePrecision));
}

class MarketRow : public PickerRow
{
public:
    MarketRow(QWidget *dialog, int index, const Market &market)
        : PickerRow(dialog, index, 52), _market(market)
    {
        setObjectName(QStringLiteral("marketOption-") + market.symbol);
        // Reads as symbol, price and change, parted by commas, since the painted text is out of a
        // screen reader's reach.
        setAccessibleName(market.symbol + QStringLiteral(", ") + priceText(market) + QStringLiteral(", ") +
                          changeText(market.change24h));
    }

protected:
    void paintContent(QPainter &p, const QRectF &box, const AppColors &colors) override
    {
        const qreal half = box.width() / 2;
        const QRectF left(box.left(), box.top(), half, box.height());
        const QRectF right(box.left() + half, box.top(), half, box.height());
        TableDelegate::paintLines(p, left, _market.symbol, TextView::font(14, QFont::DemiBold), colors.text(),
                                  _market.baseAsset + QLatin1Char('/') + _market.quoteAsset,
                                  TextView::font(11), colors.text(0.45), Qt::AlignLeft);
        // A change of exactly 0 takes the gain colour.
        const QColor change = _market.change24h >= 0 ? AppColors::gain() : AppColors::loss();
        TableDelegate::paintLines(p, right, priceText(_market), TextView::font(13, QFont::DemiBold),
                                  colors.text(), changeText(_market.change24h),
                                  TextView::font(11, QFont::DemiBold), change, Qt::AlignRight);
    }

private:
    Market _market;
};
} // namespace

// The base class is initialised before _markets, so the size in the search hint is read before the
// list is moved away.
MarketPickerDialog::MarketPickerDialog(QList<Market> markets, QWidget *parent)
    : SearchPickerDialog(
          380, 480, QStringLiteral("Search ") + QString::number(markets.size()) + QStringLiteral(" markets…"),
          QStringLiteral("No matching markets"), QStringLiteral("marketSearch"),
          QStringLiteral("noMatchingMarkets"), parent),
      _markets(std::move(markets))
{
    setObjectName(QStringLiteral("marketPickerDialog"));
    // Rows are added in list order with i as their index, which _matches and pickMarket both rely
    // on.
    for (qsizetype i = 0; i < _markets.size(); ++i)
        addRow(new MarketRow(this, int(i), _markets.at(i)));
    // Runs after the rows exist; the empty query matches every market.
    _filter({});
}

bool MarketPickerDialog::matchesQuery(const Market &market, const QString &query)
{
    // " btc " becomes "BTC" and finds a symbol such as BTCUSDT. The quote asset is not searched on
    // its own, only as part of the symbol.
    const QString needle = query.trimmed().toUpper();
    return needle.isEmpty() || market.symbol.toUpper().contains(needle) ||
           market.baseAsset.toUpper().contains(needle);
}

bool MarketPickerDialog::_matches(int index, const QString &query) const
{
    return matchesQuery(_markets.at(index), query);
}

QCoro::Task<std::optional<Market>> pickMarket(QWidget *from, QList<Market> markets)
{
    // The dialog gets its own copy; this one stays in the coroutine to look the answer up in once
    // the dialog has closed.
    auto *dialog = new MarketPickerDialog(markets);
    const std::optional<QVariant> chosen = co_await openDialog(from, dialog);
    if (!chosen)
        co_return std::nullopt;
    // An index outside the list would give a default Market here, where at() would assert.
    co_return markets.value(chosen->toInt());
}

} // namespace talvix
