/*
 * Builds the four table cards of an exchange account: holdings, transfers, open orders and
 * positions. Column lists say how a record is shown, sorted, searched, exported and painted, and a
 * shared base card adds the title row, the search field and the loading, error and empty states.
 * The account's `changed` signal runs a card's `_refresh`, which hands the records to the table
 * and then calls `_showRows` to choose what the body shows. A card makes its table first and calls
 * `_start` last in its constructor, because `_start` refreshes at once. Sorting, search text and
 * the charted symbol live in state passed in from outside, so they outlast a card.
 */
#include "exchange-tables.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/markets/inline-symbol-chart.h"
#include "services/exchange/exchange-account.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/cell-badges.h"
#include "widgets/export-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/refresh-button.h"
#include "widgets/remote-icon.h"
#include "widgets/table-delegate.h"
#include "widgets/table-search-field.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
constexpr int kChartHeight = 320;

// Used for what is shown only: sort keys and exported values take the raw text, so an unknown
// value is exported as empty and not as a dash.
QString dashIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Gives the export the full number, where the screen shows a formatted and possibly shortened
// text.
QJsonValue number(double value)
{
    return QJsonValue(value);
}

// A right-aligned number: regular in the dimmed text colour, or semi-bold in the full one.
template <typename Row> auto numberCell(std::function<QString(const Row &)> text, bool bold = false)
{
    // The text function is moved into the returned painter, which the column keeps after this call
    // ends. It runs again on each paint, so the text is made from the row as it is then.
    return [text = std::move(text), bold](QPainter &p, const QRectF &box, const Row &row,
                                          const CellContext &cell) {
        TableDelegate::paintLine(p, box, text(row),
                                 TextView::font(13, bold ? QFont::DemiBold : QFont::Normal),
                                 cell.colors.text(bold ? 1.0 : 0.75), Qt::AlignRight);
    };
}

// BUY/SELL or LONG/SHORT on a tint of its colour; gives the width it took.
qreal paintSideBadge(QPainter &p, const QRectF &box, const QString &word, bool up)
{
    // The caller chooses the colour through `up`, so the word itself is not examined. Callers
    // start the symbol 8 pixels after the returned width, which keeps it clear of a badge of
    // either length.
    return paintWordBadge(p, box, word, up ? AppColors::gain() : AppColors::loss(), 0.12, true);
}

QColor directionColour(const TransferEntry &transfer)
{
    // The match is exact and case-sensitive: a type other than "deposit", an empty one included,
    // takes the loss colour.
    return transfer.type == QLatin1String("deposit") ? AppColors::gain() : AppColors::loss();
}

// The asset's icon says what moved and the small dot says which way. Both use the direction's
// colour, so they agree with the coloured line of text beside them.
void paintTransferIcon(QPainter &p, const QRectF &circle, const TransferEntry &transfer,
                       const CellContext &cell)
{
    const QColor colour = directionColour(transfer);
    paintRemoteIcon(p, circle, transfer.iconUrl, IconShape::circle,
                    {firstLetter(transfer.asset), AppColors::withOpacity(colour, 0.14), colour, 12},
                    cell.view);
    // The direction dot at the lower right, ringed in the card's colour.
    const QRectF dot(circle.right() - 10, circle.bottom() - 10, 14, 14);
    // The painter is shared with the cells painted next, so pen, brush and render hint are
    // restored at the end. The dot sticks out 4 pixels past the circle: for a 28 pixel circle
    // starting at 0 it runs from 18 to 32 both across and down.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cell.colors.surface(), 2));
    p.setBrush(colour);
    p.drawEllipse(dot);
    // Inset by 2 on each side, the arrow gets 10 of the dot's 14 pixels and stays clear of the
    // ring.
    Icon::paint(p, dot.adjusted(2, 2, -2, -2),
                transfer.isDeposit() ? QStringLiteral("south_west") : QStringLiteral("north_east"),
                Qt::white);
    p.restore();
}

