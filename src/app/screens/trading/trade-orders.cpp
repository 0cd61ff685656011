/*
 * Builds two cards over one trade desk: the orders still open, which can be cancelled from their
 * row, and the past trades, which can be searched, sorted, paged and exported. The column lists
 * near the top tell a RecordTable how to word, paint, sort, search and export a row. A button asks
 * the desk for work, the desk signals a change, and refresh reads the desk again and picks
 * spinner, error, empty text or table. In the history card the table's own signals, after a sort
 * or once a worker has arranged the rows, lead back into the card as well.
 */
#include "trade-orders.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "services/trading/trade-desk.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/card.h"
#include "widgets/cell-badges.h"
#include "widgets/choice-chip.h"
#include "widgets/choice-menu.h"
#include "widgets/export-button.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/refresh-button.h"
#include "widgets/retry-note.h"
#include "widgets/table-delegate.h"
#include "widgets/table-page-bar.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
// Both tables use it, as both have cells with two lines of text.
constexpr int kRowHeight = 56;

// An order whose isBuy is false reads as SELL; there is no third word for a side that is not
// known.
QString sideWord(bool buy)
{
    return buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

QColor sideColour(bool buy)
{
    return buy ? AppColors::gain() : AppColors::loss();
}

// Comes without a parent: once the layout it is added to belongs to a widget, that widget owns it.
TextView *cardTitle(const QString &text)
{
    auto *title =
        new TextView(text, TextView::font(16, QFont::Bold), [](const AppColors &c) { return c.text(); });
    // A bold font tells a screen reader nothing; the role makes the title a heading there.
    setAccessibleRole(title, QAccessible::Heading);
    return title;
}

// Wraps the content so that a spinner, an error or an empty text can take its place inside the
// card. Both cards switch it in refresh and connect its retry signal to the matching load of the
// desk.
LoadStateView *cardBody(QWidget *content, const QString &objectName)
{
    auto *body = new LoadStateView(content);
    body->setObjectName(objectName);
    body->setSpinnerSize(20);
    return body;
}

// The side badge, then the symbol over a smaller line.
void paintOrderCell(QPainter &p, const QRectF &box, bool buy, const QString &symbol, const QString &detail,
                    const CellContext &cell)
{
    // The result is the room the badge took, so the text starts 10 after it: with a badge of 40
    // the left edge of the text moves by 50, while its right edge stays.
    const qreal badge = paintWordBadge(p, box, sideWord(buy), sideColour(buy), 0.14, false);
    TableDelegate::paintLines(p, box.adjusted(badge + 10, 0, 0, 0), symbol,
                              TextView::font(14, QFont::DemiBold), cell.colors.text(), detail,
                              TextView::font(11), cell.colors.text(0.45), Qt::AlignLeft);
}

// A price of zero or less counts as no price set, so the row says Market, whatever the order's
// type reads.
QString priceText(const ExchangeOrder &order)
{
    return order.price > 0 ? plainNumberText(order.price) : QStringLiteral("Market");
}

// The id of the last column, cancel, is the one OpenOrdersCard passes to setCellAction; the two
// must stay equal or a click no longer reaches the desk. That column has no visible header, just
// an accessible one, and its text says in words what the painted cross means.
QList<TableColumn<ExchangeOrder>> openOrderColumns()
{
    using Row = ExchangeOrder;
    // Captured by value below, because the column functions live on in the table after this
    // function has returned.
    const auto detail = [](const Row &o) { return o.type + QStringLiteral(" · ") + o.status; };
    return {
        {.id = QStringLiteral("order"),
         .header = QStringLiteral("Order"),
         .flex = 5,
         .text =
             [detail](const Row &o) {
                 return sideWord(o.isBuy()) + QLatin1Char(' ') + o.symbol + QStringLiteral(", ") + detail(o);
             },
         .paint =
             [detail](QPainter &p, const QRectF &box, const Row &o, const CellContext &cell) {
                 paintOrderCell(p, box, o.isBuy(), o.symbol, detail(o), cell);
             }},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price / Amount"),
         .flex = 3,
         .alignment = Qt::AlignRight,
         .text =
             [](const Row &o) { return priceText(o) + QStringLiteral(", amount ") + plainNumberText(o.qty); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &o, const CellContext &cell) {
                 TableDelegate::paintLines(p, box, priceText(o), TextView::font(13, QFont::DemiBold),
                                           cell.colors.text(), plainNumberText(o.qty), TextView::font(11),
                                           cell.colors.text(0.5), Qt::AlignRight);
             }},
        {.id = QStringLiteral("cancel"),
         .accessibleHeader = QStringLiteral("Cancel"),
         .flex = 1,
         .alignment = Qt::AlignRight,
         .text = [](const Row &) { return QStringLiteral("Cancel order"); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &, const CellContext &cell) {
                 const QColor loss = AppColors::loss();
                 // A square of 30 at the right edge, centred in height: in a box ending at x 400
                 // with its middle at y 28 it spans 370 to 400 and 13 to 43. The inset of 7 on
                 // each side below leaves 16 by 16 for the icon.
                 const QRectF button(box.right() - 30, box.center().y() - 15, 30, 30);
                 // The painter is the table's, so the pen, brush and render hint set here are put
                 // back before anything else is drawn with it.
                 p.save();
                 p.setRenderHint(QPainter::Antialiasing);
                 p.setPen(Qt::NoPen);
                 p.setBrush(AppColors::withOpacity(loss, cell.hovered ? 0.18 : 0.1));
                 drawRoundedRectInBands(p, button, 8);
                 p.restore();
                 Icon::paint(p, button.adjusted(7, 7, -7, -7), QStringLiteral("close"), loss);
             }},
    };
}

