/*
 * Shows the on-chain transfers and balances of one wallet, with search, sorting, export, hash
 * copying and a sync on demand. The constructor builds the widgets; the first show starts two
 * separate loads, one for the first page of transfers and one for the balances. Transfers go into
 * the table and the page cursor, further pages are appended through the cursor, and `_refresh`
 * then derives what is visible from the state of those two, of the first load and of a running
 * sync. Balances have their own load and their own `_refreshBalances`, so either half can fail or
 * reload without the other. A successful sync runs both loads again.
 */
#include "wallet-transactions-screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/json-reader.h"
#include "core/number-text.h"
#include "services/shared-texts.h"
#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/card.h"
#include "widgets/centred-column.h"
#include "widgets/clear-layout.h"
#include "widgets/drop-down-button.h"
#include "widgets/export-button.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-more-button.h"
#include "widgets/load-state-view.h"
#include "widgets/page-back-button.h"
#include "widgets/progress-ring.h"
#include "widgets/scroll-column.h"
#include "widgets/snack-bar.h"
#include "widgets/table-delegate.h"
#include "widgets/table-search-field.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
// Compared with the width of the whole window, not of this screen, in `resizeEvent`: 699 is
// compact, 700 is not.
constexpr int kCompactWidth = 700;
// Shared by the top bar and the scrolled column, so that their edges line up.
constexpr int kMaxWidth = 900;
constexpr int kRowHeight = 60;
constexpr int kBadge = 32;
// Used both as the text of the copy column and as the name of its cell action, so the two can't
// drift apart.
const QString kCopyText = QStringLiteral("Copy transaction hash");

QColor directionColour(const WalletTransaction &tx)
{
    return tx.isIncoming() ? AppColors::gain() : AppColors::loss();
}

// The verb follows the direction and the token is added only if known: an incoming USDT transfer
// reads "Received USDT", one without a symbol just "Received". The table paints this line and also
// uses it in the text of the transaction column.
QString titleOf(const WalletTransaction &tx)
{
    const QString verb = tx.isIncoming() ? QStringLiteral("Received") : QStringLiteral("Sent");
    return tx.tokenSymbol.isEmpty() ? verb : verb + QLatin1Char(' ') + tx.tokenSymbol;
}

QString counterpartyLine(const WalletTransaction &tx)
{
    return (tx.isIncoming() ? QStringLiteral("From ") : QStringLiteral("To ")) + tx.counterparty();
}

// The sign comes from the direction alone and is put before the amount text, so an incoming "25.5"
// shows as "+25.5" and an outgoing one as "-25.5".
QString signedAmount(const WalletTransaction &tx)
{
    return (tx.isIncoming() ? QStringLiteral("+") : QStringLiteral("-")) + tx.amount();
}

