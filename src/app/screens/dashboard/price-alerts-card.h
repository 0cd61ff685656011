#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/markets/market.service.h"
#include "state/load.h"

class QVBoxLayout;

namespace talvix {

class LoadStateView;

// The "Price Alerts" card: the user's alerts, which the service watches and fires, with "New" to add one and
// a close mark on each row to remove it at once. Loads when made and after an alert was added.
class PriceAlertsCard : public QWidget
{
    Q_OBJECT
public:
    explicit PriceAlertsCard(QWidget *parent = nullptr);

    const QList<PriceAlert> &alerts() const { return _alerts; }
    bool isLoading() const { return _list.isLoading(); }
    LoadStateView *body() const { return _body; }

    QCoro::Task<> load();

    // The row's second line: when it fired, its note, or the price it was set at.
    static QString subtitle(const PriceAlert &alert);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _delete(PriceAlert alert);
    QCoro::Task<> _add();
    void _build();
    QWidget *_row(const PriceAlert &alert);

    QList<PriceAlert> _alerts;
    Load<QList<PriceAlert>> _list{[] { return MarketService().listAlerts(); },
                                  [this](const QList<PriceAlert> &alerts) {
                                      _alerts = alerts;
                                      _build();
                                  }};

    LoadStateView *_body = nullptr;
    QVBoxLayout *_rows = nullptr;
};

} // namespace talvix
