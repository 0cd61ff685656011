/*
 * Keeps one page of assets on screen and reloads it. The first load, the retry button, the search
 * timer and the pager go through load(), which records the wanted page and search text before
 * running _assets; the poller runs _assets again with the recorded values. A run calls _fetch()
 * and ends in _show() or _failed(), and both finish in _refresh(), which sets texts, buttons and
 * body state from the fields. The wanted page and the shown page are separate fields, so a page
 * turn that fails leaves rows, page number and pager buttons in agreement.
 */
#include "markets-screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/markets/asset-chart-link.h"
#include "services/shell/currency.h"
#include "state/poller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/card.h"
#include "widgets/export-button.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-header.h"
#include "widgets/remote-icon.h"
#include "widgets/scroll-column.h"
#include "widgets/table-delegate.h"
#include "widgets/table-proxy.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

// Read once, when the constructor makes the poller, so a new value affects screens made
// afterwards. The subtitle in _refresh() spells out "20s" as fixed text and has to be changed
// along with it.
std::chrono::milliseconds MarketsScreen::refreshInterval = std::chrono::seconds(20);
// Read at every change of the search text, so a new value also works on a screen that already
// exists.
std::chrono::milliseconds MarketsScreen::searchDelay = std::chrono::milliseconds(400);

namespace {
constexpr int kMaxWidth = 1000;
constexpr int kDockRoom = 110;
constexpr int kTableWidth = 760;
constexpr int kRankWidth = 48;
constexpr int kIcon = 28;

// The export gets the raw double as a JSON number, not the formatted text the cell shows.
QJsonValue number(double value)
{
    return QJsonValue(value);
}

// An arrow and the size of the change, green for 0 and above, red below.
void paintChange(QPainter &p, const QRectF &box, double percent)
{
    const bool up = percent >= 0;
    const QColor colour = up ? AppColors::gain() : AppColors::loss();
    const QString text = percentText(percent);
    const QFont font = TextView::font(13, QFont::DemiBold);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    // The text is drawn flush right, so its measured width tells where it begins. With the box
    // ending at 200 and a text 40 wide, the text starts at 160 and the icon spans 144 to 158,
    // leaving a gap of 2. Taking 7 from the centre puts the 14 high icon in the middle of the
    // line.
    const QRectF icon(box.right() - width - 16, box.center().y() - 7, 14, 14);
    Icon::paint(p, icon, up ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), colour);
    TableDelegate::paintLine(p, box, text, font, colour, Qt::AlignRight);
}

// On screen the arrow and the colour show the direction; the text form has to put it into words.
// The test is the same as in paintChange(), so 0 counts as up in both.
QString spokenChange(double percent)
{
    return (percent >= 0 ? QStringLiteral("up ") : QStringLiteral("down ")) + percentText(percent);
}