// Strips trailing zeros and then a trailing point; "0" for what is zero at its decimals.
QList<TableColumn<WalletTransaction>> columns()
{
    using Row = WalletTransaction;
    // Spares the plain text columns a QJsonValue conversion each; the lambdas that use it capture
    // it by value, as they outlive this call.
    const auto text = [](const QString &value) { return QJsonValue(value); };
    // The ids are a contract with other code here: `sortChoices` names "time" and "amount", and
    // `_buildBody` hangs the copy action on "copy". Entries without a header, such as "from" or
    // "block", have no paint function and only supply search text or an export value. A transfer
    // without a timestamp gets the sort key 0, which places it after dated ones under newest first
    // and before them under oldest first.
    return {
        {.id = QStringLiteral("time"),
         .header = QStringLiteral("Time"),
         .flex = 3,
         .text = [](const Row &tx) { return WalletTransactionsScreen::formatTime(tx); },
         .sortKey = [](const Row &tx) { return QVariant(double(tx.blockTimestamp.value_or(0))); },
         .exportAs = ExportColumn{QStringLiteral("time"), QStringLiteral("Time"), QStringLiteral("date")},
         .exportValue =
             [](const Row &tx) {
                 // The spreadsheet gets a full timestamp to the millisecond instead of the short
                 // form on screen, and an empty string when the transfer has no time.
                 const std::optional<QDateTime> time = tx.time();
                 return QJsonValue(time ? time->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                        : QString());
             },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &tx, const CellContext &cell) {
                 TableDelegate::paintLine(p, box, WalletTransactionsScreen::formatTime(tx),
                                          TextView::font(13), cell.colors.text(0.7), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("transaction"),
         .header = QStringLiteral("Transaction"),
         .flex = 5,
         .text = [](const Row &tx) { return titleOf(tx) + QStringLiteral(", ") + counterpartyLine(tx); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &tx, const CellContext &cell) {
                 // The badge is a square of `kBadge` centred on the row's height: in a box 60 high
                 // it starts 14 below the top, as 30 - 32 / 2 = 14.
                 paintTintBadge(p, QRectF(box.left(), box.center().y() - kBadge / 2.0, kBadge, kBadge),
                                TintBadge::Glyph::icon,
                                tx.isIncoming() ? QStringLiteral("arrow_downward")
                                                : QStringLiteral("arrow_upward"),
                                directionColour(tx), 18);
                 // Starts 44 to the right of the box's left edge: 32 for the badge and a gap of
                 // 12. A change to `kBadge` moves the text along with it.
                 TableDelegate::paintLines(p, box.adjusted(kBadge + 12, 0, 0, 0), titleOf(tx),
                                           TextView::font(14, QFont::DemiBold), cell.colors.text(),
                                           counterpartyLine(tx), TextView::monoFont(12),
                                           cell.colors.text(0.5), Qt::AlignLeft);
             }},
        {.id = QStringLiteral("direction"),
         .search = [](const Row &tx) { return tx.direction; },
         .exportAs =
             ExportColumn{QStringLiteral("direction"), QStringLiteral("Direction"), QStringLiteral("text")},
         .exportValue = [](const Row &tx) { return QJsonValue(tx.isIncoming() ? "IN" : "OUT"); }},
        {.id = QStringLiteral("token"),
         .search = [](const Row &tx) { return tx.tokenSymbol; },
         .exportAs = ExportColumn{QStringLiteral("token"), QStringLiteral("Token"), QStringLiteral("text")},
         .exportValue = [text](const Row &tx) { return text(tx.tokenSymbol); }},
        {.id = QStringLiteral("amount"),
         .header = QStringLiteral("Amount"),
         .flex = 3,
         .alignment = Qt::AlignRight,
         .text = [](const Row &tx) { return signedAmount(tx); },
         .sortKey = [](const Row &tx) { return QVariant(tx.amountValue()); },
         .exportAs =
             ExportColumn{QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("number")},
         .exportValue = [](const Row &tx) { return QJsonValue(tx.amountValue()); },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &tx, const CellContext &) {
                 TableDelegate::paintLine(p, box, signedAmount(tx), TextView::font(14, QFont::DemiBold),
                                          directionColour(tx), Qt::AlignRight);
             }},
        {.id = QStringLiteral("from"),
         .search = [](const Row &tx) { return tx.from; },
         .exportAs = ExportColumn{QStringLiteral("from"), QStringLiteral("From"), QStringLiteral("text")},
         .exportValue = [text](const Row &tx) { return text(tx.from); }},
        {.id = QStringLiteral("to"),
         .search = [](const Row &tx) { return tx.to; },
         .exportAs = ExportColumn{QStringLiteral("to"), QStringLiteral("To"), QStringLiteral("text")},
         .exportValue = [text](const Row &tx) { return text(tx.to); }},
        {.id = QStringLiteral("txHash"),
         .search = [](const Row &tx) { return tx.txHash; },
         .exportAs =
             ExportColumn{QStringLiteral("txHash"), QStringLiteral("Tx Hash"), QStringLiteral("text")},
         .exportValue = [text](const Row &tx) { return text(tx.txHash); }},
        {.id = QStringLiteral("block"),
         .exportAs = ExportColumn{QStringLiteral("block"), QStringLiteral("Block"), QStringLiteral("number")},
         .exportValue =
             [](const Row &tx) {
                 // JSON numbers are doubles, which hold whole numbers exactly up to 2^53. A
                 // transfer without a block number exports an empty string rather than 0, which
                 // would read as a real block.
                 return tx.blockNumber ? QJsonValue(double(*tx.blockNumber)) : QJsonValue(QString());
             }},
        {.id = QStringLiteral("copy"),
         .accessibleHeader = QStringLiteral("Copy"),
         .flex = 1,
         .alignment = Qt::AlignHCenter,
         .text = [](const Row &) { return kCopyText; },
         .paint =
             [](QPainter &p, const QRectF &box, const Row &, const CellContext &cell) {
                 // Centres an 18 by 18 icon in the cell, hence the offset of 9 both ways. The
                 // accent colour on hover marks the cell as one that can be clicked.
                 Icon::paint(p, QRectF(box.center().x() - 9, box.center().y() - 9, 18, 18),
                             QStringLiteral("content_copy"),
                             cell.hovered ? AppColors::accent() : cell.colors.text(0.4));
             }},
    };
}

