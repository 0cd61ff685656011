/*
 * Works out what became of an order or a cancel whose reply was lost, by reading the market's open
 * orders and its order history. reconcile and cancelReconcile bundle the look with its texts and
 * the JSON of what was sent, for Submit to use. An order is recognized by its contents, since no
 * id came back, whereas a cancel is followed by the id of its order. toJson and fromJson carry an
 * order across sessions, and kRestores registers the function that rebuilds it and resumes the
 * look.
 */
#include "order-send.h"

#include "core/number-text.h"
#include "services/exchange/exchange.service.h"
#include "state/submit.h"

namespace talvix {

namespace {
// Must stay defined above kRestores: objects at namespace scope in one source file are initialized
// in order of definition, and the registration there uses this text. reconcile stores the same
// text, which links a kept order to its restorer.
const QString kKind = QStringLiteral("order");

// Whether an order of the market holds what `sent` sent.
bool holds(const OrderSend &sent, const QString &side, const QString &type, double qty, double price)
{
    // Letter case does not matter for side and type, and numbers are compared only to the market's
    // places. A market order was sent without a price, so the price it shows is not compared.
    return side.compare(wireText(sent.side), Qt::CaseInsensitive) == 0 &&
           type.compare(wireText(sent.type), Qt::CaseInsensitive) == 0 &&
           sameAtPlaces(qty, sent.quantity.toDouble(), sent.amountPrecision) &&
           (!sent.price || sameAtPlaces(price, sent.price->toDouble(), sent.pricePrecision));
}

QCoro::Task<Looked<Accepted>> lookForOrder(OrderSend sent)
{
    ExchangeService service;
    // Both at once: the open orders and the history.
    QCoro::Task<ApiResult<ExchangeOrders>> loadingOrders = service.orders(sent.connectionId, sent.symbol);
    QCoro::Task<ApiResult<QList<TradeHistoryEntry>>> loadingHistory =
        service.orderHistory(sent.connectionId, sent.symbol);
    const ApiResult<ExchangeOrders> open = co_await std::move(loadingOrders);
    const ApiResult<QList<TradeHistoryEntry>> history = co_await std::move(loadingHistory);
    // Either failure fails the whole look: an order absent from the one list that did load could
    // still be in the other, so its absence would prove nothing.
    if (!open)
        co_return open.failure();
    if (!history)
        co_return history.failure();
    const auto openMatch = [&sent](const ExchangeOrder &order) -> std::optional<Accepted> {
        if (order.symbol != sent.symbol || !holds(sent, order.side, order.type, order.qty, order.price))
            return std::nullopt;
        return Accepted();
    };
    const auto pastMatch = [&sent](const TradeHistoryEntry &entry) -> std::optional<Accepted> {
        if (entry.symbol != sent.symbol || !holds(sent, entry.side, entry.type, entry.qty, entry.price))
            return std::nullopt;
        return Accepted();
    };
    Look<Accepted> look = lookThrough<Accepted>(
        open->orders, [](const ExchangeOrder &order) { return order.orderId; }, openMatch);
    // An order with an id has the same key in both lists. One that is open in the first reply and
    // already past in the second therefore adds a single key to the united set.
    const Look<Accepted> past = lookThrough<Accepted>(*history, OrderSend::keyOf, pastMatch);
    look.keys.unite(past.keys);
    look.matching.append(past.matching);
    co_return look;
}

bool isWord(const QString &status, const char *word)
{
    return status.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QCoro::Task<Looked<Accepted>> lookForCancel(QString connectionId, ExchangeOrder order)
{
    // The requests run one after the other here, unlike in lookForOrder. The history is asked for
    // only once the order is known to have left the open orders, so it is read after that change
    // and not before it.
    ExchangeService service;
    QCoro::Task<ApiResult<ExchangeOrders>> loadingOrders = service.orders(connectionId, order.symbol);
    const ApiResult<ExchangeOrders> open = co_await std::move(loadingOrders);
    if (!open)
        co_return open.failure();
    Look<Accepted> look;
    for (const ExchangeOrder &each : open->orders) {
        if (each.orderId == order.orderId) {
            look.keys.insert(order.orderId);
            co_return look; // still open: the cancel was not done
        }
    }
    QCoro::Task<ApiResult<QList<TradeHistoryEntry>>> loadingHistory =
        service.orderHistory(connectionId, order.symbol);
    const ApiResult<QList<TradeHistoryEntry>> history = co_await std::move(loadingHistory);
    if (!history)
        co_return history.failure();
    look.unclear = true; // gone, and the history does not say how
    for (const TradeHistoryEntry &entry : *history) {
        if (entry.orderId != order.orderId)
            continue;
        // Both spellings count as canceled. Any status other than these and FILLED leaves unclear
        // set, as does a history without the order.
        if (isWord(entry.status, "CANCELED") || isWord(entry.status, "CANCELLED")) {
            look.unclear = false;
            look.matching.append({entry.orderId, Accepted()});
        } else if (isWord(entry.status, "FILLED")) {
            look.unclear = false;
            look.overtaken = QStringLiteral("Your order was filled before it could be canceled.");
        }
        // The first entry with the id decides; later ones are not read.
        break;
    }
    co_return look;
}

// Orders kept on disk from an earlier session are looked for again at the next sign-in.
[[maybe_unused]] const bool kRestores = Submit::restores<Accepted>(
    kKind, [](const QJsonObject &sent) { return OrderSend::fromJson(sent).reconcile(); });
} // namespace

QString OrderSend::keyOf(const TradeHistoryEntry &entry)
{
    if (!entry.orderId.isEmpty())
        return entry.orderId;
    // Seventeen significant digits tell any two different doubles apart, so close prices do not
    // share a key. The status is part of the key, so an order without an id gets a new key when
    // its status changes.
    return QStringList{entry.symbol,
                       entry.side,
                       entry.type,
                       entry.status,
                       QString::number(entry.price, 'g', 17),
                       QString::number(entry.qty, 'g', 17),
                       entry.time ? entry.time->toString(Qt::ISODateWithMs) : QString()}
        .join(QLatin1Char('|'));
}

Reconcile<Accepted> OrderSend::reconcile() const
{
    Reconcile<Accepted> reconcile;
    reconcile.what = QStringLiteral("order");
    reconcile.named = QStringLiteral("order to %1 %2 %3").arg(wireText(side).toLower(), quantity, symbol);
    // The look holds its own copy of the order, because it can run after the OrderSend it was made
    // from is gone.
    reconcile.look = [sent = *this] { return lookForOrder(sent); };
    reconcile.lookAt = QStringLiteral("Check the open orders and the trade history.");
    reconcile.risk =
        QStringLiteral("If the first order (a %1 of %2 %3) went through, this one is placed as well.")
            .arg(wireText(side).toLower(), quantity, symbol);
    reconcile.kind = kKind;
    reconcile.sent = toJson();
    return reconcile;
}

Reconcile<Accepted> OrderSend::cancelReconcile(const QString &connectionId, const ExchangeOrder &order)
{
    // No kind is set, as the restorer in kRestores rebuilds orders and not cancels. The id stored
    // in sent would not be enough for lookForCancel, which also needs the connection and the
    // symbol.
    Reconcile<Accepted> reconcile;
    reconcile.what = QStringLiteral("cancellation");
    reconcile.look = [connectionId, order] { return lookForCancel(connectionId, order); };
    reconcile.effect = Effect::state;
    reconcile.record = order.orderId;
    reconcile.lookAt = QStringLiteral("Check the open orders and the trade history.");
    reconcile.sent = QJsonObject{{QStringLiteral("orderId"), order.orderId}};
    return reconcile;
}

QJsonObject OrderSend::toJson() const
{
    // Quantity and price stay the texts that were sent, so no digit changes on the way through the
    // file. A market order has no price member at all, which fromJson reads back as no price.
    QJsonObject json{{QStringLiteral("connectionId"), connectionId},
                     {QStringLiteral("symbol"), symbol},
                     {QStringLiteral("side"), wireText(side)},
                     {QStringLiteral("type"), wireText(type)},
                     {QStringLiteral("quantity"), quantity},
                     {QStringLiteral("amountPrecision"), amountPrecision},
                     {QStringLiteral("pricePrecision"), pricePrecision}};
    if (price)
        json.insert(QStringLiteral("price"), *price);
    return json;
}

OrderSend OrderSend::fromJson(const QJsonObject &json)
{
    OrderSend sent;
    sent.connectionId = json.value(QLatin1String("connectionId")).toString();
    sent.symbol = json.value(QLatin1String("symbol")).toString();
    // Only the exact sell text gives a sell and only the exact market text gives a market order;
    // anything else, a missing member included, falls back to buy and limit, the defaults of the
    // struct.
    sent.side = json.value(QLatin1String("side")).toString() == wireText(OrderSide::sell) ? OrderSide::sell
                                                                                          : OrderSide::buy;
    sent.type = json.value(QLatin1String("type")).toString() == wireText(OrderType::market)
                    ? OrderType::market
                    : OrderType::limit;
    sent.quantity = json.value(QLatin1String("quantity")).toString();
    if (json.value(QLatin1String("price")).isString())
        sent.price = json.value(QLatin1String("price")).toString();
    sent.amountPrecision = json.value(QLatin1String("amountPrecision")).toInt(6);
    sent.pricePrecision = json.value(QLatin1String("pricePrecision")).toInt(2);
    return sent;
}

} // namespace talvix