// Columns of the holdings table. "total" has no header, text or painter and serves the export
// alone. Prices and values are shown through `Currency`, while the export writes the USD numbers
// themselves, as its column titles say.
QList<TableColumn<ExchangeHolding>> holdingColumns()
{
    using Row = ExchangeHolding;
    return {
        {.id = QStringLiteral("asset"),
         .header = QStringLiteral("Asset"),
         .flex = 3,
         .text = [](const Row &h) { return h.asset; },
         .sortKey = [](const Row &h) { return QVariant(h.asset); },
         .search = [](const Row &h) { return h.asset; },
         .exportAs = ExportColumn{QStringLiteral("asset"), QStringLiteral("Asset"), QStringLiteral("text")},
         .paint =
             [](QPainter &p, const QRectF &box, const Row &h, const CellContext &cell) {
                 // The icon is 30 pixels wide and centred on the row; the name starts at 40, which
                 // leaves a gap of 10.
                 const QRectF icon(box.left(), box.center().y() - 15, 30, 30);
                 const QColor accent = AppColors::accent();
                 // An asset without a name gets "?", so `firstLetter` is not called on empty text.
                 paintRemoteIcon(p, icon, h.iconUrl, IconShape::circle,
                                 {h.asset.isEmpty() ? QStringLiteral("?") : firstLetter(h.asset),
                                  AppColors::withOpacity(accent, 0.15), accent, 12},
                                 cell.view);
                 TableDelegate::paintLine(p, box.adjusted(40, 0, 0, 0), h.asset,
                                          TextView::font(14, QFont::DemiBold), cell.colors.text(),
                                          Qt::AlignLeft);
             }},
        {.id = QStringLiteral("available"),
         .header = QStringLiteral("Available"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &h) { return heldAmountText(h.free); },
         .sortKey = [](const Row &h) { return QVariant(h.free); },
         .exportAs =
             ExportColumn{QStringLiteral("free"), QStringLiteral("Available"), QStringLiteral("number")},
         .exportValue = [](const Row &h) { return number(h.free); },
         .paint = numberCell<Row>([](const Row &h) { return heldAmountText(h.free); })},
        {.id = QStringLiteral("orders"),
         .header = QStringLiteral("In orders"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &h) { return heldAmountText(h.locked); },
         .sortKey = [](const Row &h) { return QVariant(h.locked); },
         .exportAs =
             ExportColumn{QStringLiteral("locked"), QStringLiteral("In orders"), QStringLiteral("number")},
         .exportValue = [](const Row &h) { return number(h.locked); },
         .paint = numberCell<Row>([](const Row &h) { return heldAmountText(h.locked); })},
        {.id = QStringLiteral("total"),
         .exportAs = ExportColumn{QStringLiteral("total"), QStringLiteral("Total"), QStringLiteral("number")},
         .exportValue = [](const Row &h) { return number(h.total); }},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text =
             [](const Row &h) { return h.priceUsd > 0 ? Currency::format(h.priceUsd) : QStringLiteral("—"); },
         .sortKey = [](const Row &h) { return QVariant(h.priceUsd); },
         .exportAs = ExportColumn{QStringLiteral("priceUsd"), QStringLiteral("Price (USD)"),
                                  QStringLiteral("currency")},
         .exportValue = [](const Row &h) { return number(h.priceUsd); },
         .paint = numberCell<Row>([](const Row &h) {
             // A price of zero or less means it is not known and reads as a dash. The sort key
             // stays the plain number, so such rows gather at the low end when sorted by price.
             // The value column follows the same rule.
             return h.priceUsd > 0 ? Currency::format(h.priceUsd) : QStringLiteral("—");
         })},
        {.id = QStringLiteral("value"),
         .header = QStringLiteral("Value"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text =
             [](const Row &h) { return h.valueUsd > 0 ? Currency::format(h.valueUsd) : QStringLiteral("—"); },
         .sortKey = [](const Row &h) { return QVariant(h.valueUsd); },
         .exportAs = ExportColumn{QStringLiteral("valueUsd"), QStringLiteral("Value (USD)"),
                                  QStringLiteral("currency")},
         .exportValue = [](const Row &h) { return number(h.valueUsd); },
         .paint = numberCell<Row>(
             [](const Row &h) { return h.valueUsd > 0 ? Currency::format(h.valueUsd) : QStringLiteral("—"); },
             true)},
    };
}

// What tells transfers apart across reloads: what moved where, and when (the hash may come later).
QString transferKey(const TransferEntry &t)
{
    // 17 significant digits are enough to write a double without loss, so two amounts that differ
    // at all give different keys. The null character between the parts keeps "ab" + "c" from
    // equalling "a" + "bc". A missing time adds an empty part. Transfers equal in all six parts
    // share one key.
    return QStringList{t.type,    t.asset,   QString::number(t.amount, 'g', 17),
                       t.network, t.address, t.time ? t.time->toString(Qt::ISODateWithMs) : QString()}
        .join(QChar(0));
}

