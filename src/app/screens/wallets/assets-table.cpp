/*
 * Builds the card's widgets once and afterwards steers them from one place. load() starts the
 * request; a reply arrives in the success callback of _held, which stores it in _assets and hands
 * the rows to the table, while a failure arrives through onFailure. Both then call _refresh(),
 * which chooses between skeleton, error, empty message and table. The search field and the table's
 * arranged signal lead there too, because they can change how many rows are left to show. What a
 * cell shows, sorts by, matches in a search and exports is declared per column in columns().
 */
#include "assets-table.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "services/api-client.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/export-button.h"
#include "widgets/load-state-view.h"
#include "widgets/refresh-button.h"
#include "widgets/remote-icon.h"
#include "widgets/table-delegate.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
// Passed to the table as its minimum width; the row height and the icon size below belong
// together, as the first column centres the icon in its cell.
constexpr int kMinimumTableWidth = 560;
constexpr int kRowHeight = 60;
constexpr int kIcon = 30;

// The networks joined by commas, or the asset's name when it lists none. An asset on "Ethereum"
// and "Tron" gives "Ethereum, Tron".
QString subline(const HeldAsset &asset)
{
    return asset.networks.isEmpty() ? asset.name : asset.networks.join(QStringLiteral(", "));
}

void paintIcon(QPainter &p, const QRectF &circle, const HeldAsset &asset, QWidget *view)
{
    // brand() replaces an unreadable colour with the accent, so the letter and its 15% tint below
    // have a colour for any asset.
    const QColor brand = AssetsTable::brand(asset.color);
    paintRemoteIcon(p, circle, asset.icon, IconShape::circle,
                    {firstLetter(asset.symbol), AppColors::withOpacity(brand, 0.15), brand, 12}, view);
}