// One balance: a letter badge, the symbol over the name, the amount over its value.
QWidget *balanceRow(const AssetBalance &balance)
{
    // Made without a parent: the layout the caller adds it to takes it over, and `clearLayout`
    // empties that layout before the next set of rows.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("balanceRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    // The badge takes the first character of the symbol, or "?" when the symbol is empty. Its
    // colour tells the network's native coin from other tokens.
    auto *badge = new TintBadge(TintBadge::Glyph::letter,
                                balance.symbol.isEmpty() ? QStringLiteral("?") : balance.symbol.left(1),
                                balance.isNative ? AppColors::accent() : AppColors::gain(), 34, 13);
    line->addWidget(badge);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new TextView(balance.symbol, TextView::font(14, QFont::DemiBold),
                                  [](const AppColors &c) { return c.text(); }));
    names->addWidget(
        new TextView(balance.name, TextView::font(12), [](const AppColors &c) { return c.text(0.5); }));
    line->addLayout(names, 1);
    auto *amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    auto *amount =
        new TextView(WalletTransactionsScreen::fmtAmount(balance.amount) + QLatin1Char(' ') + balance.symbol,
                     TextView::font(14, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amounts->addWidget(amount, 0, Qt::AlignRight);
    // An asset with no positive dollar value shows its amount alone instead of a line saying $0.
    // It still counts in the total, where a value of 0 changes nothing.
    if (balance.valueUsd > 0) {
        auto *value = new TextView(withDollarSign(groupedAmountText(balance.valueUsd)), TextView::font(12),
                                   [](const AppColors &c) { return c.text(0.5); });
        amounts->addWidget(value, 0, Qt::AlignRight);
    }
    line->addLayout(amounts);
    return row;
}

void snack(const QString &text, bool failure)
{
    // There may be no host to show the message on; it is then dropped without an error, so callers
    // can't rely on the user having seen it.
    if (SnackBarHost *host = scaffoldMessengerKey().current())
        host->showSnackBar(text, failure ? AppColors::errorNotice() : AppColors::notice());
}

const QList<SortChoice> &sortChoices()
{
    using Sort = WalletTransactionsScreen::Sort;
    // Each entry ties a `Sort` value, stored as an int, to a column id and an order. The ids must
    // match those in `columns()`. Built once and returned by reference, so the list lives until
    // the program ends.
    static const QList<SortChoice> choices{
        {int(Sort::newest), QStringLiteral("Newest first"), QStringLiteral("time"), Qt::DescendingOrder},
        {int(Sort::oldest), QStringLiteral("Oldest first"), QStringLiteral("time"), Qt::AscendingOrder},
        {int(Sort::amountDesc), QStringLiteral("Amount: high → low"), QStringLiteral("amount"),
         Qt::DescendingOrder},
        {int(Sort::amountAsc), QStringLiteral("Amount: low → high"), QStringLiteral("amount"),
         Qt::AscendingOrder},
    };
    return choices;
}
} // namespace