// Listed in the sheet's column order; the shown columns keep the screen's order, so some values are exported
// by a column of their own.
QList<TableColumn<TransferEntry>> transferColumns()
{
    using Row = TransferEntry;
    // Shown in local time and to the minute, while the export keeps the time as received, with
    // milliseconds. The column's text and painter take this function by copy, because they outlive
    // the call that makes the list.
    const auto timeText = [](const Row &t) {
        return t.time ? t.time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                      : QStringLiteral("—");
    };
    // The amount is stored without regard to direction for the export; only the screen puts "+"
    // before a deposit and "-" before anything else.
    const auto amountText = [](const Row &t) {
        return (t.isDeposit() ? QStringLiteral("+") : QStringLiteral("-")) + heldAmountText(t.amount);
    };
    // An entry's id must be unique in the list, as a saved sort names its column by id; hence
    // "amount" is the shown column and "amountExport" the exported one. Moving an entry changes
    // the sheet, the screen or both. A transfer without a time sorts as 0, which puts it before
    // dated ones in ascending order.
    return {
        {.id = QStringLiteral("timeExport"),
         .exportAs = ExportColumn{QStringLiteral("time"), QStringLiteral("Time"), QStringLiteral("date")},
         .exportValue =
             [](const Row &t) {
                 // A missing time is exported as empty text, not as the 0 used for sorting, which
                 // would read as a date in 1970.
                 return QJsonValue(t.time ? t.time->toString(Qt::ISODateWithMs) : QString());
             }},
        {.id = QStringLiteral("type"),
         .search = [](const Row &t) { return t.type; },
         .exportAs = ExportColumn{QStringLiteral("type"), QStringLiteral("Type"), QStringLiteral("text")},
         .exportValue = [](const Row &t) { return QJsonValue(t.type.toUpper()); }},
        {.id = QStringLiteral("asset"),
         .header = QStringLiteral("Asset"),
         .flex = 3,
         .text =
             [](const Row &t) {
                 // The cell paints two lines, but its text form is a single string holding both,
                 // such as "BTC, Deposit".
                 return t.asset + QStringLiteral(", ") +
                        (t.type == QLatin1String("deposit") ? QStringLiteral("Deposit")
                                                            : QStringLiteral("Withdraw"));
             },
         .sortKey = [](const Row &t) { return QVariant(t.asset); },
         .search = [](const Row &t) { return t.asset; },
         .exportAs = ExportColumn{QStringLiteral("asset"), QStringLiteral("Asset"), QStringLiteral("text")},
         .exportValue = [](const Row &t) { return QJsonValue(t.asset); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &t, const CellContext &cell) {
                 // The icon takes 28 pixels and its direction dot reaches to 32, so text starting
                 // at 40 stays 8 pixels clear of the dot.
                 paintTransferIcon(p, QRectF(box.left(), box.center().y() - 14, 28, 28), t, cell);
                 TableDelegate::paintLines(p, box.adjusted(40, 0, 0, 0), t.asset,
                                           TextView::font(14, QFont::DemiBold), cell.colors.text(),
                                           t.type == QLatin1String("deposit") ? QStringLiteral("Deposit")
                                                                              : QStringLiteral("Withdraw"),
                                           TextView::font(11), directionColour(t), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("amountExport"),
         .exportAs =
             ExportColumn{QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("number")},
         .exportValue = [](const Row &t) { return number(t.amount); }},
        {.id = QStringLiteral("network"),
         .header = QStringLiteral("Network"),
         .flex = 2,
         .text = [](const Row &t) { return dashIfEmpty(t.network); },
         .sortKey = [](const Row &t) { return QVariant(t.network); },
         .search = [](const Row &t) { return t.network; },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &t, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, dashIfEmpty(t.network), TextView::font(13),
                                          cell.colors.text(0.55), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("amount"),
         .header = QStringLiteral("Amount"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = amountText,
         .sortKey = [](const Row &t) { return QVariant(t.amount); },
         .paint =
             [amountText](QPainter &p, const QRectF &box, const Row &t, const CellContext &) {
                 // Uses the same text function as the column's text, so the painted amount and its
                 // text form cannot drift apart.
                 TableDelegate::paintLine(p, box, amountText(t), TextView::font(13, QFont::DemiBold),
                                          directionColour(t), Qt::AlignRight);
             }},
        {.id = QStringLiteral("networkExport"),
         .exportAs =
             ExportColumn{QStringLiteral("network"), QStringLiteral("Network"), QStringLiteral("text")},
         .exportValue = [](const Row &t) { return QJsonValue(t.network); }},
        {.id = QStringLiteral("address"),
         .exportAs =
             ExportColumn{QStringLiteral("address"), QStringLiteral("Address"), QStringLiteral("text")},
         .exportValue = [](const Row &t) { return QJsonValue(t.address); }},
        {.id = QStringLiteral("txHash"),
         .exportAs =
             ExportColumn{QStringLiteral("txHash"), QStringLiteral("Tx Hash"), QStringLiteral("text")},
         .exportValue = [](const Row &t) { return QJsonValue(t.txHash); }},
        {.id = QStringLiteral("time"),
         .header = QStringLiteral("Time"),
         .flex = 3,
         .alignment = Qt::AlignRight,
         .text = timeText,
         .sortKey = [](const Row &t) { return QVariant(t.time ? double(t.time->toMSecsSinceEpoch()) : 0.0); },
         .paint =
             [timeText](QPainter &p, const QRectF &box, const Row &t, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, timeText(t), TextView::font(13), cell.colors.text(0.55),
                                          Qt::AlignRight);
             }},
        {.id = QStringLiteral("status"),
         .header = QStringLiteral("Status"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &t) { return dashIfEmpty(t.status.toUpper()); },
         .sortKey = [](const Row &t) { return QVariant(t.status); },
         .search = [](const Row &t) { return t.status; },
         .exportAs = ExportColumn{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("text")},
         .exportValue = [](const Row &t) { return QJsonValue(t.status); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &t, const CellContext &) {
                 // The colour is chosen from the status as received and only the label is put in
                 // capitals. The chip's ground is the same colour at 12 %, so text and ground
                 // change together.
                 const QColor colour = transferStatusColor(t.status);
                 paintEndChip(p, box, dashIfEmpty(t.status.toUpper()), TextView::font(10, QFont::Bold),
                              colour, AppColors::withOpacity(colour, 0.12));
             }},
    };
}

// Columns of the open orders table. The side is painted as a badge inside the pair column, and a
// separate column without header makes it searchable and exports it. The order id appears in the
// export alone.
QList<TableColumn<ExchangeOrder>> orderColumns()
{
    using Row = ExchangeOrder;
    // An order without a price of its own reads "Market". Its sort key and exported value stay the
    // number received, so a price of 0 comes first when sorting from the lowest.
    const auto priceText = [](const Row &o) {
        return o.price > 0 ? exchangePriceText(o.price) : QStringLiteral("Market");
    };
    // Kept in a variable and not returned at once, since the loop below still sets the first sort
    // direction on the finished list.
    QList<TableColumn<Row>> columns{
        {.id = QStringLiteral("pair"),
         .header = QStringLiteral("Pair"),
         .flex = 3,
         .text =
             [](const Row &o) {
                 // Side and symbol are joined, as in "BUY BTCUSDT", because the badge is only
                 // paint and would be missing from the cell's text.
                 return (o.isBuy() ? QStringLiteral("BUY ") : QStringLiteral("SELL ")) + o.symbol;
             },
         .sortKey = [](const Row &o) { return QVariant(o.symbol); },
         .search = [](const Row &o) { return o.symbol; },
         .exportAs = ExportColumn{QStringLiteral("symbol"), QStringLiteral("Pair"), QStringLiteral("text")},
         .exportValue = [](const Row &o) { return QJsonValue(o.symbol); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &o, const CellContext &cell) {
                 // The badge is painted first, as its width decides where the symbol starts.
                 const qreal badge = paintSideBadge(
                     p, box, o.isBuy() ? QStringLiteral("BUY") : QStringLiteral("SELL"), o.isBuy());
                 TableDelegate::paintLine(p, box.adjusted(badge + 8, 0, 0, 0), o.symbol,
                                          TextView::font(14, QFont::DemiBold), cell.colors.text(),
                                          Qt::AlignLeft);
             }},
        {.id = QStringLiteral("side"),
         .search = [](const Row &o) { return o.side; },
         .exportAs = ExportColumn{QStringLiteral("side"), QStringLiteral("Side"), QStringLiteral("text")},
         .exportValue = [](const Row &o) { return QJsonValue(o.side.toUpper()); }},
        {.id = QStringLiteral("type"),
         .header = QStringLiteral("Type"),
         .flex = 2,
         .text = [](const Row &o) { return dashIfEmpty(o.type); },
         .sortKey = [](const Row &o) { return QVariant(o.type); },
         .search = [](const Row &o) { return o.type; },
         .exportAs = ExportColumn{QStringLiteral("type"), QStringLiteral("Type"), QStringLiteral("text")},
         .exportValue = [](const Row &o) { return QJsonValue(o.type.toUpper()); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &o, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, dashIfEmpty(o.type), TextView::font(13),
                                          cell.colors.text(0.55), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = priceText,
         .sortKey = [](const Row &o) { return QVariant(o.price); },
         .exportAs = ExportColumn{QStringLiteral("price"), QStringLiteral("Price"), QStringLiteral("number")},
         .exportValue = [](const Row &o) { return number(o.price); },
         .paint = numberCell<Row>(priceText)},
        {.id = QStringLiteral("amount"),
         .header = QStringLiteral("Amount"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &o) { return heldAmountText(o.qty); },
         .sortKey = [](const Row &o) { return QVariant(o.qty); },
         .exportAs = ExportColumn{QStringLiteral("qty"), QStringLiteral("Amount"), QStringLiteral("number")},
         .exportValue = [](const Row &o) { return number(o.qty); },
         .paint = numberCell<Row>([](const Row &o) { return heldAmountText(o.qty); })},
        {.id = QStringLiteral("status"),
         .header = QStringLiteral("Status"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &o) { return dashIfEmpty(o.status); },
         .sortKey = [](const Row &o) { return QVariant(o.status); },
         .search = [](const Row &o) { return o.status; },
         .exportAs = ExportColumn{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("text")},
         .exportValue = [](const Row &o) { return QJsonValue(o.status); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &o, const CellContext &cell) {
                 // Order statuses keep a neutral chip in the text colour, unlike transfer
                 // statuses, which are coloured by outcome.
                 paintEndChip(p, box, dashIfEmpty(o.status), TextView::font(11, QFont::Medium),
                              cell.colors.text(0.7), cell.colors.text(0.06));
             }},
        {.id = QStringLiteral("orderId"),
         .exportAs =
             ExportColumn{QStringLiteral("orderId"), QStringLiteral("Order ID"), QStringLiteral("text")},
         .exportValue = [](const Row &o) { return QJsonValue(o.orderId); }},
    };
    // Open orders read best oldest first: every column starts from the lowest.
    for (TableColumn<Row> &column : columns)
        column.firstOrder = Qt::AscendingOrder;
    return columns;
}

// These columns have no sort keys, search texts or export columns, which matches the positions
// card: it passes no table state and no export name. Adding one of these here also needs the
// matching change in that card.
QList<TableColumn<ExchangePosition>> positionColumns()
{
    using Row = ExchangePosition;
    // Written without decimals: 20.0 gives "20x". A leverage of zero or less gives empty text, and
    // the callers then leave it out.
    const auto leverageText = [](const Row &p) {
        return p.leverage > 0 ? QString::number(p.leverage, 'f', 0) + QLatin1Char('x') : QString();
    };
    return {
        {.id = QStringLiteral("pair"),
         .header = QStringLiteral("Pair"),
         .flex = 3,
         .text =
             [leverageText](const Row &p) {
                 const QString side = p.isLong() ? QStringLiteral("LONG ") : QStringLiteral("SHORT ");
                 const QString leverage = leverageText(p);
                 // The comma comes only with a leverage: "LONG BTCUSDT, 20x", or just "LONG
                 // BTCUSDT" when there is none.
                 return side + p.symbol + (leverage.isEmpty() ? QString() : QStringLiteral(", ") + leverage);
             },
         .paint =
             [leverageText](QPainter &painter, const QRectF &box, const Row &p, const CellContext &cell) {
                 // The word and the colour both come from `isLong()`, so they cannot disagree.
                 const qreal badge = paintSideBadge(
                     painter, box, p.isLong() ? QStringLiteral("LONG") : QStringLiteral("SHORT"), p.isLong());
                 TableDelegate::paintLines(painter, box.adjusted(badge + 8, 0, 0, 0), p.symbol,
                                           TextView::font(14, QFont::DemiBold), cell.colors.text(),
                                           leverageText(p), TextView::font(11), cell.colors.text(0.45),
                                           Qt::AlignLeft);
             }},
        {.id = QStringLiteral("size"),
         .header = QStringLiteral("Size"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &p) { return heldAmountText(p.size); },
         .paint = numberCell<Row>([](const Row &p) { return heldAmountText(p.size); })},
        {.id = QStringLiteral("entry"),
         .header = QStringLiteral("Entry"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &p) { return exchangePriceText(p.entryPrice); },
         .paint = numberCell<Row>([](const Row &p) { return exchangePriceText(p.entryPrice); })},
        {.id = QStringLiteral("mark"),
         .header = QStringLiteral("Mark"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &p) { return exchangePriceText(p.markPrice); },
         .paint = numberCell<Row>([](const Row &p) { return exchangePriceText(p.markPrice); })},
        {.id = QStringLiteral("pnl"),
         .header = QStringLiteral("PnL"),
         .flex = 3,
         .alignment = Qt::AlignRight,
         .text =
             [](const Row &p) {
                 // The money amount and the percentage stand on two painted lines, so the text
                 // form joins them with a comma. The percentage is the one from `returnOnMargin`,
                 // not a plain price change.
                 return Currency::formatSigned(p.unrealizedPnl) + QStringLiteral(", ") +
                        changeText(returnOnMargin(p));
             },
         .paint =
             [](QPainter &painter, const QRectF &box, const Row &p, const CellContext &) {
                 // A result of exactly zero counts as a gain. One colour serves both lines, since
                 // the percentage takes its sign from the same P&L.
                 const QColor colour = p.unrealizedPnl >= 0 ? AppColors::gain() : AppColors::loss();
                 TableDelegate::paintLines(painter, box, Currency::formatSigned(p.unrealizedPnl),
                                           TextView::font(13, QFont::DemiBold), colour,
                                           changeText(returnOnMargin(p)), TextView::font(11), colour,
                                           Qt::AlignRight);
             }},
    };
}

} // namespace

// The fixed height of 30 is what `paintEvent` divides up: labels in the top 16 pixels and a 6
// pixel bar starting at 22. Changing it moves the bar, which is measured from the bottom.
ExposureBar::ExposureBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("exposureBar"));
    setAccessibleRole(this, QAccessible::StaticText);
    setFixedHeight(30);
}