// Each entry gives the same field in several forms: text, sort key, search text, export value and
// painting, so a changed field has to be changed in all of them. Numeric sort keys are doubles,
// which puts 9 before 10, where text would not. The ids are what sortBy() looks up. "symbol" has
// no header and no painter: it is there for search and export, because the name cell already draws
// the symbol as its second line.
QList<TableColumn<MarketAsset>> columns()
{
    using Row = MarketAsset;
    return {
        {.id = QStringLiteral("rank"),
         .header = QStringLiteral("#"),
         .flex = 1,
         .fixedWidth = kRankWidth,
         .text = [](const Row &a) { return QString::number(a.rank); },
         .sortKey = [](const Row &a) { return QVariant(double(a.rank)); },
         .firstOrder = Qt::AscendingOrder,
         .exportAs = ExportColumn{QStringLiteral("rank"), QStringLiteral("Rank"), QStringLiteral("number")},
         .exportValue = [](const Row &a) { return QJsonValue(a.rank); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, QString::number(a.rank), TextView::font(13),
                                          cell.colors.text(0.45), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("name"),
         .header = QStringLiteral("Asset"),
         .flex = 3,
         .text = [](const Row &a) { return a.name + QStringLiteral(", ") + a.symbol; },
         .sortKey = [](const Row &a) { return QVariant(a.name.toLower()); },
         .sortsByCodes = true,
         .firstOrder = Qt::AscendingOrder,
         .search = [](const Row &a) { return a.name; },
         .exportAs = ExportColumn{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("text")},
         .exportValue = [](const Row &a) { return QJsonValue(a.name); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &cell) {
                 // Half the icon size above the centre: with the centre at 30 the 28 high icon
                 // runs from 16 to 44. The fallback gets the same size, so it fills the same
                 // circle.
                 paintRemoteIcon(p, QRectF(box.left(), box.center().y() - kIcon / 2.0, kIcon, kIcon), a.icon,
                                 IconShape::circle, coinFallback(a.symbol, kIcon), cell.view);
                 // Moves the text 38 to the right, past the 28 wide icon and a gap of 10.
                 TableDelegate::paintLines(p, box.adjusted(kIcon + 10, 0, 0, 0), a.name,
                                           TextView::font(14, QFont::Bold), cell.colors.text(), a.symbol,
                                           TextView::font(11), cell.colors.text(0.45), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("symbol"),
         .search = [](const Row &a) { return a.symbol; },
         .exportAs = ExportColumn{QStringLiteral("symbol"), QStringLiteral("Symbol"), QStringLiteral("text")},
         .exportValue = [](const Row &a) { return QJsonValue(a.symbol); }},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &a) { return marketPriceText(a.price); },
         .sortKey = [](const Row &a) { return QVariant(a.price); },
         .exportAs =
             ExportColumn{QStringLiteral("price"), QStringLiteral("Price (USD)"), QStringLiteral("currency")},
         .exportValue = [](const Row &a) { return number(a.price); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, marketPriceText(a.price),
                                          TextView::font(13, QFont::DemiBold), cell.colors.text(),
                                          Qt::AlignRight);
             }},
        {.id = QStringLiteral("change1h"),
         .header = QStringLiteral("1h %"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &a) { return spokenChange(a.priceChange1h); },
         .sortKey = [](const Row &a) { return QVariant(a.priceChange1h); },
         .exportAs =
             ExportColumn{QStringLiteral("change1h"), QStringLiteral("1h %"), QStringLiteral("percent")},
         .exportValue = [](const Row &a) { return number(a.priceChange1h); },
         .paint = [](QPainter &p, const QRectF &box, const Row &a,
                     const CellContext &) { paintChange(p, box, a.priceChange1h); }},
        {.id = QStringLiteral("change24h"),
         .header = QStringLiteral("24h %"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &a) { return spokenChange(a.priceChange1d); },
         .sortKey = [](const Row &a) { return QVariant(a.priceChange1d); },
         .exportAs =
             ExportColumn{QStringLiteral("change24h"), QStringLiteral("24h %"), QStringLiteral("percent")},
         .exportValue = [](const Row &a) { return number(a.priceChange1d); },
         .paint = [](QPainter &p, const QRectF &box, const Row &a,
                     const CellContext &) { paintChange(p, box, a.priceChange1d); }},
        {.id = QStringLiteral("marketCap"),
         .header = QStringLiteral("Market Cap"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &a) { return compactDollarText(a.marketCap); },
         .sortKey = [](const Row &a) { return QVariant(a.marketCap); },
         .exportAs = ExportColumn{QStringLiteral("marketCap"), QStringLiteral("Market Cap (USD)"),
                                  QStringLiteral("currency")},
         .exportValue = [](const Row &a) { return number(a.marketCap); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, compactDollarText(a.marketCap), TextView::font(13),
                                          cell.colors.text(0.75), Qt::AlignRight);
             }},
        {.id = QStringLiteral("volume"),
         .header = QStringLiteral("Volume (24h)"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &a) { return compactDollarText(a.volume); },
         .sortKey = [](const Row &a) { return QVariant(a.volume); },
         .exportAs = ExportColumn{QStringLiteral("volume"), QStringLiteral("Volume 24h (USD)"),
                                  QStringLiteral("currency")},
         .exportValue = [](const Row &a) { return number(a.volume); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, compactDollarText(a.volume), TextView::font(13),
                                          cell.colors.text(0.75), Qt::AlignRight);
             }},
    };
}

} // namespace