WalletTransactionsScreen::WalletTransactionsScreen(Wallet wallet, QWidget *parent)
    : QWidget(parent), _wallet(std::move(wallet)), _sorts(sortChoices(), int(Sort::newest))
{
    // The build order matters: `_buildBody` comes after `_buildTopBar`, as signals connected in it
    // lead to `_refresh`, which uses `_syncButton`. The two refreshes at the end run once all
    // widgets exist and put the screen in its state before loading; nothing is requested until
    // `showEvent`.
    setObjectName(QStringLiteral("walletTransactionsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildTopBar());

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->centred()->setBottomGap(32);
    scroll->column()->setSpacing(20);
    scroll->column()->addWidget(_buildBalancesCard());
    scroll->column()->addWidget(_buildBody());
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);
    _balanceLoad.onFailure([this](const ApiFailure &failure) {
        // A refusal says there are no balances; a load without a readable reply keeps those shown.
        if (failure.kind == ApiFailureKind::refused || failure.kind == ApiFailureKind::signedOut)
            _balances.reset();
        // Runs whether the balances were dropped or kept: the load is over either way, so the
        // refresh button has to be enabled again and the spinner may have to give way to the error
        // text.
        _refreshBalances();
    });
    _refresh();
    _refreshBalances();
}

QWidget *WalletTransactionsScreen::_buildTopBar()
{
    auto *bar = new CentredColumn(kMaxWidth);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 18, 0, 14);
    line->setSpacing(12);
    line->addWidget(new PageBackButton);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    // A missing label and an empty one are treated alike: both give the title "Wallet
    // transactions".
    const QString label = _wallet.label.value_or(QString());
    _title = new TextView(label.isEmpty() ? QStringLiteral("Wallet transactions") : label,
                          TextView::font(20, QFont::Bold), [](const AppColors &c) { return c.text(); });
    _title->setObjectName(QStringLiteral("transactionsTitle"));
    setAccessibleRole(_title, QAccessible::Heading);
    titles->addWidget(_title);
    auto *subtitle = new TextView(_wallet.network + QStringLiteral(" · ") + _wallet.shortAddress(),
                                  TextView::monoFont(12), [](const AppColors &c) { return c.text(0.5); });
    subtitle->setObjectName(QStringLiteral("transactionsSubtitle"));
    titles->addWidget(subtitle);
    line->addLayout(titles, 1);
    _syncButton = new TextButton(QStringLiteral("Sync"), QStringLiteral("sync"), TextButton::Style::tinted);
    _syncButton->setObjectName(QStringLiteral("syncButton"));
    // A click has nobody to await the task, so it is detached. `sync` itself ignores a call made
    // while another one runs.
    connect(_syncButton, &QAbstractButton::clicked, this, [this] { detach(sync()); });
    line->addWidget(_syncButton);
    bar->column()->addWidget(row);
    return bar;
}

QWidget *WalletTransactionsScreen::_buildBalancesCard()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("balancesCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 14, 12, 14);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *title = new TextView(QStringLiteral("Balances"), TextView::font(16, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    header->addWidget(title);
    _balancesTotal =
        new TextView({}, TextView::font(14, QFont::DemiBold), [](const AppColors &c) { return c.text(0.6); });
    _balancesTotal->setObjectName(QStringLiteral("balancesTotal"));
    header->addWidget(_balancesTotal);
    header->addStretch(1);
    _balancesRefresh = new IconButton(QStringLiteral("refresh"), 18, QStringLiteral("Refresh"));
    _balancesRefresh->setObjectName(QStringLiteral("balancesRefresh"));
    // The check belongs to the click only: `loadBalances` starts a load whenever it is called, as
    // `sync` does after new transfers came in.
    connect(_balancesRefresh, &QAbstractButton::clicked, this, [this] {
        if (!_balanceLoad.isLoading())
            loadBalances();
    });
    header->addWidget(_balancesRefresh);
    column->addLayout(header);
    _balancesSpinner = new ProgressRing(20, 2);
    column->addWidget(_balancesSpinner, 0, Qt::AlignHCenter);
    _balancesError = new TextView(QStringLiteral("Could not load balances."), TextView::font(13),
                                  [](const AppColors &c) { return c.text(0.5); });
    _balancesError->setObjectName(QStringLiteral("balancesError"));
    column->addWidget(_balancesError);
    auto *rows = new QWidget;
    _balanceRows = new QVBoxLayout(rows);
    _balanceRows->setContentsMargins(0, 0, 8, 0);
    _balanceRows->setSpacing(0);
    column->addWidget(rows);
    return card;
}