// Shown in local time and cut to the minute. The export does not use this text: it writes the
// stored time with its milliseconds, and an empty text when there is none.
QString timeText(const TradeHistoryEntry &entry)
{
    return entry.time ? entry.time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                      : QStringLiteral("—");
}

QString statusText(const TradeHistoryEntry &entry)
{
    return entry.status.isEmpty() ? QStringLiteral("—") : entry.status.toUpper();
}

// What tells trades apart across reloads. The service names no order, so it is what was ordered and when
// (the status and the fill change); a trade without a time matches none.
QString tradeKey(const TradeHistoryEntry &e)
{
    if (!e.time)
        return {};
    // Seventeen significant digits keep different doubles apart: 0.1 and 0.10000000000000002 would
    // both read 0.1 with the default six. The zero character between the parts stops neighbours
    // from running together, so AB followed by C does not equal A followed by BC.
    return QStringList{e.symbol,
                       e.side,
                       e.type,
                       QString::number(e.price, 'g', 17),
                       QString::number(e.qty, 'g', 17),
                       QString::number(e.time->toMSecsSinceEpoch())}
        .join(QChar(0));
}

// Listed in the sheet's column order; the shown ones keep it.
QList<TableColumn<TradeHistoryEntry>> historyColumns()
{
    using Row = TradeHistoryEntry;
    // These two wrap a value for the export, where a figure stays a number and is not turned into
    // the shortened text of the cell.
    const auto number = [](double value) { return QJsonValue(value); };
    const auto text = [](const QString &value) { return QJsonValue(value); };
    // Makes the painter for a figure column from the function that gets the figure, so price and
    // amount look alike. The function is copied into the returned closure, which outlives this
    // call.
    const auto numberCell = [](std::function<double(const Row &)> value) {
        return [value](QPainter &p, const QRectF &box, const Row &e, const CellContext &cell) {
            TableDelegate::paintLine(p, box, shortFigureText(value(e)), TextView::font(13, QFont::DemiBold),
                                     cell.colors.text(0.85), Qt::AlignRight);
        };
    };
    // Side, type, filled amount, fee and fee asset have no header and no painter: they serve the
    // search or the export, while side and type are seen inside the pair cell. The amount column
    // shows and sorts by the effective amount but exports the ordered one, since the filled amount
    // has its own export column: an order for 10 with 4 filled shows 4 and exports 10 and 4.
    return {
        {.id = QStringLiteral("time"),
         .header = QStringLiteral("Time"),
         .flex = 3,
         .text = timeText,
         .sortKey = [](const Row &e) { return QVariant(TradeHistoryCard::timeKey(e)); },
         .exportAs = ExportColumn{QStringLiteral("time"), QStringLiteral("Time"), QStringLiteral("date")},
         .exportValue =
             [text](const Row &e) { return text(e.time ? e.time->toString(Qt::ISODateWithMs) : QString()); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &e, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, timeText(e), TextView::font(13), cell.colors.text(0.55),
                                          Qt::AlignLeft);
             }},
        {.id = QStringLiteral("symbol"),
         .header = QStringLiteral("Pair"),
         .flex = 4,
         .text =
             [](const Row &e) {
                 return sideWord(e.isBuy()) + QLatin1Char(' ') + e.symbol + QStringLiteral(", ") + e.type;
             },
         .sortKey = [](const Row &e) { return QVariant(e.symbol.toLower()); },
         .firstOrder = Qt::AscendingOrder,
         .search = [](const Row &e) { return e.symbol; },
         .exportAs = ExportColumn{QStringLiteral("symbol"), QStringLiteral("Pair"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.symbol); },
         .paint = [](QPainter &p, const QRectF &box, const Row &e,
                     const CellContext &cell) { paintOrderCell(p, box, e.isBuy(), e.symbol, e.type, cell); }},
        {.id = QStringLiteral("side"),
         .search = [](const Row &e) { return e.side; },
         .exportAs = ExportColumn{QStringLiteral("side"), QStringLiteral("Side"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.side); }},
        {.id = QStringLiteral("type"),
         .search = [](const Row &e) { return e.type; },
         .exportAs = ExportColumn{QStringLiteral("type"), QStringLiteral("Type"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.type); }},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &e) { return shortFigureText(TradeHistoryCard::effectivePrice(e)); },
         .sortKey = [](const Row &e) { return QVariant(TradeHistoryCard::effectivePrice(e)); },
         .exportAs = ExportColumn{QStringLiteral("price"), QStringLiteral("Price"), QStringLiteral("number")},
         .exportValue = [number](const Row &e) { return number(TradeHistoryCard::effectivePrice(e)); },
         .paint = numberCell(&TradeHistoryCard::effectivePrice)},
        {.id = QStringLiteral("qty"),
         .header = QStringLiteral("Amount"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &e) { return shortFigureText(TradeHistoryCard::effectiveAmount(e)); },
         .sortKey = [](const Row &e) { return QVariant(TradeHistoryCard::effectiveAmount(e)); },
         .exportAs = ExportColumn{QStringLiteral("qty"), QStringLiteral("Amount"), QStringLiteral("number")},
         .exportValue = [number](const Row &e) { return number(e.qty); },
         .paint = numberCell(&TradeHistoryCard::effectiveAmount)},
        {.id = QStringLiteral("filledQty"),
         .exportAs =
             ExportColumn{QStringLiteral("filledQty"), QStringLiteral("Filled"), QStringLiteral("number")},
         .exportValue = [number](const Row &e) { return number(e.filledQty); }},
        {.id = QStringLiteral("status"),
         .header = QStringLiteral("Status"),
         .flex = 3,
         .alignment = Qt::AlignRight,
         .text = statusText,
         .search = [](const Row &e) { return e.status; },
         .exportAs = ExportColumn{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.status); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &e, const CellContext &) {
                 // Takes the status as stored, while the chip shows it in capitals; statusColour
                 // ignores case, so text and colour still agree.
                 const QColor colour = TradeHistoryCard::statusColour(e.status);
                 paintEndChip(p, box, statusText(e), TextView::font(10, QFont::Bold), colour,
                              AppColors::withOpacity(colour, 0.12));
             }},
        {.id = QStringLiteral("fee"),
         .exportAs = ExportColumn{QStringLiteral("fee"), QStringLiteral("Fee"), QStringLiteral("number")},
         .exportValue = [number](const Row &e) { return number(e.fee); }},
        {.id = QStringLiteral("feeAsset"),
         .exportAs =
             ExportColumn{QStringLiteral("feeAsset"), QStringLiteral("Fee Asset"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.feeAsset); }},
    };
}