// The order of steps matters. All widgets are made first, because _refresh() uses the header,
// pager, export button and body without null checks and load() reads the search field. The failure
// handler is set before the first load, so that load's failure is handled too.
MarketsScreen::MarketsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("marketsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildTopBar());

    // Made without a parent; adding it to the layout further down hands it over to this screen.
    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("marketsScroll"));
    scroll->centred()->setBottomGap(kDockRoom);
    QVBoxLayout *column = scroll->column();
    column->setSpacing(16);
    column->setContentsMargins(0, 4, 0, 0);

    _search = new TableSearchField(QStringLiteral("Search by name or symbol…"), 320);
    _search->setObjectName(QStringLiteral("marketsSearch"));
    // QWIDGETSIZE_MAX is Qt's value for no limit. Together with the Expanding policy it lets the
    // field stretch across the whole column.
    _search->setMaximumWidth(QWIDGETSIZE_MAX);
    _search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _search->setClearable(false);
    connect(_search, &TableSearchField::changed, this, &MarketsScreen::onSearchChanged);
    column->addWidget(_search);

    // The table and the pager share one content widget, so the loading, error and empty states
    // apply to both. The search field stays outside it, where it can still be edited after a
    // search that found nothing.
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(12);
    contentColumn->addWidget(_buildTable());
    contentColumn->addWidget(_buildPagination());
    _body = new LoadStateView(content);
    _body->setObjectName(QStringLiteral("marketsBody"));
    // No page is given, so a retry asks for the shown page, which is 1 until a first answer has
    // come, with the text now in the search field.
    connect(_body, &LoadStateView::retry, this, [this] { detach(load(true)); });
    column->addWidget(_body);
    column->addStretch(1);
    layout->addWidget(scroll, 1);

    _searchTimer.setSingleShot(true);
    // A new search starts at page 1, as its results may have fewer pages: page 7 of the full list
    // need not exist among the matches.
    connect(&_searchTimer, &QTimer::timeout, this, [this] { detach(load(true, 1)); });

    _assets.onFailure([this](const ApiFailure &failure) { _failed(failure); });
    // With no rows and no failure yet this ends in the "No assets found" state. load(true) must
    // follow directly: a QCoro task runs at once up to its first suspension, so the spinner
    // replaces that state before anything is painted.
    _refresh();
    detach(load(true));
    // Polls through _poll() and not load(), so no spinner appears and the recorded page and search
    // stay as the user left them.
    _poller = new Poller(
        refreshInterval, [this] { return _poll(); }, this);
    _poller->start();
}

QWidget *MarketsScreen::_buildTopBar()
{
    _header = new PageHeader(QStringLiteral("Markets"), kMaxWidth);
    _header->setObjectName(QStringLiteral("marketsTopBar"));
    // Taken from the header rather than made here; the pointer is kept because _refresh() rewrites
    // the text after every load.
    _subtitle = _header->subtitle();
    _subtitle->setObjectName(QStringLiteral("marketsSubtitle"));
    _exportButton = new ExportButton([this] { return exportTable(); }, 20);
    _exportButton->setObjectName(QStringLiteral("marketsExport"));
    _header->addControl(_exportButton);
    return _header;
}

QWidget *MarketsScreen::_buildTable()
{
    _table = new RecordTable<MarketAsset>(columns());
    // The symbol is the key, not the rank, since a rank can pass from one asset to another between
    // two loads.
    _table->setKey([](const MarketAsset &a) { return a.symbol; });
    _table->setObjectName(QStringLiteral("marketsTable"));
    _table->setAccessibleName(QStringLiteral("Markets"));
    _table->setMinimumTableWidth(kTableWidth);
    _table->sortBy(QStringLiteral("rank"), Qt::AscendingOrder);
    _table->proxy()->setDescendingReversed(true);
    _table->viewport()->setCursor(Qt::PointingHandCursor);
    // Shared by clicked and activated, the signal Qt item views emit for the keyboard's activation
    // key, so a chart also opens without a mouse. An invalid index stands for no row and is
    // dropped before rowAt().
    const auto open = [this](const QModelIndex &index) {
        if (index.isValid())
            openChart(_table->rowAt(index));
    };
    _table->setRowAction(QStringLiteral("Open chart"));
    connect(_table, &TableView::clicked, this, open);
    connect(_table, &TableView::activated, this, open);
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(8, 6, 8, 6);
    column->addWidget(_table);
    return card;
}