QWidget *WalletTransactionsScreen::_buildBody()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("transactionsCard"));
    auto *outer = new QVBoxLayout(card);
    outer->setContentsMargins(20, 16, 20, 16);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    _count = new TextView({}, TextView::font(16, QFont::Bold), [](const AppColors &c) { return c.text(); });
    _count->setObjectName(QStringLiteral("transactionsCount"));
    setAccessibleRole(_count, QAccessible::Heading);
    header->addWidget(_count, 1);
    _sortMenu = new DropDownButton(QStringLiteral("sort"));
    _sortMenu->setObjectName(QStringLiteral("sortMenu"));
    _sortMenu->setToolTip(QStringLiteral("Sort"));
    _sortMenu->setAccessibleDescription(QStringLiteral("Sort"));
    // The menu hands back the int stored in `sortChoices`, so the cast to `Sort` holds as long as
    // that list is filled from the enum. For example, 1 comes back as `Sort::oldest`.
    connect(_sortMenu, &DropDownButton::chosen, this,
            [this](const QVariant &value) { setSort(Sort(value.toInt())); });
    header->addWidget(_sortMenu);
    header->addWidget(new ExportButton([this] { return exportTable(); }, 17));
    column->addLayout(header);

    _search = new TableSearchField(QStringLiteral("Search hash, address, token…"), 280);
    _search->setObjectName(QStringLiteral("transactionsSearch"));
    column->addWidget(_search);

    _noMatch = new TextView(QStringLiteral("No transactions match your search."), TextView::font(13),
                            [](const AppColors &c) { return c.text(0.5); });
    _noMatch->setObjectName(QStringLiteral("noMatch"));
    column->addWidget(_noMatch);

    _table = new RecordTable<WalletTransaction>(columns());
    // A sync reloads it while shown; one transaction may move several tokens, or one token both ways.
    _table->setKey([](const WalletTransaction &t) {
        // The fields are joined with a null character so that neighbours can't run together: "ab"
        // + "c" and "a" + "bc" stay different keys. A transaction that takes in and sends out the
        // same token gives two keys, as the direction is part of it. A row without a hash gets an
        // empty key, since the other fields alone could match an unrelated transfer.
        return t.txHash.isEmpty()
                   ? QString()
                   : QStringList{t.txHash, t.direction, t.tokenSymbol, t.valueDecimal}.join(QChar(0));
    });
    _table->setObjectName(QStringLiteral("transactionsGrid"));
    _table->setAccessibleName(QStringLiteral("Transactions"));
    _table->setRowHeight(kRowHeight);
    _table->setMinimumTableWidth(560);
    column->addWidget(_table);
    _table->setCellAction(QStringLiteral("copy"), kCopyText,
                          [this](const WalletTransaction &tx) { copy(tx); });
    // Activating a row, for instance with the Enter key, does the same as its copy cell, so the
    // hash can be copied without the mouse.
    connect(_table, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { copy(_table->rowAt(index)); });
    // The table can be re-sorted other than through the menu. `_sorts` then takes over the table's
    // order and the menu is redrawn; calling `setSort` here instead would sort the table again
    // from within its own signal.
    connect(_table, &TableView::sorted, this, [this] {
        _sorts.follow(_table);
        _showSort();
    });

    _pager = new LoadMoreButton(&_pages);
    // After the button's own rule: a search hides it.
    connect(&_pages, &PageCursorBase::changed, this, &WalletTransactionsScreen::_refresh);
    column->addWidget(_pager, 0, Qt::AlignHCenter);

    // The query has to reach the table first, because `_refresh` reads both the query and the
    // number of rows shown to decide on the no-match text and the pager.
    connect(_search, &TableSearchField::changed, this, [this](const QString &query) {
        _table->setQuery(query);
        _refresh();
    });
    // Many pages are taken, searched and sorted in a worker: what shows follows once it is done.
    connect(_table, &TableView::arranged, this, &WalletTransactionsScreen::_refresh);

    _body = new LoadStateView(content);
    _body->setObjectName(QStringLiteral("transactionsBody"));
    // From here on the body shows the loading and failure states of the first page by itself,
    // which is why `_refresh` keeps its hands off the body during those.
    _body->follow(_firstPage);
    outer->addWidget(_body);
    // Comes last, as it needs both `_table` to sort and `_sortMenu` to label. It gives the menu
    // its first label and choices.
    setSort(Sort::newest);
    return card;
}

void WalletTransactionsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget is shown again each time it is returned to, but only the first show loads. The flag
    // is set before `load`, because `load` calls `_refresh` at once and that leaves the body alone
    // until the flag is set.
    if (_started)
        return;
    _started = true;
    detach(load());
    loadBalances();
}