// Works out the share once and keeps it for painting, so labels, bar and accessible name speak of
// the same figure. The share is stored first because the name is built from it: 0.75 gives "Long
// 75%, Short 25%".
void ExposureBar::setPositions(const QList<ExchangePosition> &positions)
{
    _share = longShareOf(positions);
    setAccessibleName(
        QStringLiteral("Long %1%, Short %2%").arg(qRound(_share * 100)).arg(qRound((1 - _share) * 100)));
    update();
}

// The long part of the total exposure, from 0 to 1 for positive sizes and prices, weighted by
// money and not by the number of positions.
double ExposureBar::longShareOf(const QList<ExchangePosition> &positions)
{
    double longs = 0;
    double shorts = 0;
    for (const ExchangePosition &p : positions) {
        // The mark price gives the present worth; when it is missing or zero the entry price
        // stands in, so the position still counts.
        const double notional = p.size * (p.markPrice > 0 ? p.markPrice : p.entryPrice);
        // Compared in lower case, with "buy" taken as long. Whatever is neither "long" nor "buy"
        // is added to the shorts.
        const QString side = p.side.toLower();
        if (side == QLatin1String("long") || side == QLatin1String("buy"))
            longs += notional;
        else
            shorts += notional;
    }
    // With 300 long and 100 short this gives 300 / 400 = 0.75. Without any exposure there is
    // nothing to divide by, so the bar stands at an even half.
    return longs + shorts > 0 ? longs / (longs + shorts) : 0.5;
}