// The five orders of the sort menu and the column each sorts by.
const QList<SortChoice> &sortChoices()
{
    // The first text is the key that setSort takes, the third the id of a column in
    // historyColumns. That column needs a sortKey, and renaming its id means changing it here too.
    // Both time entries use the same column and differ in key and direction.
    static const QList<SortChoice> choices{
        {QStringLiteral("time"), QStringLiteral("Newest first"), QStringLiteral("time"), Qt::DescendingOrder},
        {QStringLiteral("time_asc"), QStringLiteral("Oldest first"), QStringLiteral("time"),
         Qt::AscendingOrder},
        {QStringLiteral("symbol"), QStringLiteral("Pair (A→Z)"), QStringLiteral("symbol"),
         Qt::AscendingOrder},
        {QStringLiteral("price"), QStringLiteral("Price: high → low"), QStringLiteral("price"),
         Qt::DescendingOrder},
        {QStringLiteral("qty"), QStringLiteral("Amount: high → low"), QStringLiteral("qty"),
         Qt::DescendingOrder},
    };
    return choices;
}
} // namespace

// The desk is kept by reference and used by the callbacks, so it must outlive the card. The
// connections name the card as receiver, so Qt drops them when it is destroyed. The closing
// refresh is needed because the desk may hold orders from before the card began to listen.
OpenOrdersCard::OpenOrdersCard(TradeDesk &desk, QWidget *parent) : QWidget(parent), _desk(desk)
{
    setObjectName(QStringLiteral("openOrdersCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(cardTitle(QStringLiteral("Open Orders")));
    _count = new TextView({}, TextView::font(13, QFont::DemiBold),
                          [](const AppColors &c) { return c.text(0.45); });
    _count->setObjectName(QStringLiteral("openOrdersCount"));
    _count->setAccessibleDescription(QStringLiteral("open orders"));
    header->addWidget(_count);
    header->addStretch(1);
    auto *reload = new RefreshButton([this]() -> QCoro::Task<> { co_await _desk.loadOrders(); }, 17);
    reload->setObjectName(QStringLiteral("openOrdersRefresh"));
    reload->setToolTip(QStringLiteral("Refresh"));
    reload->setAccessibleName(QStringLiteral("Refresh open orders"));
    header->addWidget(reload);
    column->addLayout(header);
    // A cancel not known to be done says so until the user sends it again or it is known.
    _cancelNote = new RetryNote;
    _cancelNote->setObjectName(QStringLiteral("cancelNote"));
    // The retry names no order: the desk itself remembers which cancel is meant.
    connect(_cancelNote, &RetryNote::retry, this, [this] { detach(_desk.retryCancel()); });
    column->addWidget(_cancelNote);

    _table = new RecordTable<ExchangeOrder>(openOrderColumns());
    // The order id tells the table which row is which when a reload hands it a new list.
    _table->setKey([](const ExchangeOrder &o) { return o.orderId; });
    _table->setObjectName(QStringLiteral("openOrdersTable"));
    _table->setAccessibleName(QStringLiteral("Open Orders"));
    _table->setRowHeight(kRowHeight);
    _table->setMinimumTableWidth(420);
    _table->setCellAction(QStringLiteral("cancel"), QStringLiteral("Cancel order"),
                          [this](const ExchangeOrder &order) { detach(_desk.cancel(order)); });
    _body = cardBody(_table, QStringLiteral("openOrdersBody"));
    connect(_body, &LoadStateView::retry, this, [this] { detach(_desk.loadOrders()); });
    column->addWidget(_body);
    connect(&desk, &TradeDesk::ordersChanged, this, &OpenOrdersCard::refresh);
    refresh();
}

// The cancel note is set before the early return, so it also stands above a list that is loading
// or has failed. Orders that are absent mean loading, unless the desk has an error; a list that is
// present but empty is an answer and gets the empty text.
void OpenOrdersCard::refresh()
{
    // While the outcome of a cancel is not settled, the button offers to check again instead of
    // plainly retrying.
    _cancelNote->setAction(_desk.isCancelUnsettled() ? kCheckAgainText : QStringLiteral("Retry"));
    _cancelNote->setText(_desk.cancelNote().value_or(QString()));
    const std::optional<ExchangeOrders> &orders = _desk.orders();
    // Absent and empty both give 0 here, and either hides the number; they are told apart further
    // down.
    const qsizetype count = orders ? orders->orders.size() : 0;
    _count->setVisible(count > 0);
    _count->setText(QString::number(count));
    if (!orders) {
        if (const std::optional<QString> &error = _desk.ordersError())
            _body->showError(*error);
        else
            _body->showLoading();
        return;
    }
    // The rows go in before the body switches, so the table does not come into view with the
    // previous ones.
    _table->setRows(orders->orders);
    if (count == 0)
        _body->showEmpty({}, QStringLiteral("No open orders"));
    else
        _body->showContent();
}

void OpenOrdersCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

// The order of the steps matters. The header comes first because it makes the sort button that the
// sorted handler uses. The handler is connected before setSort, so the first sort also passes
// through it and gives the button its description. _showHistory comes last and takes what the desk
// already holds.
TradeHistoryCard::TradeHistoryCard(TradeDesk &desk, QWidget *parent)
    : QWidget(parent), _desk(desk), _sorts(sortChoices(), QStringLiteral("time"))
{
    setObjectName(QStringLiteral("tradeHistoryCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);
    column->addWidget(_buildHeader());
    _search = new TableSearchField(QStringLiteral("Search pair, side, status…"), 240);
    _search->setObjectName(QStringLiteral("historySearch"));
    column->addWidget(_search, 0, Qt::AlignLeft);

    // Table and page bar share one content widget, so the body replaces both together with its
    // spinner, error or empty text.
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    _table = new RecordTable<TradeHistoryEntry>(historyColumns());
    _table->setKey(tradeKey); // reloaded while shown, after an order is placed
    _table->setObjectName(QStringLiteral("historyTable"));
    _table->setAccessibleName(QStringLiteral("Trade History"));
    _table->setRowHeight(kRowHeight);
    _table->setMinimumTableWidth(620);
    _table->setPageSize(kPageSize);
    rows->addWidget(_table);
    rows->addWidget(new TablePageBar(_table));
    _body = cardBody(content, QStringLiteral("historyBody"));
    connect(_body, &LoadStateView::retry, this, [this] { detach(_desk.loadHistory()); });
    column->addWidget(_body);

    // The page in view may not exist among the matches, so the list returns to the first. The
    // refresh follows because a query can remove the last match or bring rows back, which changes
    // what the body has to show.
    connect(_search, &TableSearchField::changed, this, [this](const QString &text) {
        _table->setQuery(text);
        _table->setPage(0);
        refresh();
    });
    // A long history is taken, searched and sorted in a worker: what shows follows once it is done.
    connect(_table, &TableView::arranged, this, &TradeHistoryCard::refresh);
    connect(_table, &TableView::sorted, this, [this] {
        // The order may also come from the table rather than the menu, and may be one that no
        // choice stands for, such as price from low to high. Then no choice stays current.
        if (!_sorts.follow(_table))
            _sorts.setCurrent({});
        // The icon shows no order: a screen reader hears the one in force with the button.
        _sortButton->setAccessibleDescription(_sorts.label());
        _table->setPage(0);
    });
    connect(&desk, &TradeDesk::historyChanged, this, &TradeHistoryCard::_showHistory);
    // A change of market alters the symbol and the chips but brings no rows by itself, so this
    // skips _showHistory and leaves the table's rows and page alone.
    connect(&desk, &TradeDesk::marketChanged, this, &TradeHistoryCard::refresh);
    setSort(QStringLiteral("time"));
    _showHistory();
}

// An empty list still counts as a history and replaces the rows. With no history the table keeps
// its old rows, out of sight behind the spinner or error that refresh then shows.
void TradeHistoryCard::_showHistory()
{
    if (const std::optional<QList<TradeHistoryEntry>> &history = _desk.history())
        _table->setRows(*history); // the page stays, within the pages there now are
    else
        _table->setPage(0); // a new scope or market starts at its first page
    refresh();
}

// Makes the widgets that refresh uses later, so it has to run before the first refresh. The reload
// button stays visible in every state, unlike sort and export, which need trades to work on.
QWidget *TradeHistoryCard::_buildHeader()
{
    auto *row = new QWidget;
    auto *header = new QHBoxLayout(row);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(cardTitle(QStringLiteral("Trade History")));
    _symbol = new TextView({}, TextView::font(13), [](const AppColors &c) { return c.text(0.45); });
    _symbol->setObjectName(QStringLiteral("historySymbol"));
    header->addWidget(_symbol);
    // Where the connection gives history one market at a time there is nothing to choose, and the
    // chips are not made. This is settled once, when the card is built.
    if (!_desk.connection().tradeHistoryPerMarket()) {
        header->addSpacing(6);
        _all = new ChoiceChip(QStringLiteral("All"));
        _all->setObjectName(QStringLiteral("historyAll"));
        _thisMarket = new ChoiceChip(QStringLiteral("This market"));
        _thisMarket->setObjectName(QStringLiteral("historyThisMarket"));
        for (ChoiceChip *chip : {_all, _thisMarket}) {
            chip->setCheckable(true);
            chip->setFixedHeight(30);
            header->addWidget(chip);
        }
        // The flag runs opposite to historyPerMarket, by which refresh checks the chips: true asks
        // for all markets, false for the current one.
        connect(_all, &QAbstractButton::clicked, this, [this] { _desk.setHistoryScope(true); });
        connect(_thisMarket, &QAbstractButton::clicked, this, [this] { _desk.setHistoryScope(false); });
    }
    header->addStretch(1);
    _sortButton = new IconButton(QStringLiteral("sort"), 18, QStringLiteral("Sort"));
    _sortButton->setObjectName(QStringLiteral("historySort"));
    // Tells a screen reader that the button opens a menu rather than acting at once.
    setAccessibleRole(_sortButton, QAccessible::ButtonMenu);
    connect(_sortButton, &QAbstractButton::clicked, this, &TradeHistoryCard::_showSortMenu);
    header->addWidget(_sortButton);
    // The rows are gathered when the export runs, through _exportRows, not when the button is
    // made.
    _export = new ExportButton([this] { return _exportRows(); }, 17);
    _export->setObjectName(QStringLiteral("historyExport"));
    header->addWidget(_export);
    auto *reload = new RefreshButton([this] { return _desk.loadHistory(); }, 17);
    reload->setObjectName(QStringLiteral("historyRefresh"));
    reload->setToolTip(QStringLiteral("Refresh"));
    reload->setAccessibleName(QStringLiteral("Refresh trade history"));
    header->addWidget(reload);
    return row;
}

// The constructor and the menu both sort through here. The key is one from sortChoices, so price
// means the price column from high to low, and time_asc the time column from the oldest on.
void TradeHistoryCard::setSort(const QString &key)
{
    _sorts.sort(_table, key); // the table tells `sorted`, which goes to page 0
}

// The menu is opened anew on each click from the state in _sorts, so it follows an order set in
// the table as well. What is chosen comes back as a key for setSort.
void TradeHistoryCard::_showSortMenu()
{
    ChoiceMenu *menu = ChoiceMenu::open(_sortButton, _sorts.menu());
    menu->setObjectName(QStringLiteral("historySortMenu"));
    connect(menu, &ChoiceMenu::chosen, this, [this](const QVariant &key) { setSort(key.toString()); });
}

// Brings header and body in line with the desk and the table without changing rows, query or page,
// so the handlers can call it as often as they need.
void TradeHistoryCard::refresh()
{
    const std::optional<Market> &market = _desk.market();
    const bool perMarket = _desk.historyPerMarket();
    // The symbol shows when the history is limited to one market and a market is known; beside a
    // list of all markets it would mislead.
    _symbol->setVisible(perMarket && market);
    _symbol->setText(market ? market->symbol : QString());
    // The two chips are made together or not at all, so one test covers both.
    if (_all) {
        _all->setChecked(!perMarket);
        _thisMarket->setChecked(perMarket);
    }
    const std::optional<QList<TradeHistoryEntry>> &history = _desk.history();
    // Depends on the whole history, not on the matches: with 50 trades and a query that finds
    // none, the search field stays, and the user can still change the query.
    const bool held = history && !history->isEmpty();
    _sortButton->setVisible(held);
    _export->setVisible(held);
    _search->setVisible(held);
    if (!history) {
        if (const std::optional<QString> &error = _desk.historyError())
            _body->showError(*error);
        else
            _body->showLoading();
        return;
    }
    // The order of the tests decides the message. An empty history comes first, so it is not
    // reported as a failed search. Next, a worker still taking rows into an empty table gives the
    // spinner, where the row count of 0 would otherwise read as no match. If the table already has
    // rows, they stay in view during a reload.
    if (history->isEmpty())
        _body->showEmpty({}, perMarket ? QStringLiteral("No past orders for this market")
                                       : QStringLiteral("No past orders yet"));
    else if (_table->isTakingRows() && _table->records()->rowCount() == 0)
        _body->showLoading();
    else if (_table->shownRowCount() == 0)
        _body->showEmpty(QStringLiteral("search_off"), QStringLiteral("No trades match your search"));
    else
        _body->showContent();
}

// The average price of the fills wins over the ordered price: 25 ordered and 24.8 on average gives
// 24.8. With an average of 0 the ordered price stands, which may itself be 0.
double TradeHistoryCard::effectivePrice(const TradeHistoryEntry &entry)
{
    return entry.avgPrice > 0 ? entry.avgPrice : entry.price;
}

// What was filled counts once there is any: 3 filled of 10 gives 3, none filled gives the ordered
// 10. The status column is what tells the two cases apart.
double TradeHistoryCard::effectiveAmount(const TradeHistoryEntry &entry)
{
    return entry.filledQty > 0 ? entry.filledQty : entry.qty;
}

// Milliseconds since 1970, which a double holds exactly up to 2 to the power of 53, far beyond
// present dates. A trade without a time gives 0, so among present-day trades it comes last with
// the newest first and first with the oldest first.
double TradeHistoryCard::timeKey(const TradeHistoryEntry &entry)
{
    return entry.time ? double(entry.time->toMSecsSinceEpoch()) : 0;
}

// Compares in capitals, so the case of the stored status does not matter, and takes both spellings
// of cancelled. FILLED must match as a whole word while PARTIAL is matched as a beginning, so
// PARTIALLY_FILLED gets the warning colour and not the gain colour. Any other status, an empty one
// included, gets the accent.
QColor TradeHistoryCard::statusColour(const QString &status)
{
    const QString word = status.toUpper();
    if (word == QLatin1String("FILLED"))
        return AppColors::gain();
    if (word == QLatin1String("CANCELED") || word == QLatin1String("CANCELLED"))
        return AppColors::loss();
    if (word.startsWith(QLatin1String("PARTIAL")))
        return AppColors::warning();
    return AppColors::accent();
}

// Not a coroutine itself: it builds the two names and passes on the table's task. The title uses
// the connection's label, or the exchange's name when the label is empty, so a label of Main gives
// Main Trade History. The second name is built from the exchange field and does not change with
// the label.
QCoro::Task<ExportResult> TradeHistoryCard::_exportRows() const
{
    const ExchangeConnection &connection = _desk.connection();
    const QString name = connection.label.isEmpty() ? connection.exchangeName : connection.label;
    return _table->exportShown(name + QStringLiteral(" Trade History"), QStringLiteral("talvix-") +
                                                                            connection.exchange +
                                                                            QStringLiteral("-trade-history"));
}

// Qt paints a widget before its children, so the card's surface lies beneath the header and the
// table.
void TradeHistoryCard::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace talvix
