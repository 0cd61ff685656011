/*
 * Shows the positions of one exchange connection as a searchable, sortable table with a chart
 * under a row and a journal note for each position. A load ends in _apply, which stores the
 * history and the journal and gives the rows to the table; _refresh then decides between loading,
 * empty, no match and the list, and runs again whenever the table has arranged its rows. The
 * journal lives beside the rows in _journal, and cells look it up as they are painted, so a
 * changed note needs a repaint but no new rows. _expandedKey names the one row whose chart is
 * open.
 */
#include "position-history-screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/markets/inline-symbol-chart.h"
#include "screens/trading/trade-journal-sheet.h"
#include "services/trading/trade-history.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/drop-down-button.h"
#include "widgets/export-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-back-button.h"
#include "widgets/refresh-button.h"
#include "widgets/scroll-column.h"
#include "widgets/table-delegate.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
constexpr int kMaxWidth = 900;
// Below this width _applyCompact takes the size column out of the table and narrows the margins.
constexpr int kCompactWidth = 700;
constexpr int kRowHeight = 64;
constexpr int kChartHeight = 320;

// The third value of each choice is the id of a column in _columns that has a sort key, so
// renaming such a column means changing it here too. The first choice is what sortBy falls back
// to.
const QList<SortChoice> &sortChoices()
{
    static const QList<SortChoice> choices{
        {QStringLiteral("recent"), QStringLiteral("Newest first"), QStringLiteral("openedAt"),
         Qt::DescendingOrder},
        {QStringLiteral("oldest"), QStringLiteral("Oldest first"), QStringLiteral("openedAt"),
         Qt::AscendingOrder},
        {QStringLiteral("pnl_desc"), QStringLiteral("PnL: high → low"), QStringLiteral("pnl"),
         Qt::DescendingOrder},
        {QStringLiteral("pnl_asc"), QStringLiteral("PnL: low → high"), QStringLiteral("pnl"),
         Qt::AscendingOrder},
    };
    return choices;
}

QColor sideColour(const PositionHistoryEntry &entry)
{
    return PositionHistoryScreen::isLong(entry) ? AppColors::gain() : AppColors::loss();
}

// A short text on a rounded tint of its colour, lined up in `box` by `alignment`; the width it took.
qreal paintBadge(QPainter &p, const QRectF &box, const QString &text, const QColor &ink, const QColor &fill,
                 Qt::Alignment alignment, qreal minWidth = 0)
{
    const QFont font = TextView::font(10.5, QFont::Bold);
    // Leaves 7 px on each side of the text unless minWidth asks for more: a 30 px text makes a 44
    // px badge, or 52 px with a minimum of 52, which evens out the widths of LONG and SHORT.
    const qreal width = std::max(minWidth, QFontMetricsF(font).horizontalAdvance(text) + 14);
    const qreal left = alignment & Qt::AlignRight ? box.right() - width : box.left();
    const QRectF badge(left, box.center().y() - 10, width, 20);
    paintBorderedBox(p, badge, fill, Qt::transparent, 6);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(badge, Qt::AlignCenter, text);
    return width;
}