std::pair<int, int> ExposureBar::weights(double longShare)
{
    // Shares become whole thousandths, at least 1, so a side with nothing in it still shows as a
    // sliver. A share of 0.75 gives 750 and 250; a share of 1 gives 1000 and 1, which is why users
    // of the pair divide by its sum and not by 1000.
    const auto weight = [](double share) { return std::clamp(int(std::lround(share * 1000)), 1, 1000); };
    return {weight(longShare), weight(1 - longShare)};
}

void ExposureBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = TextView::font(11, QFont::DemiBold);
    const QRectF labels(0, 0, width(), 16);
    TableDelegate::paintLine(p, labels, QStringLiteral("Long %1%").arg(qRound(_share * 100)), font,
                             AppColors::gain(), Qt::AlignLeft);
    TableDelegate::paintLine(p, labels, QStringLiteral("Short %1%").arg(qRound((1 - _share) * 100)), font,
                             AppColors::loss(), Qt::AlignRight);
    const auto [longWeight, shortWeight] = weights(_share);
    const QRectF bar(0, height() - 8, width(), 6);
    // At a width of 400, weights of 750 and 250 put the split at 400 * 750 / 1000 = 300.
    const qreal split = bar.width() * longWeight / (longWeight + shortWeight);
    QPainterPath clip;
    clip.addRoundedRect(bar, 3, 3);
    // Clipping to the rounded bar rounds its outer ends while the two colours still meet in a
    // straight edge. The labels are drawn before this, as the clip would cut them away.
    p.setClipPath(clip);
    p.fillRect(QRectF(bar.left(), bar.top(), split, bar.height()), AppColors::gain());
    // The short part takes the remaining width instead of its own computed one, so rounding cannot
    // leave a gap between the two.
    p.fillRect(QRectF(bar.left() + split, bar.top(), bar.width() - split, bar.height()), AppColors::loss());
}

// Groups the words an exchange may use into three colours, whatever their case, with both
// spellings of "canceled". An unlisted word, or an empty status, takes the accent colour, so a new
// status appears as neither success nor failure.
QColor transferStatusColor(const QString &status)
{
    const QString word = status.toLower();
    if (word == QLatin1String("confirmed") || word == QLatin1String("done") ||
        word == QLatin1String("success"))
        return AppColors::gain();
    if (word == QLatin1String("canceled") || word == QLatin1String("cancelled") ||
        word == QLatin1String("failed") || word == QLatin1String("rejected"))
        return AppColors::loss();
    return AppColors::accent();
}

// P&L as a percentage of the margin put up, which is the entry value divided by the leverage. Size
// 2 at an entry of 100 is 200; with a P&L of 10 and a leverage of 5 the result is 10 / 200 * 100 *
// 5 = 25.
double returnOnMargin(const ExchangePosition &position)
{
    const double notional = position.size * position.entryPrice;
    // Without a size or an entry price there is no base to divide by, so the return is given as 0.
    if (notional <= 0)
        return 0;
    // An unknown leverage counts as 1, which makes the result a return on the full entry value.
    return position.unrealizedPnl / notional * 100 * (position.leverage > 0 ? position.leverage : 1);
}