// Describes the table column by column. "name", "networks" and "percent" have no header, text or
// paint: they add to the export, and "name" also to the search, so a query can match the symbol or
// the name but not a network. An asset without networks exports an empty networks value, while its
// line in the table falls back to the name. Sorting and export work on the raw numbers, not on the
// formatted texts.
QList<TableColumn<HeldAsset>> columns()
{
    using Row = HeldAsset;
    // The export functions below capture this by value because they run after columns() has
    // returned.
    const auto number = [](double value) { return QJsonValue(value); };
    return {
        {.id = QStringLiteral("asset"),
         .header = QStringLiteral("Asset"),
         .flex = 3,
         .text = [](const Row &a) { return a.symbol + QStringLiteral(", ") + subline(a); },
         .sortKey = [](const Row &a) { return QVariant(a.symbol.toLower()); },
         .search = [](const Row &a) { return a.symbol; },
         .exportAs = ExportColumn{QStringLiteral("symbol"), QStringLiteral("Asset"), QStringLiteral("text")},
         .exportValue = [](const Row &a) { return QJsonValue(a.symbol); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &cell) {
                 // Centred vertically: in a box 60 high starting at 0 the centre is 30, so the
                 // 30-pixel icon runs from 15 to 45.
                 paintIcon(p, QRectF(box.left(), box.center().y() - kIcon / 2.0, kIcon, kIcon), a, cell.view);
                 // The text starts 40 pixels in, which is the icon's 30 and a gap of 10; it has to
                 // move along if kIcon changes.
                 TableDelegate::paintLines(p, box.adjusted(kIcon + 10, 0, 0, 0), a.symbol,
                                           TextView::font(14, QFont::DemiBold), cell.colors.text(),
                                           subline(a), TextView::font(11), cell.colors.text(0.45),
                                           Qt::AlignLeft);
             }},
        {.id = QStringLiteral("name"),
         .search = [](const Row &a) { return a.name; },
         .exportAs = ExportColumn{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("text")},
         .exportValue = [](const Row &a) { return QJsonValue(a.name); }},
        {.id = QStringLiteral("networks"),
         .exportAs =
             ExportColumn{QStringLiteral("networks"), QStringLiteral("Networks"), QStringLiteral("text")},
         .exportValue = [](const Row &a) { return QJsonValue(a.networks.join(QStringLiteral(", "))); }},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text = [](const Row &a) { return AssetsTable::price(a.priceUsd); },
         .sortKey = [](const Row &a) { return QVariant(a.priceUsd); },
         .exportAs = ExportColumn{QStringLiteral("priceUsd"), QStringLiteral("Price (USD)"),
                                  QStringLiteral("currency")},
         .exportValue = [number](const Row &a) { return number(a.priceUsd); }},
        {.id = QStringLiteral("change"),
         .header = QStringLiteral("24h Change"),
         .flex = 2,
         .alignment = Qt::AlignHCenter,
         .text = [](const Row &a) { return changeText(a.change24hPercent); },
         .sortKey = [](const Row &a) { return QVariant(a.change24hPercent); },
         .exportAs = ExportColumn{QStringLiteral("change24hPercent"), QStringLiteral("24h Change"),
                                  QStringLiteral("percent")},
         .exportValue = [number](const Row &a) { return number(a.change24hPercent); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &) {
                 // No change counts as a gain, so 0% is painted in the gain colour.
                 const bool up = a.change24hPercent >= 0;
                 const QColor colour = up ? AppColors::gain() : AppColors::loss();
                 const QString text = changeText(a.change24hPercent);
                 const QFont font = TextView::font(12, QFont::DemiBold);
                 // The pill follows its text, with 8 pixels of room on either side: a text 44 wide
                 // gives a pill of 60, starting 30 left of the cell's centre. The font is measured
                 // here and has to be the one set for drawing below.
                 const qreal width = QFontMetricsF(font).horizontalAdvance(text) + 16;
                 const QRectF pill(box.center().x() - width / 2, box.center().y() - 12, width, 24);
                 p.setPen(Qt::NoPen);
                 p.setBrush(AppColors::withOpacity(colour, 0.12));
                 drawRoundedRectInBands(p, pill, 8);
                 p.setFont(font);
                 p.setPen(colour);
                 p.drawText(pill, Qt::AlignCenter, text);
             }},
        {.id = QStringLiteral("holdings"),
         .header = QStringLiteral("Holdings"),
         .flex = 2,
         .alignment = Qt::AlignHCenter,
         .text = [](const Row &a) { return AssetsTable::amount(a.amount) + QLatin1Char(' ') + a.symbol; },
         .sortKey = [](const Row &a) { return QVariant(a.amount); },
         .exportAs =
             ExportColumn{QStringLiteral("amount"), QStringLiteral("Holdings"), QStringLiteral("number")},
         .exportValue = [number](const Row &a) { return number(a.amount); }},
        {.id = QStringLiteral("value"),
         .header = QStringLiteral("Value"),
         .flex = 2,
         .alignment = Qt::AlignRight,
         .text =
             [](const Row &a) {
                 // This text follows the chosen currency, while the sort key and the export stay
                 // on valueUsd, so neither the order nor the exported numbers depend on that
                 // choice.
                 return Currency::format(a.valueUsd, true) + QStringLiteral(", ") +
                        roughPercentText(a.percent);
             },
         .sortKey = [](const Row &a) { return QVariant(a.valueUsd); },
         .exportAs = ExportColumn{QStringLiteral("valueUsd"), QStringLiteral("Value (USD)"),
                                  QStringLiteral("currency")},
         .exportValue = [number](const Row &a) { return number(a.valueUsd); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &a, const CellContext &cell) {
                 // The same two values as in the column's text, here on two lines with the share
                 // fainter below the value.
                 TableDelegate::paintLines(p, box, Currency::format(a.valueUsd, true),
                                           TextView::font(13, QFont::DemiBold), cell.colors.text(),
                                           roughPercentText(a.percent), TextView::font(11),
                                           cell.colors.text(0.45), Qt::AlignRight);
             }},
        {.id = QStringLiteral("percent"),
         .exportAs = ExportColumn{QStringLiteral("percent"), QStringLiteral("Portfolio %"),
                                  QStringLiteral("percent")},
         .exportValue = [number](const Row &a) { return number(a.percent); }},
    };
}
} // namespace

// Puts the header, the search field and the body under each other. The load comes last because
// _refresh(), which it calls, uses the count, the export button, the search field, the table and
// the body without null checks.
AssetsTable::AssetsTable(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("assetsTable"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new TextView(QStringLiteral("My Assets"), TextView::font(17, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    header->addWidget(title);
    _count = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.4); });
    _count->setObjectName(QStringLiteral("assetsCount"));
    header->addWidget(_count);
    header->addStretch(1);
    _exportButton = new ExportButton([this] { return exportTable(); }, 17);
    header->addWidget(_exportButton);
    // The button is given the task of load() itself, whereas "Retry" and the first load detach
    // theirs.
    auto *refresh = new RefreshButton([this] { return load(); }, 17);
    refresh->setAccessibleName(QStringLiteral("Refresh assets"));
    header->addWidget(refresh);
    column->addLayout(header);

    _search = new TableSearchField(QStringLiteral("Search assets"), 180);
    _search->setObjectName(QStringLiteral("assetsSearch"));
    column->addWidget(_search);

    _table = new RecordTable<HeldAsset>(columns());
    // The symbol identifies a row, so the list needs a different symbol for each asset.
    _table->setKey([](const HeldAsset &a) { return a.symbol; });
    _table->setObjectName(QStringLiteral("assetsGrid"));
    _table->setAccessibleName(QStringLiteral("My Assets"));
    _table->setRowHeight(kRowHeight);
    _table->setMinimumTableWidth(kMinimumTableWidth);
    // Largest holdings first. This comes before arranged is connected, so nothing it emits can
    // reach _refresh() while _body is still null.
    _table->sortBy(QStringLiteral("value"), Qt::DescendingOrder);
    // The query goes to the table first, since _refresh() then asks it how many rows are left.
    connect(_search, &TableSearchField::changed, this, [this](const QString &query) {
        _table->setQuery(query);
        _refresh();
    });
    connect(_table, &TableView::arranged, this, &AssetsTable::_refresh);
    // A repaint is enough here: the rows hold dollar values, and the value cell formats them each
    // time it is painted.
    connect(&Currency::notifier(), &Currency::changed, _table->viewport(), qOverload<>(&QWidget::update));

    _body = new LoadStateView(_table);
    _body->setObjectName(QStringLiteral("assetsBody"));
    _body->setSkeleton(4);
    _body->setErrorIcon(QStringLiteral("error_outline"));
    _body->setRetriesWhileShown(true);
    connect(_body, &LoadStateView::retry, this, [this] { detach(load()); });
    column->addWidget(_body);
    // Success refreshes the card from the callback given to _held; a failure does not pass through
    // that one and needs its own.
    _held.onFailure([this](const ApiFailure &) { _refresh(); });
    detach(load());
}

