#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/page-cursor.h"
#include "services/shell/export.service.h"
#include "services/wallets/wallet.service.h"
#include "state/load.h"
#include "widgets/record-table.h"
#include "widgets/sort-choices.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class DropDownButton;
class ExportButton;
class IconButton;
class LoadStateView;
class ProgressRing;
class LoadMoreButton;
class TableSearchField;
class TextButton;
class TextView;

// The page of one stored wallet: its balances and its on-chain transfers as the service recorded them,
// page by page, searched and sorted here, exported to a spreadsheet, and synced from the chain on demand.
class WalletTransactionsScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Sort
    {
        newest,
        oldest,
        amountDesc,
        amountAsc,
    };

    explicit WalletTransactionsScreen(Wallet wallet, QWidget *parent = nullptr);

    RecordTable<WalletTransaction> *table() const { return _table; }
    LoadMoreButton *pager() const { return _pager; }
    const PageCursorBase &pages() const { return _pages; }
    Sort sort() const { return Sort(_sorts.current().toInt()); }
    void setSort(Sort sort);
    const std::optional<QList<AssetBalance>> &balances() const { return _balances; }

    // Loads the first page again; the task ends with it.
    QCoro::Task<> load();
    void loadBalances();
    QCoro::Task<> sync();
    QCoro::Task<ExportResult> exportTable() const;
    void copy(const WalletTransaction &transaction);

    // "Mar 7, 09:05" this year, "Dec 31 2023, 23:59" before; "Block 123" or "—" without a time.
    static QString formatTime(const WalletTransaction &transaction);
    // Two decimals, the whole part grouped with ",".
    static QString fmtAmount(double amount);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildTopBar();
    QWidget *_buildBalancesCard();
    QWidget *_buildBody();
    void _showFirstPage(const WalletTransactionPage &page);
    void _refresh();
    void _refreshBalances();
    void _showSort();

    Wallet _wallet;
    WalletService _service;
    bool _syncing = false;
    std::optional<QList<AssetBalance>> _balances;
    SortChoices _sorts;
    // A first page replaces the rows: a further page asked for before it is dropped.
    PageCursor<WalletTransaction> _pages{
        [this](int page) { return _service.transactions(_wallet.id, page); },
        [this](const QList<WalletTransaction> &rows) { _table->appendRows(rows); }};
    Load<WalletTransactionPage> _firstPage{
        [this] { return _pages.first(); },
        [this](const WalletTransactionPage &page) { _showFirstPage(page); }};
    Load<QList<AssetBalance>> _balanceLoad{[this] { return _service.walletBalances(_wallet.id); },
                                           [this](const QList<AssetBalance> &balances) {
                                               _balances = balances;
                                               _refreshBalances();
                                           }};
    bool _started = false;
    bool _compact = false;

    TextView *_title = nullptr;
    TextButton *_syncButton = nullptr;
    TextView *_balancesTotal = nullptr;
    IconButton *_balancesRefresh = nullptr;
    ProgressRing *_balancesSpinner = nullptr;
    TextView *_balancesError = nullptr;
    QVBoxLayout *_balanceRows = nullptr;
    LoadStateView *_body = nullptr;
    TextView *_count = nullptr;
    DropDownButton *_sortMenu = nullptr;
    TableSearchField *_search = nullptr;
    TextView *_noMatch = nullptr;
    RecordTable<WalletTransaction> *_table = nullptr;
    LoadMoreButton *_pager = nullptr;
};

} // namespace talvix