QWidget *MarketsScreen::_buildPagination()
{
    auto *pager = new QWidget;
    auto *lines = new QVBoxLayout(pager);
    lines->setContentsMargins(4, 0, 4, 0);
    lines->setSpacing(4);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("marketsPagination"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    _totalText = new TextView({}, TextView::font(13), [](const AppColors &c) { return c.text(0.5); });
    _totalText->setObjectName(QStringLiteral("marketsTotal"));
    layout->addWidget(_totalText, 1);
    _previous = new IconButton(QStringLiteral("chevron_left"), 22, QStringLiteral("Previous page"));
    _previous->setObjectName(QStringLiteral("previousPage"));
    // Steps from the shown page, not the wanted one. With page 3 on screen and page 4 just failed,
    // this asks for page 2. goToPage() does the range check for both buttons.
    connect(_previous, &QAbstractButton::clicked, this, [this] { goToPage(_page - 1); });
    layout->addWidget(_previous);
    _pageText =
        new TextView({}, TextView::font(13, QFont::Medium), [](const AppColors &c) { return c.text(0.7); });
    _pageText->setObjectName(QStringLiteral("marketsPage"));
    layout->addWidget(_pageText);
    _next = new IconButton(QStringLiteral("chevron_right"), 22, QStringLiteral("Next page"));
    _next->setObjectName(QStringLiteral("nextPage"));
    connect(_next, &QAbstractButton::clicked, this, [this] { goToPage(_page + 1); });
    layout->addWidget(_next);
    lines->addWidget(row);
    _pageErrorText = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 3);
    _pageErrorText->setObjectName(QStringLiteral("marketsPageError"));
    _pageErrorText->setAlignment(Qt::AlignRight);
    setAccessibleRole(_pageErrorText, QAccessible::AlertMessage);
    lines->addWidget(_pageErrorText);
    return pager;
}

// The wanted values are written before the first suspension, so they are in place by the time
// _fetch() reads them. Without `page` the shown page is asked for, which also gives up an earlier
// failed turn: with 3 shown and 4 wanted, load() sets the wanted page back to 3.
QCoro::Task<> MarketsScreen::load(bool showSpinner, std::optional<int> page)
{
    _wanted = page.value_or(_page);
    _wantedSearch = _search->text();
    // A load with a spinner drops the old page error at once, since the user has asked anew. The
    // spinner goes up before the run, so that the answer has the last word on the body's state.
    if (showSpinner) {
        _pageError.reset();
        _pageErrorText->hide();
        _body->showLoading();
    }
    co_await _assets.run();
}

QCoro::Task<> MarketsScreen::_poll()
{
    // A load the user asked for brings the page itself; taking over from it would throw it away.
    if (_assets.isLoading())
        co_return;
    // Repeats the recorded request, so a page that failed is tried again: with 3 shown and 4
    // wanted this asks for 4, and success turns the page without another click.
    co_await _assets.run();
}

// Not a coroutine itself: it passes on the service's task. It takes its request from the fields,
// which lets a poll and a user's load share this one function.
QCoro::Task<ApiResult<MarketPage>> MarketsScreen::_fetch()
{
    return _service.list(_wanted, 20, _wantedSearch);
}

