#pragma once

#include <QColor>
#include <QWidget>

#include "services/exchange/exchange.service.h"
#include "widgets/record-table.h"
#include "widgets/sort-choices.h"

namespace talvix {

class ChoiceChip;
class ExportButton;
class IconButton;
class LoadStateView;
class RetryNote;
class TableSearchField;
class TextView;
class TradeDesk;

// The desk's open orders of the chosen market, as last received, with a cancel button on each.
class OpenOrdersCard : public QWidget
{
    Q_OBJECT
public:
    explicit OpenOrdersCard(TradeDesk &desk, QWidget *parent = nullptr);

    RecordTable<ExchangeOrder> *table() const { return _table; }
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TradeDesk &_desk;
    TextView *_count;
    RetryNote *_cancelNote;
    RecordTable<ExchangeOrder> *_table;
    LoadStateView *_body;
};

// The desk's past orders: all markets or the chosen one, searched, sorted five ways, ten a page, exported
// as they are shown.
class TradeHistoryCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;

    explicit TradeHistoryCard(TradeDesk &desk, QWidget *parent = nullptr);

    RecordTable<TradeHistoryEntry> *table() const { return _table; }
    LoadStateView *body() const { return _body; }
    // "time", "time_asc", "symbol", "price" or "qty"; empty for an order the header made.
    QString sort() const { return _sorts.current().toString(); }
    void setSort(const QString &key);
    void refresh();

    // The average fill price when above 0, else the order price.
    static double effectivePrice(const TradeHistoryEntry &entry);
    // The filled quantity when above 0, else the ordered one.
    static double effectiveAmount(const TradeHistoryEntry &entry);
    // Milliseconds since the epoch, rounded down; 0 without a time.
    static double timeKey(const TradeHistoryEntry &entry);
    static QColor statusColour(const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_buildHeader();
    void _showSortMenu();
    // The desk's history on the table, or its first page while a new scope or market loads.
    void _showHistory();
    QCoro::Task<ExportResult> _exportRows() const;

    TradeDesk &_desk;
    TextView *_symbol;
    ChoiceChip *_all = nullptr;
    ChoiceChip *_thisMarket = nullptr;
    IconButton *_sortButton;
    ExportButton *_export;
    TableSearchField *_search;
    RecordTable<TradeHistoryEntry> *_table;
    LoadStateView *_body;
    SortChoices _sorts;
};

} // namespace talvix