// Only the title row is built here. The table needs the derived card's columns, and `_refresh` and
// `_time` belong to the derived card, which does not exist yet at this point; so it makes its
// table and calls `_start` from its own constructor.
ExchangeTableCard::ExchangeTableCard(ExchangeAccount &account, Texts texts, QWidget *parent)
    : QWidget(parent), _account(account), _texts(std::move(texts))
{
    setObjectName(QStringLiteral("exchangeTableCard"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(20, 18, 20, 16);
    _column->setSpacing(12);
    _buildTitleRow();
}

void ExchangeTableCard::_buildTitleRow()
{
    // Made without a parent; adding it to the column at the end hands it to the card, which then
    // deletes it.
    auto *row = new QWidget;
    _titleRow = new QHBoxLayout(row);
    _titleRow->setContentsMargins(0, 0, 0, 0);
    _titleRow->setSpacing(10);
    auto *title = new TextView(_texts.title, TextView::font(17, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    title->setObjectName(QStringLiteral("tableCardTitle"));
    setAccessibleRole(title, QAccessible::Heading);
    // The stretch of 1 gives the title the spare width and pushes the time and the buttons to the
    // right edge.
    _titleRow->addWidget(title, 1);
    _updated = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.45); });
    _updated->setObjectName(QStringLiteral("tableUpdated"));
    _titleRow->addWidget(_updated);
    // A card without an export name gets no export button, so `_exportButton` has to be checked
    // before use, as `_showRows` does.
    if (!_texts.exportName.isEmpty()) {
        _exportButton = new ExportButton([this] { return exportShown(); }, 17);
        _exportButton->setObjectName(QStringLiteral("tableExport"));
        _exportButton->setSubject(_texts.title);
        _titleRow->addWidget(_exportButton);
    }
    // A guarded pointer: if the account is gone when the button is pressed, it reads as null and
    // the reload is skipped. The account's reference could not tell that.
    QPointer account(&_account);
    auto *refresh = new RefreshButton(
        [account]() -> QCoro::Task<> {
            if (account)
                co_await account->load();
        },
        17);
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh ") + _texts.title);
    _titleRow->addWidget(refresh);
    _column->addWidget(row);
}

// Puts the table into the card and ties it to the load state. It must run before `_start`, as
// `_showRows` uses both `_table` and `_body` without a check. `state` may be null for a table
// without search or kept sorting; otherwise it must outlive the card, since the handlers write
// through the pointer.
void ExchangeTableCard::_setTable(TableView *table, int minimumWidth, TableState *state, QWidget *above)
{
    _table = table;
    // A large table takes its rows later, in one step.
    connect(table, &TableView::arranged, this, &ExchangeTableCard::_showRows);
    table->setObjectName(QStringLiteral("exchangeTable"));
    table->setAccessibleName(_texts.title);
    table->setMinimumTableWidth(minimumWidth);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // What stands above the table goes inside the body, so it gives way together with the table to
    // the loading, error and empty states.
    if (above)
        column->addWidget(above);
    column->addWidget(table);
    _body = new LoadStateView(content);
    _body->setObjectName(QStringLiteral("tableBody"));
    _body->setSpinnerSize(20);
    _body->setSpinnerColour(QColor(0xFF8B95A5)); // muted in both looks
    if (state) {
        // The kept sorting and search are put back before the handlers below are connected, so
        // restoring them does not write to the state it is read from.
        table->sortBy(state->sortKey, state->order);
        table->setQuery(state->search);
        _search = new TableSearchField(_texts.searchPlaceholder, _texts.searchWidth);
        _search->setObjectName(QStringLiteral("tableSearch"));
        _search->setText(state->search);
        // The text is kept in the state as well as given to the table, so a card made later with
        // the same state starts with the same search.
        connect(_search, &TableSearchField::changed, this, [this, state](const QString &text) {
            state->search = text;
            _table->setQuery(text);
        });
        // The sort column and order are read back from the table, which has already changed them
        // when this signal arrives.
        connect(table, &TableView::sorted, this, [this, state] {
            state->sortKey = _table->sortColumnId();
            state->order = _table->sortOrder();
        });
        // The field stands outside the body, so it stays in reach while the body says that nothing
        // matches, and the search can be changed or cleared.
        _column->addWidget(_search, 0, Qt::AlignLeft);
    }
    _column->addWidget(_body);
    QPointer account(&_account);
    // Nobody waits for this reload, so it is detached; its outcome arrives through the account's
    // signals. The guarded pointer skips it when the account no longer exists.
    connect(_body, &LoadStateView::retry, this, [account] {
        if (account)
            detach(account->load());
    });
}

void ExchangeTableCard::_start()
{
    // Connected before the first refresh below, and to the base's `_refresh`, which reaches the
    // derived card's own.
    connect(&_account, &ExchangeAccount::changed, this, &ExchangeTableCard::_refresh);
    // Why the records are not known comes and goes with the account's state.
    connect(&_account, &ExchangeAccount::stateChanged, this, &ExchangeTableCard::_showRows);
    // A reload that brought the same records moves only their time.
    connect(&_account, &ExchangeAccount::fetched, this, &ExchangeTableCard::_showTime);
    // The account may already hold the records from an earlier load, in which case no signal would
    // come to fill the table.
    _refresh();
}

// The time comes from the derived card, as the kinds of record are fetched at different moments.
// Without one the label is hidden, and its old text is replaced before it shows again.
void ExchangeTableCard::_showTime()
{
    const std::optional<QDateTime> time = _time();
    _updated->setVisible(time.has_value());
    if (time)
        _updated->setText(QStringLiteral("Updated ") + time->toString(QStringLiteral("HH:mm:ss")));
}

// Chooses one state for the body from three questions in turn: have the records arrived, are there
// any, and does any match the search. It reads the counts from the table, so `_refresh` must set
// the rows before calling it.
void ExchangeTableCard::_showRows()
{
    // Counts the table's rows before the search is applied, while `shownRowCount` below counts
    // what the search leaves. With 12 rows held and 0 shown, the body says that nothing matches,
    // not that there are no records.
    const int held = _table->tableModel()->rowCount();
    // A large table takes its rows later, in one step: until then they are still loading.
    const bool received = _account.holds(_texts.records) && !(_table->isTakingRows() && held == 0);
    // Rows still in the table do not count while the account does not hold these records, so the
    // export button and the search field disappear with them.
    const int rows = received ? held : 0;
    _showTime();
    if (_exportButton)
        _exportButton->setVisible(rows > 0);
    // Tied to the rows held and not to those shown: a search that matches nothing must not hide
    // the field it was typed in.
    if (_search)
        _search->setVisible(rows > 0);
    if (!received) {
        // A known reason is shown as an error, with the retry that `_setTable` connected. Without
        // a reason the records are taken to be on their way.
        const std::optional<QString> why = _account.whyUnknown(_texts.records);
        if (why)
            _body->showError(*why);
        else
            _body->showLoading();
    } else if (rows == 0)
        _body->showEmpty(_texts.emptyIcon, _texts.empty);
    else if (_table->shownRowCount() == 0)
        _body->showEmpty(QStringLiteral("search_off"), _texts.noMatch);
    else
        _body->showContent();
}

// Exports the rows as the table shows them. The sheet is named by the connection's label, or by
// the exchange's name when it has none, and the file by the exchange. For the holdings card, label
// "Main" and exchange "demo" give "Main Balances" and "talvix-demo-balances".
QCoro::Task<ExportResult> ExchangeTableCard::exportShown() const
{
    const ExchangeConnection &connection = _account.connection();
    const QString name = connection.label.isEmpty() ? connection.exchangeName : connection.label;
    return _table->exportShown(name + QLatin1Char(' ') + _texts.exportName,
                               QStringLiteral("talvix-") + connection.exchange + QLatin1Char('-') +
                                   _texts.exportName.toLower());
}

void ExchangeTableCard::paintEvent(QPaintEvent *)
{
    // The colours are looked up on each paint and not stored, so the card follows a change of look
    // on its next repaint.
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 16);
}