// The chart under a row, with room around it.
class ChartDetail : public QWidget
{
public:
    explicit ChartDetail(const QString &symbol)
    {
        setObjectName(QStringLiteral("positionChart"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(TableDelegate::kPadding, 2, TableDelegate::kPadding, 14);
        chart = new InlineSymbolChart(symbol, kChartHeight);
        layout->addWidget(chart);
    }

    // The chart's height plus the layout's margins of 2 above and 14 below, 336 in all. The 16 has
    // to change along with those margins.
    QSize sizeHint() const override { return {0, kChartHeight + 16}; }

    InlineSymbolChart *chart;
};
} // namespace

// The order of the steps matters. The top bar makes the export button that _refresh uses, so it is
// built before the list, whose table can call _refresh. The first _refresh finds no entries and
// only hides that button. Loading starts last, when all widgets that a result touches exist.
PositionHistoryScreen::PositionHistoryScreen(ExchangeConnection connection, QWidget *parent)
    : QWidget(parent), _connection(std::move(connection)), _sorts(sortChoices(), QStringLiteral("recent"))
{
    setObjectName(QStringLiteral("positionHistoryScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildTopBar());
    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->centred()->setBottomGap(32);
    _state = new LoadStateView(_buildList());
    _state->setObjectName(QStringLiteral("historyBody"));
    _state->setErrorIcon(QStringLiteral("history"));
    _state->follow(_history);
    scroll->column()->addWidget(_state);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);
    _refresh();
    _history.start();
}

QWidget *PositionHistoryScreen::_buildTopBar()
{
    // As wide at most as the scrolled column below, so the title row and the table line up.
    _bar = new CentredColumn(kMaxWidth);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 18, 0, 14);
    line->setSpacing(12);
    line->addWidget(new PageBackButton);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    _title = new TextView(QStringLiteral("Position History"), TextView::font(20, QFont::Bold),
                          [](const AppColors &c) { return c.text(); });
    _title->setObjectName(QStringLiteral("historyTitle"));
    setAccessibleRole(_title, QAccessible::Heading);
    titles->addWidget(_title);
    // A connection without a label goes by its exchange's name, as it does in the title of an
    // export.
    const QString name = _connection.label.isEmpty() ? _connection.exchangeName : _connection.label;
    auto *subtitle = new TextView(name + QStringLiteral(" · ") + _connection.exchangeName, TextView::font(13),
                                  [](const AppColors &c) { return c.text(0.5); });
    subtitle->setObjectName(QStringLiteral("historySubtitle"));
    titles->addWidget(subtitle);
    line->addLayout(titles, 1);
    _exportButton = new ExportButton([this] { return exportHistory(); }, 20);
    _exportButton->setObjectName(QStringLiteral("historyExport"));
    line->addWidget(_exportButton);
    // The button holds a function that may be run later, so it keeps a guarded pointer: once the
    // screen is deleted the pointer is null and the refresh does nothing. After the wait no member
    // of the screen is used.
    QPointer self(this);
    auto *refresh = new RefreshButton(
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->load();
        },
        20);
    refresh->setObjectName(QStringLiteral("historyRefresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setAccessibleName(QStringLiteral("Refresh positions"));
    line->addWidget(refresh);
    _bar->column()->addWidget(row);
    return _bar;
}

QWidget *PositionHistoryScreen::_buildList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    _count = new TextView({}, TextView::font(14, QFont::DemiBold),
                          [](const AppColors &c) { return c.text(0.75); });
    _count->setObjectName(QStringLiteral("historyCount"));
    header->addWidget(_count, 1);
    _sort = new DropDownButton(QStringLiteral("sort"));
    _sort->setObjectName(QStringLiteral("historySort"));
    _sort->setToolTip(QStringLiteral("Sort"));
    connect(_sort, &DropDownButton::chosen, this, [this](const QVariant &key) { sortBy(key.toString()); });
    header->addWidget(_sort);
    column->addLayout(header);
    _search = new TableSearchField(QStringLiteral("Search symbol, side, status…"), 260);
    _search->setObjectName(QStringLiteral("historySearch"));
    column->addWidget(_search, 0, Qt::AlignLeft);

    _table = new RecordTable<PositionHistoryEntry>(_columns());
    _table->setKey(&PositionHistoryScreen::keyOf); // the refresh button reloads it while shown
    _table->setObjectName(QStringLiteral("historyTable"));
    _table->setAccessibleName(QStringLiteral("Positions"));
    _table->setAccessibleDescription(
        QStringLiteral("Enter opens a position's chart; J opens its journal note."));
    _table->setRowHeight(kRowHeight);
    _table->setMinimumTableWidth(560);
    // While no chart is open _expandedKey holds no value, which equals no key, so no row is
    // highlighted.
    _table->setHighlight([this](const PositionHistoryEntry &e) { return _expandedKey == keyOf(e); });
    _table->installEventFilter(this);
    // What the keys do, screen readers offer as the rows' actions: the chart, and in its column the journal.
    _table->setRowAction(QStringLiteral("Open chart"));
    _table->setCellAction(QStringLiteral("journal"), QStringLiteral("Open journal note"),
                          [this](const PositionHistoryEntry &entry) { detach(openJournal(entry)); });
    // A click on a cell whose column has an action of its own, as the journal column does, is left
    // to that action. Without the test the same click would also open or close the chart.
    connect(_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (_table->cellActionName(index.column()).isEmpty())
            toggleChart(_table->rowAt(index));
    });
    connect(_table, &TableView::activated, this, [this](const QModelIndex &index) {
        if (_table->cellActionName(index.column()).isEmpty())
            toggleChart(_table->rowAt(index));
    });
    // The table's order can change other than through the drop-down, so _sorts takes the order
    // over from the table before the menu and its label are set again.
    connect(_table, &TableView::sorted, this, [this] {
        _sorts.follow(_table);
        _showSort();
    });
    // A long history is taken, searched and sorted in a worker: what shows follows once it is done.
    connect(_table, &TableView::arranged, this, &PositionHistoryScreen::_refresh);
    column->addWidget(_table);
    _noMatch = new TextView(QStringLiteral("No positions match your search."), TextView::font(14),
                            [](const AppColors &c) { return c.text(0.5); });
    _noMatch->setObjectName(QStringLiteral("historyNoMatch"));
    _noMatch->setAlignment(Qt::AlignCenter);
    _noMatch->setContentsMargins(0, 24, 0, 24);
    _noMatch->hide(); // until the rows loaded are in and a search leaves none
    column->addWidget(_noMatch);
    connect(_search, &TableSearchField::changed, _table, &TableView::setQuery);
    // Sets the starting order before there are rows. It has to come after the table and the
    // drop-down are made, because sortBy reaches both.
    sortBy(sortKey());
    return list;
}