// Starts the request before refreshing, so that _refresh() already finds isLoading() set and can
// show the skeleton. The task is returned without being awaited, which leaves waiting for it or
// detaching it to the caller.
QCoro::Task<> AssetsTable::load()
{
    QCoro::Task<> loading = _held.run();
    _refresh();
    return loading;
}

// Derives the whole view from _assets, the state of _held and the table, so it can be called at
// any time after construction. The order of the branches matters: loading and failure are ruled
// out before an empty list is reported, and an empty list before a search without matches.
void AssetsTable::_refresh()
{
    // False both before the first reply and after a reply with no assets; count, export and search
    // have nothing to work on in either case and are hidden.
    const bool held = _assets && !_assets->assets.isEmpty();
    _count->setVisible(held);
    _exportButton->setVisible(held);
    _search->setVisible(held);
    if (held)
        _count->setText(QStringLiteral("%1 held").arg(_assets->assets.size()));
    // A failure counts only while no load is running, so a retry with assets from earlier shows
    // the table again instead of the old error. The skeleton appears only if there has been no
    // reply yet. The last loading branch covers rows the table is still taking in, which would
    // otherwise be reported as a search without matches.
    const std::optional<ApiFailure> &failure = _held.failure();
    if (_held.isLoading() && !_assets)
        _body->showLoading();
    // A reload without a reply keeps the table.
    else if (!_held.isLoading() && failure && !(failure->kind == ApiFailureKind::noReply && _assets))
        _body->showError(failure->text);
    else if (!held)
        _body->showEmpty(QStringLiteral("account_balance_wallet"),
                         QStringLiteral("No assets yet.\nAdd a wallet to see your holdings here."));
    else if (_table->isTakingRows() && _table->records()->rowCount() == 0)
        _body->showLoading();
    else if (_table->shownRowCount() == 0)
        _body->showEmpty(QStringLiteral("search_off"), QStringLiteral("No assets match your search."));
    else
        _body->showContent();
}

// The key is a column id from columns(), such as "price" or "holdings".
void AssetsTable::sortBy(const QString &key)
{
    _table->toggleSort(_table->tableModel()->columnOf(key));
}

QCoro::Task<ExportResult> AssetsTable::exportTable() const
{
    return _table->exportShown(QStringLiteral("My Assets"), QStringLiteral("talvix-my-assets"));
}

// Uses the toman format only with a known, positive rate; without one the price stays in dollars
// even if toman is chosen. A dollar price of 0.00005 becomes "<$0.0001", while 0 and exactly
// 0.0001 go on to the normal rounding.
QString AssetsTable::price(double usd)
{
    const std::optional<double> rate = Currency::rate();
    if (Currency::isToman() && rate && *rate > 0)
        return Currency::format(usd);
    // The lower bound keeps a price of zero from being shown as a tiny one.
    if (usd > 0 && usd < 0.0001)
        return QStringLiteral("<$0.0001");
    return withDollarSign(roundedPriceText(usd));
}

// From 1000 upwards two decimals are kept, so 1234.567 becomes "1234.57" and 1000 becomes
// "1000.00"; smaller amounts are left to coinAmountText().
QString AssetsTable::amount(double amount)
{
    return amount >= 1000 ? QString::number(amount, 'f', 2) : coinAmountText(amount);
}

// fromHex() gives no colour for a text it can't read, which is where the accent steps in.
QColor AssetsTable::brand(const QString &color)
{
    return AppColors::fromHex(color).value_or(AppColors::accent());
}

// Draws the card behind its child widgets. The colours are looked up on each paint rather than
// stored.
void AssetsTable::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 14);
}

} // namespace talvix
