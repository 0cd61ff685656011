#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"
#include "services/shell/export.service.h"
#include "widgets/record-table.h"

class QVBoxLayout;

namespace talvix {

class ExchangeOverview;
class ExportButton;
class LoadStateView;
class TableSearchField;
class TextView;

// The long/short split of the open positions: the two shares over a thin two-coloured bar.
class ExposureBar : public QWidget
{
    Q_OBJECT
public:
    explicit ExposureBar(QWidget *parent = nullptr);

    void setPositions(const QList<ExchangePosition> &positions);
    double longShare() const { return _share; }

    // The long side's share of the notional (mark price, else entry price, times size); 0.5 without any.
    static double _longShare(const QList<ExchangePosition> &positions);
    // The two parts' width weights: each share times 1000, rounded and held within 1 to 1000.
    static std::pair<int, int> _weights(double longShare);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _share = 0.5;
};

// The table card of the overview's tab: holdings (0), transfers (1), positions (3) or open orders (4),
// under a title row with the time of the data, the export and the refresh. Searching, sorting and the open
// chart are kept by the overview, so they survive tab switches and reloads.
class ExchangeTableCard : public QWidget
{
    Q_OBJECT
public:
    explicit ExchangeTableCard(ExchangeOverview *overview, QWidget *parent = nullptr);

    TableView *table() const { return _table; }
    LoadStateView *body() const { return _body; }

    QCoro::Task<ExportResult> _export() const;

    // A transfer status's colour: done in green, failed in red, anything else in the accent.
    static QColor _transferStatusColor(const QString &status);
    // A position's return on its margin, in percent.
    static double _returnOnMargin(const ExchangePosition &position);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildTitleRow();
    void _toggleChart(const QModelIndex &index);
    void _buildBody();
    template <typename Row>
    RecordTable<Row> *_makeTable(QList<TableColumn<Row>> columns, std::function<QString(const Row &)> key,
                                 int minimumWidth);
    void _refresh();
    void _showChart();
    bool _hasExport() const;

    ExchangeOverview *_overview;
    int _tab;
    TextView *_updated = nullptr;
    ExportButton *_exportButton = nullptr;
    TableSearchField *_search = nullptr;
    TableView *_table = nullptr;
    LoadStateView *_body = nullptr;
    ExposureBar *_exposure = nullptr;
    QVBoxLayout *_chartSlot = nullptr;
    QPointer<QWidget> _chart;
    QString _chartSymbol;
};

} // namespace talvix