void WalletTransactionsScreen::setSort(Sort sort)
{
    // The table is sorted first and the menu drawn after it, so that label and choices reflect the
    // new order.
    _sorts.sort(_table, int(sort));
    _showSort();
}

void WalletTransactionsScreen::_showSort()
{
    _sortMenu->setLabel(_sorts.label());
    _sortMenu->setChoices(_sorts.menu());
}

QCoro::Task<> WalletTransactionsScreen::load()
{
    // Not a coroutine itself: the load is begun, the screen refreshed at once, and the running
    // task handed to the caller. `_refresh` therefore belongs to the start of the load; once the
    // page arrives, `_showFirstPage` refreshes again.
    QCoro::Task<> loading = _firstPage.run();
    _refresh();
    return loading;
}

void WalletTransactionsScreen::_showFirstPage(const WalletTransactionPage &page)
{
    // Replaces the rows, while further pages are appended through the callback of `_pages`.
    // `_refresh` comes last because it reads the row count from the table and the total and
    // `hasMore` from the cursor, and both must already stand for the new page.
    _table->setRows(page.data);
    _pages.tookFirst(page);
    _refresh();
}

void WalletTransactionsScreen::loadBalances()
{
    // Started before the refresh, so that the button is disabled straight away. Balances already
    // on screen stay there during a reload; the spinner appears only when there are none.
    _balanceLoad.start();
    _refreshBalances();
}

QCoro::Task<> WalletTransactionsScreen::sync()
{
    // Keeps syncs from overlapping. The flag is cleared only after the reload of the first page,
    // so the button stays busy through both requests.
    if (_syncing)
        co_return;
    // The screen can be closed during either wait below. After each `co_await` this pointer is
    // checked before a member is touched; a new `co_await` added here needs the same check.
    QPointer self(this);
    _syncing = true;
    // With the failure gone, `_refresh` no longer returns early and picks the body's state from
    // the rows at hand.
    _firstPage.clearFailure(); // what failed is asked for anew
    _refresh();
    // The copy lives in the coroutine's frame, so it remains valid during the wait even if the
    // screen and its `_wallet` are gone.
    const QString walletId = _wallet.id;
    const ApiResult<QJsonObject> result = co_await _service.sync(walletId);
    if (!self)
        co_return;
    if (result) {
        const QJsonObject &counts = *result;
        // Reads the counts as JSON strings; a key that is absent or holds another type gives "0".
        // With "12" and "3" the message is "Synced — 12 fetched, 3 new".
        const auto count = [&counts](const char *key) {
            return counts.value(QLatin1String(key)).toString(QStringLiteral("0"));
        };
        snack(QStringLiteral("Synced — %1 fetched, %2 new").arg(count("fetched"), count("inserted")), false);
        // Awaited so that the busy state lasts until the new rows are in. The balances are then
        // started without waiting, as they show their progress on their own card.
        co_await load();
        if (!self)
            co_return;
        loadBalances();
    } else {
        // The rows and balances on screen are left as they were; only the message tells of the
        // failure.
        snack(result.failure().text, true);
    }
    _syncing = false;
    _refresh();
}

QCoro::Task<ExportResult> WalletTransactionsScreen::exportTable() const
{
    return _table->exportShown(_wallet.displayName() + QStringLiteral(" Transactions"),
                               QStringLiteral("talvix-wallet-transactions"));
}

void WalletTransactionsScreen::copy(const WalletTransaction &transaction)
{
    QGuiApplication::clipboard()->setText(transaction.txHash);
    snack(QStringLiteral("Transaction hash copied"), false);
}

