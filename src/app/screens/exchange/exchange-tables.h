#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"
#include "services/shell/export.service.h"
#include "widgets/record-table.h"

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace talvix {

class ExchangeAccount;
class ExportButton;
class LoadStateView;
class TableSearchField;
class TextView;

// How one table of the overview is sorted and searched.
struct TableState
{
    QString sortKey;
    Qt::SortOrder order;
    QString search{};
};

// What the overview keeps of its tables across tab switches and reloads: each one's sort and search, and
// the symbol whose chart is open under the positions.
struct TableStates
{
    TableState holdings{QStringLiteral("value"), Qt::DescendingOrder};
    TableState transfers{QStringLiteral("time"), Qt::DescendingOrder};
    TableState orders{QStringLiteral("pair"), Qt::AscendingOrder};
    std::optional<QString> chartSymbol;
};

// Makes the page of a connection's closed positions.
using PositionHistory = std::function<QWidget *(const ExchangeConnection &)>;

// A transfer status's colour: done in green, failed in red, anything else in the accent.
QColor transferStatusColor(const QString &status);
// A position's return on its margin, in percent.
double returnOnMargin(const ExchangePosition &position);

// The long/short split of the open positions: the two shares over a thin two-coloured bar.
class ExposureBar : public QWidget
{
    Q_OBJECT
public:
    explicit ExposureBar(QWidget *parent = nullptr);

    void setPositions(const QList<ExchangePosition> &positions);
    double longShare() const { return _share; }

    // The long side's share of the notional (mark price, else entry price, times size); 0.5 without any.
    static double longShareOf(const QList<ExchangePosition> &positions);
    // The two parts' width weights: each share times 1000, rounded and held within 1 to 1000.
    static std::pair<int, int> weights(double longShare);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _share = 0.5;
};

// A table card of the overview: a title row with the time of the data, the export (when the card has one)
// and the refresh, the search field (when the table keeps a search), and the table or what shows instead.
// Each kind of record has its card below, which fills the table from the account whenever it changes.
class ExchangeTableCard : public QWidget
{
    Q_OBJECT
public:
    TableView *table() const { return _table; }
    LoadStateView *body() const { return _body; }

    // The rows shown, to a file named after the connection.
    QCoro::Task<ExportResult> exportShown() const;

protected:
    // What differs between the cards.
    struct Texts
    {
        QString title;
        // What the body shows without rows: the icon and sentence, and the sentence when a search hides all.
        QString emptyIcon;
        QString empty;
        QString noMatch{};
        QString searchPlaceholder{}; // no search field without one
        int searchWidth = 0;
        QString exportName{}; // the export's sheet and file after the connection's; no export without one
    };

    ExchangeTableCard(ExchangeAccount &account, Texts texts, QWidget *parent);
    // Puts the table into the card under `above` (when given), sorted and searched as `state` keeps it
    // (none: no search); the rows are matched by `key`, as the account reloads while shown.
    template <typename Row>
    RecordTable<Row> *_makeTable(QList<TableColumn<Row>> columns, std::function<QString(const Row &)> key,
                                 int rowHeight, int minimumWidth, TableState *state, QWidget *above = nullptr)
    {
        auto *table = new RecordTable<Row>(std::move(columns));
        table->setKey(std::move(key));
        table->setRowHeight(rowHeight);
        _setTable(table, minimumWidth, state, above);
        return table;
    }
    // Follows the account from now on; the last step of a card's constructor.
    void _start();
    // Puts the account's rows of the card's kind into its table.
    virtual void _refresh() = 0;
    // When the account's records of the card's kind were fetched; none while unknown.
    virtual std::optional<QDateTime> _time() const = 0;
    // Shows what the table holds now: the time of its records, whether they have arrived at all.
    void _showRows(bool received = true);

    ExchangeAccount &account() const { return _account; }
    QHBoxLayout *titleRow() const { return _titleRow; }
    QVBoxLayout *column() const { return _column; }

    void paintEvent(QPaintEvent *event) override;

private:
    void _buildTitleRow();
    void _showTime();
    void _setTable(TableView *table, int minimumWidth, TableState *state, QWidget *above);

    ExchangeAccount &_account;
    Texts _texts;
    QVBoxLayout *_column;
    QHBoxLayout *_titleRow;
    TextView *_updated;
    ExportButton *_exportButton = nullptr;
    TableSearchField *_search = nullptr;
    TableView *_table = nullptr;
    LoadStateView *_body = nullptr;
    bool _received = false; // what _showRows was told last
};

// The account's holdings.
class HoldingsCard : public ExchangeTableCard
{
    Q_OBJECT
public:
    HoldingsCard(ExchangeAccount &account, TableState &state, QWidget *parent = nullptr);

protected:
    void _refresh() override;
    std::optional<QDateTime> _time() const override;

private:
    RecordTable<ExchangeHolding> *_rows;
};

// The account's deposits and withdrawals; loading until they have arrived.
class TransfersCard : public ExchangeTableCard
{
    Q_OBJECT
public:
    TransfersCard(ExchangeAccount &account, TableState &state, QWidget *parent = nullptr);

protected:
    void _refresh() override;
    std::optional<QDateTime> _time() const override;

private:
    RecordTable<TransferEntry> *_rows;
};

// The account's open orders.
class OrdersCard : public ExchangeTableCard
{
    Q_OBJECT
public:
    OrdersCard(ExchangeAccount &account, TableState &state, QWidget *parent = nullptr);

protected:
    void _refresh() override;
    std::optional<QDateTime> _time() const override;

private:
    RecordTable<ExchangeOrder> *_rows;
};

// The account's open positions over their long/short split; a tap on one (or Enter on it) opens the chart
// of its symbol under the table, another closes it. "History" opens the closed positions, when given.
class PositionsCard : public ExchangeTableCard
{
    Q_OBJECT
public:
    PositionsCard(ExchangeAccount &account, std::optional<QString> &chartSymbol, PositionHistory history,
                  QWidget *parent = nullptr);

protected:
    void _refresh() override;
    std::optional<QDateTime> _time() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _toggleChart(const QModelIndex &index);
    void _showChart();

    std::optional<QString> &_chartSymbol;
    RecordTable<ExchangePosition> *_rows;
    ExposureBar *_exposure;
    QVBoxLayout *_chartSlot;
    QPointer<QWidget> _chart;
    QString _shownSymbol;
};

} // namespace talvix
