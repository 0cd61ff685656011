#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/dashboard/net-worth.service.h"
#include "services/exchange/exchange.service.h"
#include "services/wallets/wallet-models.h"
#include "state/load.h"
#include "widgets/value-card-header.h"

#include <optional>

namespace talvix {

class RetryNote;
class FlowLayout;
class LoadStateView;
class TextView;
class ValueChart;

// "TOTAL NET WORTH": the wallets and every exchange account together, with a chip for each part that holds
// something, and under the total which parts did not load, or why none did, with "Retry". Loads when made,
// on its refresh button, on "Retry" and, while its total is not whole, by itself while on screen and each
// time it is shown again; a load that nothing answered keeps the figures shown.
class NetWorthStrip : public QWidget
{
    Q_OBJECT
public:
    explicit NetWorthStrip(QWidget *parent = nullptr);

    const std::optional<NetWorth> &data() const { return _data; }
    // None before the first answer.
    std::optional<Figure> total() const;
    bool isLoading() const { return _worth.isLoading(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();

    std::optional<NetWorth> _data;
    Load<NetWorth> _worth{[] { return NetWorthService().load(); },
                          [this](const NetWorth &worth) {
                              _data = worth;
                              _build();
                          }};

    QWidget *_placeholder = nullptr;
    TextView *_total = nullptr;
    RetryNote *_note = nullptr;
    QWidget *_chipBox = nullptr;
    FlowLayout *_chips = nullptr;
};

// The "Net Worth" card: the combined net worth's history over a chosen range, with the latest value and the
// change over the range. Loads when made, on a range change and on "Retry"; of overlapping loads only the
// newest applies. A failed reload keeps the chart shown.
class NetWorthChart : public QWidget
{
    Q_OBJECT
public:
    explicit NetWorthChart(QWidget *parent = nullptr);

    static const QList<ValueCardHeader::Range> &ranges();

    QString type() const { return _type; }
    const std::optional<WalletChartData> &data() const { return _data; }
    // The failure shown while no history is.
    std::optional<QString> error() const;

    QCoro::Task<> load();
    void setType(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _build();

    QString _type = QStringLiteral("1w");
    std::optional<WalletChartData> _data;
    Load<WalletChartData> _history{[this] { return ExchangeService().networthHistory(_type); },
                                   [this](const WalletChartData &history) {
                                       _data = history;
                                       _build();
                                   }};

    ValueCardHeader *_header = nullptr;
    LoadStateView *_body = nullptr;
    ValueChart *_chart = nullptr;
};

} // namespace talvix