void WalletTransactionsScreen::_refresh()
{
    // Safe to call at any time after the widgets are built, since it sets each state from scratch
    // instead of changing the last one. Loads, the cursor, the search and the table's worker all
    // end up here.
    _syncButton->setBusy(_syncing, QStringLiteral("Syncing…"));
    // The cursor's total, not the number of rows in the table, so a search does not change the
    // heading. Only 1 takes the singular: "0 transactions", "1 transaction", "2 transactions".
    const int total = _pages.total();
    _count->setText(
        QStringLiteral("%1 transaction%2").arg(total).arg(total == 1 ? QString() : QStringLiteral("s")));
    // Also false when the table holds no records at all. The no-match text is then switched on
    // too, but it is part of the body's content, and the choice below puts the loading or empty
    // state in place of that content.
    const bool matches = _table->shownRowCount() > 0;
    _noMatch->setVisible(!matches);
    _table->setVisible(matches);
    // The search covers only rows already loaded, so the button for further pages is offered just
    // while the query is empty.
    _pager->setVisible(_table->query().isEmpty() && _pages.hasMore());
    if (!_started || _firstPage.isLoading() || _firstPage.failure())
        return; // the first page's load shows its state
    // Rows may have been handed over but not yet arranged by the worker. Without this case a
    // wallet with many transfers would briefly claim to have none; the table's `arranged` signal
    // brings us back here once they are in.
    if (_table->isTakingRows() && _table->records()->rowCount() == 0)
        _body->showLoading();
    else if (_table->records()->rowCount() == 0)
        _body->showEmpty(QStringLiteral("receipt_long"), QStringLiteral("No transactions yet"),
                         QStringLiteral("Press Sync to fetch this wallet's transfers\nfrom the %1 network.")
                             .arg(_wallet.network));
    else
        _body->showContent();
}

void WalletTransactionsScreen::_refreshBalances()
{
    const bool loading = _balanceLoad.isLoading();
    // A running load is not counted as failed, so pressing refresh after an error swaps the error
    // text for the spinner. The error shows only if there is nothing else to show: balances kept
    // after a lost reply stay visible without it.
    const bool failed = !loading && _balanceLoad.failure();
    _balancesRefresh->setEnabled(!loading);
    _balancesSpinner->setVisible(!failed && !_balances);
    _balancesError->setVisible(failed && !_balances);
    _balancesTotal->setVisible(_balances.has_value());
    // The rows are built anew each time, so the old ones must go first or each refresh would add
    // another set. This also empties the card when the balances were dropped.
    clearLayout(_balanceRows);
    // No value and an empty list differ: without a value we stop here with the total hidden, while
    // an empty list goes on and shows a total of zero over no rows.
    if (!_balances)
        return;
    double total = 0;
    // `std::as_const` keeps the loop from detaching, and so copying, a list that may be shared.
    for (const AssetBalance &balance : std::as_const(*_balances)) {
        total += balance.valueUsd;
        _balanceRows->addWidget(balanceRow(balance));
    }
    _balancesTotal->setText(QStringLiteral("≈ $") + groupedAmountText(total));
}

QString WalletTransactionsScreen::formatTime(const WalletTransaction &transaction)
{
    // Without a time the block number stands in, and a dash if that is missing too. Otherwise the
    // year is written only when it differs from the current one, so the same transfer gains its
    // year once the calendar turns.
    const std::optional<QDateTime> time = transaction.time();
    if (!time)
        return transaction.blockNumber ? QStringLiteral("Block %1").arg(*transaction.blockNumber)
                                       : QStringLiteral("—");
    // Fixed to English so that month names match the rest of the interface whatever the system's
    // language is.
    const QLocale english(QLocale::English);
    const bool thisYear = time->date().year() == QDate::currentDate().year();
    return english.toString(*time,
                            thisYear ? QStringLiteral("MMM d, HH:mm") : QStringLiteral("MMM d yyyy, HH:mm"));
}

QString WalletTransactionsScreen::fmtAmount(double amount)
{
    // From 1000 up the amount is grouped; anything below, negative amounts included, goes through
    // `coinAmountText`. So 1000 takes the first way and 999.99 the second.
    if (amount >= 1000)
        return groupedAmountText(amount);
    const QString text = coinAmountText(amount);
    // A tiny negative amount can round to "-0", which is shown as a plain zero.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

void WalletTransactionsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizes come in quick succession, so margins and title font are touched only when the width
    // crosses the limit. `_compact` starts as false: a window that is wide from the beginning
    // keeps the margins its columns were built with until it has been compact once.
    const bool compact = window()->width() < kCompactWidth;
    if (compact == _compact)
        return;
    _compact = compact;
    // Finds the columns at any depth, so the top bar and those nested in the scrolled part change
    // together.
    for (auto *column : findChildren<CentredColumn *>())
        column->setSideMargin(compact ? 16 : 24);
    _title->setFont(TextView::font(compact ? 17 : 20, QFont::Bold));
}

} // namespace talvix