// Describes each column once for the screen, the search and the export. Entries such as side,
// status or closedAt have no header and no painter: they only give the search a text or the export
// a value. Where a cell is painted by hand, its text function says the same in words, so a change
// to one usually needs the other. The functions that capture this read _journal and _journalFailed
// at the time of the call, not when the columns are made.
QList<TableColumn<PositionHistoryEntry>> PositionHistoryScreen::_columns()
{
    using Row = PositionHistoryEntry;
    const auto text = [](const QString &value) { return QJsonValue(value); };
    const auto time = [](const std::optional<QDateTime> &value) {
        // A missing time is exported as an empty string, not as a date; a known one keeps its
        // milliseconds.
        return QJsonValue(value ? value->toString(Qt::ISODateWithMs) : QString());
    };
    const auto journalText = [this](const Row &e) {
        // The failure comes before the lookup, since _journal may still hold notes of an earlier
        // load that cannot be opened now.
        if (_journalFailed)
            return QStringLiteral("Journal unavailable");
        return _hasNote(e) ? QStringLiteral("Edit journal") : QStringLiteral("Add journal note");
    };
    return {
        {.id = QStringLiteral("symbol"),
         .header = QStringLiteral("Position"),
         .flex = 6,
         .text =
             [this](const Row &e) {
                 QString line = (isLong(e) ? QStringLiteral("LONG ") : QStringLiteral("SHORT ")) + e.symbol;
                 // Leverage is rounded to a whole number, so 9.6 reads "10x", and one of 0 is left
                 // out.
                 if (e.leverage > 0)
                     line +=
                         QStringLiteral(" ") + QString::number(std::llround(e.leverage)) + QLatin1Char('x');
                 const auto note = _journal.constFind(e.id);
                 // A position with no stored note is not in the map, so the iterator must be
                 // tested before it is used. The text names at most four tags, the same number
                 // that the painter considers.
                 if (note != _journal.cend() && !note->tags.isEmpty())
                     line += QStringLiteral(", tags ") + note->tags.mid(0, 4).join(QStringLiteral(", "));
                 return line;
             },
         .search = [](const Row &e) { return e.symbol; },
         .exportAs = ExportColumn{QStringLiteral("symbol"), QStringLiteral("Symbol"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.symbol); },
         .paint =
             [this](QPainter &p, const QRectF &box, const Row &e, const CellContext &cell) {
                 const QColor side = sideColour(e);
                 paintBadge(p, box, isLong(e) ? QStringLiteral("LONG") : QStringLiteral("SHORT"), side,
                            AppColors::withOpacity(side, 0.14), Qt::AlignLeft, 52);
                 // The text starts 64 px in: the badge's minimum width of 52 and a gap of 12.
                 const QRectF rest = box.adjusted(64, 0, 0, 0);
                 const auto note = _journal.constFind(e.id);
                 const QStringList tags = note != _journal.cend() ? note->tags.mid(0, 4) : QStringList();
                 const QFont symbolFont = TextView::font(14, QFont::DemiBold);
                 const qreal lineHeight = QFontMetricsF(symbolFont).height();
                 // Without tags the symbol line is centred in the row; with tags it moves up to
                 // leave room for the chips under it.
                 const qreal top = tags.isEmpty() ? box.center().y() - lineHeight / 2 : box.top() + 10;
                 const QString leverage = e.leverage > 0
                                              ? QString::number(std::llround(e.leverage)) + QLatin1Char('x')
                                              : QString();
                 const QFont leverageFont = TextView::font(11);
                 const qreal leverageWidth =
                     leverage.isEmpty() ? 0 : QFontMetricsF(leverageFont).horizontalAdvance(leverage) + 8;
                 // A long symbol gives way to the leverage, not the other way round. With 150 px
                 // to fill and a leverage text of 20 px, leverageWidth is 28 and the symbol gets
                 // 122 at most; the leverage then starts at 128 and its text ends at 148.
                 const qreal symbolWidth = std::min(QFontMetricsF(symbolFont).horizontalAdvance(e.symbol) + 1,
                                                    rest.width() - leverageWidth);
                 TableDelegate::paintLine(p, QRectF(rest.left(), top, symbolWidth, lineHeight), e.symbol,
                                          symbolFont, cell.colors.text(), Qt::AlignLeft);
                 if (!leverage.isEmpty())
                     TableDelegate::paintLine(
                         p, QRectF(rest.left() + symbolWidth + 6, top, leverageWidth, lineHeight), leverage,
                         leverageFont, cell.colors.text(0.5), Qt::AlignLeft);
                 qreal x = rest.left();
                 const QFont tagFont = TextView::font(10.5, QFont::DemiBold);
                 for (const QString &tag : tags) {
                     const qreal width = QFontMetricsF(tagFont).horizontalAdvance(tag) + 14;
                     // Stops at the first tag that does not fit, even if a later one would. In 200
                     // px, chips of 90, 70 and 60 px start at 0, 95 and 170; the third would end
                     // at 230, so two are drawn.
                     if (x + width > rest.right())
                         break;
                     const QRectF chip(x, top + lineHeight + 5, width, 18);
                     paintBorderedBox(p, chip, AppColors::withOpacity(AppColors::accent(), 0.12),
                                      Qt::transparent, 9);
                     p.setFont(tagFont);
                     p.setPen(AppColors::accent());
                     p.drawText(chip, Qt::AlignCenter, tag);
                     x += width + 5;
                 }
             }},
        {.id = QStringLiteral("side"),
         .search = [](const Row &e) { return e.side; },
         .exportAs = ExportColumn{QStringLiteral("side"), QStringLiteral("Side"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.side.toUpper()); }},
        {.id = QStringLiteral("status"),
         .search = [](const Row &e) { return e.status; },
         .exportAs = ExportColumn{QStringLiteral("status"), QStringLiteral("Status"), QStringLiteral("text")},
         .exportValue = [text](const Row &e) { return text(e.status.toUpper()); }},
        {.id = QStringLiteral("size"),
         .header = QStringLiteral("Size · Price"),
         .flex = 3,
         .alignment = Qt::AlignRight,
         .text =
             [](const Row &e) {
                 // One field serves both states: markPrice is worded as the current mark while the
                 // position is open and as the exit price once it is closed.
                 return sizedFigureText(e.size) + QStringLiteral(" @ ") + sizedFigureText(e.entryPrice) +
                        (e.isOpen() ? QStringLiteral(", mark ") : QStringLiteral(", exit ")) +
                        sizedFigureText(e.markPrice);
             },
         .exportAs = ExportColumn{QStringLiteral("size"), QStringLiteral("Size"), QStringLiteral("number")},
         .exportValue = [](const Row &e) { return QJsonValue(e.size); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &e, const CellContext &cell) {
                 TableDelegate::paintLines(
                     p, box, sizedFigureText(e.size) + QStringLiteral(" @ ") + sizedFigureText(e.entryPrice),
                     TextView::font(13), cell.colors.text(0.85),
                     (e.isOpen() ? QStringLiteral("mark ") : QStringLiteral("exit ")) +
                         sizedFigureText(e.markPrice),
                     TextView::font(12), cell.colors.text(0.5), Qt::AlignRight);
             }},
        {.id = QStringLiteral("entryPrice"),
         .exportAs =
             ExportColumn{QStringLiteral("entryPrice"), QStringLiteral("Entry"), QStringLiteral("number")},
         .exportValue = [](const Row &e) { return QJsonValue(e.entryPrice); }},
        {.id = QStringLiteral("markPrice"),
         .exportAs = ExportColumn{QStringLiteral("markPrice"), QStringLiteral("Exit / Mark"),
                                  QStringLiteral("number")},
         .exportValue = [](const Row &e) { return QJsonValue(e.markPrice); }},
        {.id = QStringLiteral("leverage"),
         .exportAs =
             ExportColumn{QStringLiteral("leverage"), QStringLiteral("Leverage"), QStringLiteral("number")},
         .exportValue = [](const Row &e) { return QJsonValue(e.leverage); }},
        {.id = QStringLiteral("pnl"),
         .header = QStringLiteral("PnL"),
         .flex = 3,
         .alignment = Qt::AlignRight,
         .text =
             [](const Row &e) {
                 // The words after the amount say what the painted OPEN or CLOSED badge shows.
                 return signedDollarText(e.pnl) +
                        (e.isOpen() ? QStringLiteral(", open") : QStringLiteral(", closed"));
             },
         .sortKey = [](const Row &e) { return QVariant(e.pnl); },
         .exportAs =
             ExportColumn{QStringLiteral("pnl"), QStringLiteral("PnL (USD)"), QStringLiteral("currency")},
         .exportValue = [](const Row &e) { return QJsonValue(e.pnl); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &e, const CellContext &cell) {
                 const QFont font = TextView::font(14, QFont::Bold);
                 const qreal lineHeight = QFontMetricsF(font).height();
                 // Centres amount and badge as one block: the 24 is the gap of 4 plus the badge's
                 // height of 20. With a line of 17 px the block is 41 px high and starts 20.5 px
                 // above the middle.
                 const qreal top = box.center().y() - (lineHeight + 24) / 2;
                 // A result of exactly 0 is painted in the gain colour.
                 TableDelegate::paintLine(p, QRectF(box.left(), top, box.width(), lineHeight),
                                          signedDollarText(e.pnl), font,
                                          e.pnl >= 0 ? AppColors::gain() : AppColors::loss(), Qt::AlignRight);
                 const QRectF badge(box.left(), top + lineHeight + 4, box.width(), 20);
                 if (e.isOpen())
                     paintBadge(p, badge, QStringLiteral("OPEN"), AppColors::accent(),
                                AppColors::withOpacity(AppColors::accent(), 0.14), Qt::AlignRight);
                 else
                     paintBadge(p, badge, QStringLiteral("CLOSED"), cell.colors.text(0.5),
                                cell.colors.text(0.06), Qt::AlignRight);
             }},
        {.id = QStringLiteral("openedAt"),
         .header = QStringLiteral("Time"),
         .flex = 4,
         .text = [](const Row &e) { return dateLine(e); },
         .sortKey = [](const Row &e) { return QVariant(double(openTs(e))); },
         .exportAs =
             ExportColumn{QStringLiteral("openedAt"), QStringLiteral("Opened"), QStringLiteral("date")},
         .exportValue = [time](const Row &e) { return time(e.openedAt); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &e, const CellContext &cell) {
                 const auto [first, second] = dateLines(e);
                 TableDelegate::paintLines(p, box, first, TextView::font(13), cell.colors.text(0.85), second,
                                           TextView::font(12), cell.colors.text(0.5), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("closedAt"),
         .exportAs =
             ExportColumn{QStringLiteral("closedAt"), QStringLiteral("Closed"), QStringLiteral("date")},
         .exportValue = [time](const Row &e) { return time(e.closedAt); }},
        {.id = QStringLiteral("journal"),
         .flex = 1,
         .alignment = Qt::AlignCenter,
         .text = journalText,
         .tooltip = journalText,
         .paint =
             [this](QPainter &p, const QRectF &box, const Row &e, const CellContext &cell) {
                 const QRectF icon(box.center().x() - 11, box.center().y() - 11, 22, 22);
                 if (_journalFailed)
                     Icon::paint(p, icon, QStringLiteral("sync_problem"), AppColors::warning());
                 else if (_hasNote(e))
                     Icon::paint(p, icon, QStringLiteral("sticky_note_2"), AppColors::accent());
                 else
                     Icon::paint(p, icon, QStringLiteral("note_add"), cell.colors.text(0.35));
             }},
    };
}

// An entry can be stored and still be empty, which counts as no note, so presence in the map is
// not enough.
bool PositionHistoryScreen::_hasNote(const PositionHistoryEntry &entry) const
{
    const auto note = _journal.constFind(entry.id);
    return note != _journal.cend() && !note->isEmpty();
}

// Drops the entries before it asks for new ones. This hides the export button, and a late signal
// from the table cannot bring the old list back over the spinner, because _refresh returns early
// without entries. It is no coroutine itself: both steps run at the call, and the caller waits on
// the task of the reload.
QCoro::Task<> PositionHistoryScreen::load()
{
    _entries.reset();
    _refresh();
    return _history.reload();
}

// Takes in a finished load. The journal is set before the rows, because cells look their notes up
// while they are painted. The table may still be taking the rows when setRows returns; _refresh
// then shows the loading state and is called again by the table's arranged signal.
void PositionHistoryScreen::_apply(const TradeHistory &loaded)
{
    _entries = loaded.history;
    // A journal that could not be read keeps what was read before, and no note opens until it is read.
    _journalFailed = !loaded.journal;
    if (loaded.journal)
        _journal = *loaded.journal;
    _table->setRows(*_entries);
    _refresh();
}

// Picks what the body shows, and the order of the tests matters: no entries yet, rows still on
// their way into the table, an empty history, then the list. An empty history and a search without
// matches are told apart by _entries, which knows nothing of the search.
void PositionHistoryScreen::_refresh()
{
    _exportButton->setVisible(_entries && !_entries->isEmpty() && !_table->isTakingRows());
    if (!_entries)
        return; // the load shows its spinner or its failure
    if (_table->isTakingRows()) {
        _state->showLoading(); // until the table holds the history loaded
        return;
    }
    if (_entries->isEmpty()) {
        _state->showEmpty(
            QStringLiteral("history"), QStringLiteral("No position history yet."),
            QStringLiteral("Positions are tracked from the moment they appear on this connection."));
        return;
    }
    // Counts the whole history, so the figure stays the same while a search narrows the table.
    const qsizetype count = _entries->size();
    _count->setText(QString::number(count) +
                    (count == 1 ? QStringLiteral(" position") : QStringLiteral(" positions")));
    const bool matches = _table->shownRowCount() > 0;
    _table->setVisible(matches);
    _noMatch->setVisible(!matches);
    // Journal icons and tags come from _journal and not from the rows, so the visible cells are
    // repainted even if the rows are the same.
    _table->viewport()->update();
    _state->showContent();
}

// Sorts by one of the keys in sortChoices. If _sorts turns the key down, as it may an unknown one,
// the first choice, newest first, is used instead, so the table and the drop-down still agree.
void PositionHistoryScreen::sortBy(const QString &key)
{
    if (!_sorts.sort(_table, key))
        _sorts.sort(_table, sortChoices().first().key);
    _showSort();
}

void PositionHistoryScreen::_showSort()
{
    _sort->setChoices(_sorts.menu());
    _sort->setLabel(_sorts.label());
}

// Opens the chart under a row, or closes it when that row's chart is the open one. Since
// _expandedKey holds a single key, opening a second row moves the chart there: with A open, a
// click on B stores B and sets a new detail.
void PositionHistoryScreen::toggleChart(const PositionHistoryEntry &entry)
{
    const QString key = keyOf(entry);
    if (_expandedKey == key) {
        _expandedKey.reset();
        _table->setRowDetail(nullptr, {});
    } else {
        // Set before the detail is handed over, because the function passed with it compares rows
        // against this key. It goes by key and not by row number, as sorting, searching and
        // reloading move rows about.
        _expandedKey = key;
        _table->setRowDetail(new ChartDetail(entry.symbol),
                             [this](int row) { return _expandedKey == keyOf(_table->records()->row(row)); });
    }
    _table->viewport()->update();
}

// Takes the entry by value, because the coroutine goes on after its caller has returned and the
// table's rows can be replaced while the sheet is open.
QCoro::Task<> PositionHistoryScreen::openJournal(PositionHistoryEntry entry)
{
    // Notes are stored by id. The substitute key that keyOf builds serves the table only, so a
    // position without an id cannot have a note.
    if (entry.id.isEmpty()) {
        AppToast::error(QStringLiteral("This trade can't be journaled yet."));
        co_return;
    }
    if (_journalFailed) {
        // An editor opened without the stored note would overwrite it.
        AppToast::error(QStringLiteral("Your journal could not be loaded. Refresh to try again."));
        co_return;
    }
    // The screen can be deleted while the sheet is open, so it is held by a guarded pointer that
    // is tested after the wait, before any member is touched.
    QPointer self(this);
    const auto stored = _journal.constFind(entry.id);
    // The note is copied out of the map before the wait. A reload during it may replace _journal,
    // and the iterator would then no longer be valid.
    const std::optional<JournalEntry> existing =
        stored == _journal.cend() ? std::nullopt : std::optional<JournalEntry>(*stored);
    const std::optional<JournalEntry> saved =
        co_await showTradeJournalSheet(this, _connection.id, existing, entry.symbol, entry.id, entry.pnl);
    if (!self || !saved)
        co_return;
    // A note saved with nothing in it is a deletion: its entry leaves the map instead of staying
    // there empty.
    if (saved->isEmpty())
        _journal.remove(entry.id);
    else
        _journal.insert(entry.id, *saved);
    // The history store is told of the same change, with no value standing for a note that was
    // cleared.
    HistoryStore::instance().noteSaved(_connection.id, entry.id,
                                       saved->isEmpty() ? std::nullopt : std::optional<JournalEntry>(*saved));
    _table->viewport()->update();
}

QCoro::Task<ExportResult> PositionHistoryScreen::exportHistory() const
{
    const QString name = _connection.label.isEmpty() ? _connection.exchangeName : _connection.label;
    // A connection labelled "Main" gives the title "Main Positions".
    return _table->exportShown(name + QStringLiteral(" Positions"),
                               QStringLiteral("talvix-position-history"));
}

void PositionHistoryScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyCompact();
}

void PositionHistoryScreen::_applyCompact()
{
    const bool compact = width() < kCompactWidth;
    // Resize events come in numbers while a window is dragged, so fonts, margins and columns are
    // touched only when the width crosses the limit: 699 is compact, 700 is not.
    if (compact == _compact)
        return;
    _compact = compact;
    _bar->setSideMargin(compact ? 16 : 24);
    // The scroll column is not kept as a member, so it is looked up among the children. It gets
    // the same margin as the title bar to stay in line with it.
    if (auto *scroll = findChild<ScrollColumn *>())
        scroll->centred()->setSideMargin(compact ? 16 : 24);
    _title->setFont(TextView::font(compact ? 17 : 20, QFont::Bold));
    _table->setColumnShown(QStringLiteral("size"), !compact);
}

// Sees the table's key presses before the table does. Returning true keeps a handled key from it;
// otherwise the table could answer Enter with activated as well, and the chart just opened would
// be closed again. Other keys, and Enter on a column with its own action, pass on to the table.
bool PositionHistoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    // On the focused row, Enter or the space bar opens the chart as a tap does (the journal in its column),
    // and J opens the journal.
    if (watched == _table && event->type() == QEvent::KeyPress) {
        const QModelIndex current = _table->currentIndex();
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        if (current.isValid() && press && _table->cellActionName(current.column()).isEmpty()) {
            toggleChart(_table->rowAt(current));
            return true;
        }
        if (current.isValid() && key == Qt::Key_J) {
            detach(openJournal(_table->rowAt(current)));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the name by which the table, the highlight and the open chart know a position. The id is
// used when there is one; otherwise symbol and opening time are joined, as in
// "BTCUSDT-1700000000000".
QString PositionHistoryScreen::keyOf(const PositionHistoryEntry &entry)
{
    if (!entry.id.isEmpty())
        return entry.id;
    return entry.symbol + QLatin1Char('-') + QString::number(openTs(entry));
}

// A position without an opening time counts as 0, so it sorts as the oldest: last under newest
// first, first under oldest first. As a sort key the value becomes a double, which holds
// present-day milliseconds exactly.
qint64 PositionHistoryScreen::openTs(const PositionHistoryEntry &entry)
{
    return entry.openedAt ? entry.openedAt->toMSecsSinceEpoch() : 0;
}

// The side is compared as it stands, letter case included, and every value other than these two
// counts as short. Badge, colour and spoken text all rest on this answer.
bool PositionHistoryScreen::isLong(const PositionHistoryEntry &entry)
{
    return entry.side == QLatin1String("buy") || entry.side == QLatin1String("long");
}

// Shown in the user's local time, to the minute; the export writes the stored time instead,
// without this conversion.
QString PositionHistoryScreen::fmtDate(const std::optional<QDateTime> &time)
{
    return time ? time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("—");
}

// Gives the time a position was held in one unit, rounded down, with its separator in front so
// that it can be added straight to a date. 59 minutes reads 59m, 90 minutes 1h, 47 hours 47h and
// 50 hours 2d. If either end is missing the text is empty and nothing is added.
QString PositionHistoryScreen::duration(const PositionHistoryEntry &entry)
{
    if (!entry.openedAt || !entry.closedAt)
        return {};
    const qint64 seconds = entry.openedAt->msecsTo(*entry.closedAt) / 1000;
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral(" · %1m").arg(minutes);
    const qint64 hours = seconds / 3600;
    if (hours < 48)
        return QStringLiteral(" · %1h").arg(hours);
    return QStringLiteral(" · %1d").arg(seconds / 86400);
}

// Makes the two lines of the time cell. For a closed position the second line holds the arrow, the
// closing time and the duration, such as " · 3h" at its end; an open one has no end to show and
// says so.
QPair<QString, QString> PositionHistoryScreen::dateLines(const PositionHistoryEntry &entry)
{
    if (entry.isOpen())
        return {QStringLiteral("Opened ") + fmtDate(entry.openedAt), QStringLiteral("still open")};
    return {fmtDate(entry.openedAt), QStringLiteral("→ ") + fmtDate(entry.closedAt) + duration(entry)};
}

QString PositionHistoryScreen::dateLine(const PositionHistoryEntry &entry)
{
    const auto [first, second] = dateLines(entry);
    // The second line of a closed position already begins with an arrow, so a space is enough
    // there; for an open one a dot parts the two.
    return first + (entry.isOpen() ? QStringLiteral(" · ") : QStringLiteral(" ")) + second;
}

} // namespace talvix