HoldingsCard::HoldingsCard(ExchangeAccount &account, TableState &state, QWidget *parent)
    : ExchangeTableCard(account,
                        {.records = ExchangeAccount::Records::balances,
                         .title = QStringLiteral("Holdings"),
                         .emptyIcon = QStringLiteral("savings"),
                         .empty = QStringLiteral("No balances on this account"),
                         .noMatch = QStringLiteral("No assets match your search"),
                         .searchPlaceholder = QStringLiteral("Search assets"),
                         .searchWidth = 180,
                         .exportName = QStringLiteral("Balances")},
                        parent)
{
    // One row per asset, with the asset itself as the key. `state` is passed by address and
    // written to as the user sorts and searches, so it has to outlive the card.
    _rows = _makeTable<ExchangeHolding>(
        holdingColumns(), [](const ExchangeHolding &h) { return h.asset; }, 56, 620, &state);
    _start();
}

void HoldingsCard::_refresh()
{
    // The rows go in before `_showRows`, which decides from the table's counts; the other way
    // round it would judge the previous records.
    _rows->setRows(account().holdings());
    _showRows();
}

std::optional<QDateTime> HoldingsCard::_time() const
{
    const std::optional<ExchangeBalances> &balances = account().balances();
    // Balances that have not arrived have no time, which hides the "Updated" label.
    return balances ? balances->fetchedAt : std::nullopt;
}

TransfersCard::TransfersCard(ExchangeAccount &account, TableState &state, QWidget *parent)
    : ExchangeTableCard(account,
                        {.records = ExchangeAccount::Records::transfers,
                         .title = QStringLiteral("Transfers"),
                         .emptyIcon = QStringLiteral("swap_vert"),
                         .empty = QStringLiteral("No deposits or withdrawals yet"),
                         .noMatch = QStringLiteral("No transfers match your search"),
                         .searchPlaceholder = QStringLiteral("Search asset, network, status…"),
                         .searchWidth = 240,
                         .exportName = QStringLiteral("Transfers")},
                        parent)
{
    // Transfers have no id used here, so the key is put together from their fields by
    // `transferKey`.
    _rows = _makeTable<TransferEntry>(transferColumns(), transferKey, 60, 680, &state);
    _start();
}

void TransfersCard::_refresh()
{
    const std::optional<QList<TransferEntry>> &transfers = account().transfers();
    // Transfers not yet known and a known empty list both leave the table empty. `_showRows` tells
    // them apart by asking the account whether it holds the records.
    _rows->setRows(transfers.value_or(QList<TransferEntry>()));
    _showRows();
}

std::optional<QDateTime> TransfersCard::_time() const
{
    // The list of transfers carries no time of its own, so the account is asked for it, unlike the
    // other three cards, which read it from the fetched record.
    return account().transfersTime();
}

OrdersCard::OrdersCard(ExchangeAccount &account, TableState &state, QWidget *parent)
    : ExchangeTableCard(account,
                        {.records = ExchangeAccount::Records::orders,
                         .title = QStringLiteral("Orders"),
                         .emptyIcon = QStringLiteral("receipt_long"),
                         .empty = QStringLiteral("No open orders"),
                         .noMatch = QStringLiteral("No orders match your search"),
                         .searchPlaceholder = QStringLiteral("Search pair, type, status…"),
                         .searchWidth = 240,
                         .exportName = QStringLiteral("Orders")},
                        parent)
{
    // The exchange's order id is the key, so an order stays the same row when its status or amount
    // changes.
    _rows = _makeTable<ExchangeOrder>(
        orderColumns(), [](const ExchangeOrder &o) { return o.orderId; }, 56, 680, &state);
    _start();
}

