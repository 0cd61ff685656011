#pragma once

#include <QJsonObject>
#include <QString>

#include "core/intent.h"
#include "services/exchange/exchange-models.h"
#include "services/exchange/trading-models.h"

#include <optional>

namespace talvix {

// An order as it was placed on one market of a connection: the texts sent, and the places the market keeps
// of amounts and prices (the exchange may round what it was sent to them).
struct OrderSend
{
    QString connectionId;
    QString symbol;
    OrderSide side = OrderSide::buy;
    OrderType type = OrderType::limit;
    QString quantity;
    std::optional<QString> price; // a limit order's
    int amountPrecision = 6;
    int pricePrecision = 2;

    // How the order is looked for once its reply was lost: among the market's open orders and its trade
    // history, an order that was in neither just before it, of the side, type, quantity and limit price
    // sent. The service reads both from the exchange as it is asked, so none there means it was not placed.
    // Kept on disk until its outcome is known.
    Reconcile<Accepted> reconcile() const;
    // The same look for a cancel of `order`: still open, it was not cancelled; gone and cancelled in the
    // history, it was; filled there, it could not be; neither, it is not known yet.
    static Reconcile<Accepted> cancelReconcile(const QString &connectionId, const ExchangeOrder &order);

    // What tells one past order from another: its id, else (sent without one) all it holds.
    static QString keyOf(const TradeHistoryEntry &entry);

    QJsonObject toJson() const;
    static OrderSend fromJson(const QJsonObject &json);
};

} // namespace talvix