void MarketsScreen::_show(const MarketPage &page)
{
    // Has to be worked out before _page is overwritten. Going from page 2 to 3 gives true; a poll
    // that brings page 2 again gives false and stays silent, as does the first load, which has no
    // rows before it.
    const bool turned = !_rows.isEmpty() && page.page != _page;
    _rows = page.data;
    // The page number comes from the answer and not from _wanted, so the pager names the page
    // these rows belong to.
    _page = page.page;
    _pages = page.pages;
    _total = page.total;
    _lastLoad = QDateTime::currentDateTime();
    _pageError.reset();
    _table->setRows(_rows);
    _refresh();
    // Comes after _refresh(), which has just written the new "Page x of y" that is read out here.
    if (turned)
        AccessibleAlerts::say(_pageText, _pageText->text());
}

void MarketsScreen::_failed(const ApiFailure &failure)
{
    // A message is made when rows are on screen and a different page was wanted. When the shown
    // page itself fails to reload, the rows stay without a new message; with no rows at all,
    // _refresh() puts the failure in the body instead.
    if (!_rows.isEmpty() && _wanted != _page)
        _pageError = QStringLiteral("Page %1 did not load. ").arg(_wanted) + failure.text;
    // Sets the error text and makes it visible before it is announced.
    _refresh();
    if (_pageError)
        AccessibleAlerts::announce(_pageErrorText, *_pageError);
}

void MarketsScreen::onSearchChanged(const QString &)
{
    // Starting a running QTimer restarts it, so a burst of typing gives one load: changes at 0,
    // 200 and 350 ms lead to a single load at 750 ms. The text argument is not needed, as load()
    // reads the field when the timer fires.
    _searchTimer.start(searchDelay);
}

// `key` is a column id from columns(), such as "marketCap". The service is not asked again, so
// this orders the loaded page and not the whole market.
void MarketsScreen::sortBy(const QString &key)
{
    _table->toggleSort(_table->tableModel()->columnOf(key));
}

void MarketsScreen::goToPage(int page)
{
    // Checked against the page count of the last answer: with 5 pages, 0 and 6 are ignored. The
    // last test uses the shown page, so a page that failed to load can be asked for again.
    if (page < 1 || page > _pages || page == _page)
        return;
    detach(load(true, page));
}

QCoro::Task<ExportResult> MarketsScreen::exportTable() const
{
    // The export is named after the shown page, not the wanted one, so the name fits the rows even
    // after a failed turn.
    const QString page = QString::number(_page);
    return _table->exportShown(QStringLiteral("Markets (page %1)").arg(page),
                               QStringLiteral("talvix-markets-page-") + page);
}

void MarketsScreen::openChart(const MarketAsset &asset)
{
    openAssetChart(this, asset);
}

void MarketsScreen::_refresh()
{
    // _lastLoad is set in _show() alone, so after a failed reload the subtitle keeps the time of
    // the rows on screen.
    _subtitle->setText(_lastLoad ? QStringLiteral("Live · updated %1 · refreshes every 20s")
                                       .arg(_lastLoad->toString(QStringLiteral("HH:mm:ss")))
                                 : QStringLiteral("Live prices · refreshes every 20s"));
    _exportButton->setVisible(!_rows.isEmpty());
    _totalText->setText(QStringLiteral("%1 assets").arg(_total));
    _pageText->setText(QStringLiteral("Page %1 of %2").arg(_page).arg(_pages));
    // On page 1 of 1 both buttons are off; on page 2 of 3 both are on.
    _previous->setEnabled(_page > 1);
    _next->setEnabled(_page < _pages);
    _pageErrorText->setText(_pageError.value_or(QString()));
    _pageErrorText->setVisible(_pageError.has_value());
    // Rows win over a failure: a failed reload keeps the old rows visible, and the error takes
    // over the body when there are none. What is left, no failure and no rows, is a search without
    // matches.
    if (_assets.failure() && _rows.isEmpty())
        _body->showError(_assets.failure()->text);
    else if (!_rows.isEmpty())
        _body->showContent();
    else
        _body->showEmpty(QStringLiteral("search_off"), QStringLiteral("No assets found"),
                         QStringLiteral("Try a different name or symbol."));
}

void MarketsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _header->fitWindow(this);
}

} // namespace talvix