void OrdersCard::_refresh()
{
    const std::optional<ExchangeOrders> &orders = account().orders();
    // Unknown orders are passed as an empty list; this also clears rows left from before.
    _rows->setRows(orders ? orders->orders : QList<ExchangeOrder>());
    _showRows();
}

std::optional<QDateTime> OrdersCard::_time() const
{
    const std::optional<ExchangeOrders> &orders = account().orders();
    return orders ? orders->fetchedAt : std::nullopt;
}

// `chartSymbol` is a reference to the owner's value and not a copy, so an open chart is remembered
// when this card is dropped and made again. The value must outlive the card. `history` may be
// unset.
PositionsCard::PositionsCard(ExchangeAccount &account, std::optional<QString> &chartSymbol,
                             PositionHistory history, QWidget *parent)
    : ExchangeTableCard(account,
                        {.records = ExchangeAccount::Records::positions,
                         .title = QStringLiteral("Positions"),
                         .emptyIcon = QStringLiteral("candlestick_chart"),
                         .empty = QStringLiteral("No open positions")},
                        parent),
      _chartSymbol(chartSymbol)
{
    // Without a page to open there is no button at all.
    if (history) {
        auto *button =
            new TextButton(QStringLiteral("History"), QStringLiteral("history"), TextButton::Style::plain);
        button->setObjectName(QStringLiteral("positionHistoryButton"));
        // The page is made only on a click, for the connection the account has at that moment.
        // Outside a navigator the click does nothing.
        connect(button, &QAbstractButton::clicked, this, [this, history] {
            if (Navigator *navigator = Navigator::of(this))
                detach(navigator->push(new PageRoute(history(this->account().connection()))));
        });
        // Position 1 is right after the stretching title, so the button stands before the time and
        // the refresh button.
        titleRow()->insertWidget(1, button);
    }
    _exposure = new ExposureBar;
    // Symbol and side together make the key, so a long and a short in the same symbol remain two
    // rows. No table state is passed, so there is no search field, and the exposure bar goes above
    // the table.
    _rows = _makeTable<ExchangePosition>(
        positionColumns(), [](const ExchangePosition &p) { return p.symbol + QLatin1Char(' ') + p.side; }, 60,
        680, nullptr, _exposure);
    // Asked by symbol only, so both sides of a hedged symbol are highlighted. With no chart chosen
    // the empty optional equals no symbol.
    _rows->setHighlight([this](const ExchangePosition &p) { return _chartSymbol == p.symbol; });
    connect(_rows, &QAbstractItemView::clicked, this, &PositionsCard::_toggleChart);
    // Key presses go to the focused table and not to this card, so the card has to watch the table
    // to see them.
    _rows->installEventFilter(this);
    // Belongs to the card's column below the body, so the chart is not part of what scrolls or is
    // replaced there.
    _chartSlot = new QVBoxLayout;
    _chartSlot->setContentsMargins(0, 0, 0, 0);
    column()->addLayout(_chartSlot);
    // Comes last because the first refresh uses the table, the exposure bar and the chart's place.
    _start();
}

void PositionsCard::_refresh()
{
    const std::optional<ExchangePositions> &positions = account().positions();
    const QList<ExchangePosition> rows = positions ? positions->positions : QList<ExchangePosition>();
    _rows->setRows(rows);
    // The bar gets the same list as the table, so both describe the same moment.
    _exposure->setPositions(rows);
    _showRows();
    // A change may have closed the last position or brought the first one, which decides whether
    // the chosen chart can show.
    _showChart();
}

std::optional<QDateTime> PositionsCard::_time() const
{
    const std::optional<ExchangePositions> &positions = account().positions();
    return positions ? positions->fetchedAt : std::nullopt;
}

bool PositionsCard::eventFilter(QObject *watched, QEvent *event)
{
    // Enter or the space bar on the focused position does what a tap does.
    if (watched == _rows && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // With no current row the index is invalid and `_toggleChart` ignores it.
            _toggleChart(_rows->currentIndex());
            // Taken as handled, so the table does not act on the same key as well.
            return true;
        }
    }
    return ExchangeTableCard::eventFilter(watched, event);
}

void PositionsCard::_toggleChart(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString symbol = _rows->rowAt(index).symbol;
    // Choosing the charted symbol again closes the chart; another symbol replaces it. As the
    // comparison is by symbol, the long row can close what the short row opened.
    if (_chartSymbol == symbol)
        _chartSymbol.reset();
    else
        _chartSymbol = symbol;
    // The highlight is asked for while painting and the rows themselves have not changed, so the
    // table needs to be told to repaint.
    _rows->viewport()->update();
    _showChart();
}

// Brings the chart in line with the chosen symbol and may be called at any time. It compares what
// should be shown with `_shownSymbol`, the symbol last acted on, where empty text means no chart.
void PositionsCard::_showChart()
{
    const std::optional<ExchangePositions> &positions = account().positions();
    const bool open = positions && !positions->positions.isEmpty();
    // While no positions are known or open the chart is taken away, but the choice in
    // `_chartSymbol` is left alone, so the chart returns with the positions.
    const QString wanted = _chartSymbol && open ? *_chartSymbol : QString();
    // Each change of the account comes through here. Leaving early keeps the present chart instead
    // of building it again on every reload.
    if (wanted == _shownSymbol)
        return;
    _shownSymbol = wanted;
    // The old chart goes before the new one is made, so two never stand in the slot; deleting a
    // widget also removes it from its layout.
    delete _chart;
    if (wanted.isEmpty())
        return;
    // A chart per symbol: another symbol gets a new page.
    _chart = new InlineSymbolChart(wanted, kChartHeight);
    _chartSlot->addWidget(_chart);
}

} // namespace talvix
