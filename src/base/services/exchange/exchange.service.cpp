#include "exchange.service.h"

#include <QJsonObject>
#include <QJsonValue>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

#include <cmath>
#include <utility>

namespace talvix {

namespace {
const ApiPath kConnectionsPath{"exchange", "connections"};
const ApiPath kCatalogPath{"exchange", "exchanges"};
const ApiPath kAlertPrefsPath{"exchange", "connections", "alert-prefs"};
const ApiPath kNetworthPath{"exchange", "networth", "history"};
const ApiPath kLeaderboardPath{"exchange", "leaderboard"};

const QString kConnectFailedText = QStringLiteral("Could not connect the exchange.");
const QString kRemoveFailedText = QStringLiteral("Could not remove the connection.");
const QString kBalancesFailedText = QStringLiteral("Could not fetch balances from the exchange.");
const QString kPositionsFailedText = QStringLiteral("Could not fetch positions.");
const QString kOrdersFailedText = QStringLiteral("Could not fetch orders.");
const QString kTransfersFailedText = QStringLiteral("Could not fetch transfers.");
const QString kAssetsFailedText = QStringLiteral("Could not fetch the asset list.");
const QString kAddressFailedText = QStringLiteral("Could not fetch the deposit address.");
const QString kWithdrawFailedText = QStringLiteral("The withdrawal request failed.");
const QString kNetworthFailedText = QStringLiteral("Could not load net worth.");
const QString kMarketsFailedText = QStringLiteral("Could not fetch markets.");
const QString kPricesFailedText = QStringLiteral("Could not fetch prices.");
const QString kOrderRejectedText = QStringLiteral("Order was rejected.");
const QString kCancelFailedText = QStringLiteral("Could not cancel the order.");
const QString kTpSlFailedText = QStringLiteral("Could not update TP/SL.");
const QString kPositionHistoryFailedText = QStringLiteral("Could not fetch position history.");
const QString kPnlFailedText = QStringLiteral("Could not fetch PnL history.");
const QString kLeaderboardFailedText = QStringLiteral("Could not fetch the leaderboard.");
const QString kProfileFailedText = QStringLiteral("Could not load this profile.");
const QString kUnexpectedBriefText = QStringLiteral("Unexpected response.");

const QString kSymbol = QStringLiteral("symbol");
const QString kDays = QStringLiteral("days");

ApiPath connectionPath(const QString &connectionId, const QString &tail)
{
    return kConnectionsPath + ApiPath{connectionId, tail};
}

// The `data` of an accepted reply; a body that is no JSON object throws.
QJsonValue dataOf(const ApiReply &reply)
{
    return reply.bodyObject().value(QStringLiteral("data"));
}

// The request helper of every call that gives a value or a text: `read` turns the `data` of a 200 reply
// into the answer; any other status gives the service's message, else `fallback`.
template <typename T, typename Read>
QCoro::Task<ExchangeResult<T>> fetch(ApiRequest request, QString fallback, Read read)
{
    ExchangeResult<T> result;
    if (!request.isValid()) {
        result.error = fallback;
        co_return result;
    }
    const ApiReply reply = co_await ApiClient::exchange().send(request);
    if (reply.signedOut)
        result.error = kSessionExpiredSignInText;
    else if (reply.status != 200)
        result.error = reply.message(fallback);
    else
        result = read(dataOf(reply));
    co_return result;
}

template <typename T> ExchangeResult<T> success(T value)
{
    ExchangeResult<T> result;
    result.value = std::move(value);
    return result;
}

// A `data` object read as T; anything else is the empty T.
template <typename T> ExchangeResult<T> snapshot(const QJsonValue &data)
{
    return success(data.isObject() ? T::read(JsonReader(data.toObject())) : T());
}

// A `data` object read as T; anything else fails with `unexpected`.
template <typename T> auto record(QString unexpected)
{
    return [unexpected](const QJsonValue &data) {
        if (data.isObject())
            return success(T::read(JsonReader(data.toObject())));
        ExchangeResult<T> result;
        result.error = unexpected;
        return result;
    };
}

// The object items of the list `member` of a `data` object; anything else is the empty list.
template <typename T> auto listIn(QString member)
{
    return [member](const QJsonValue &data) {
        const QJsonArray items = data.toObject().value(member).toArray();
        return success(JsonReader::readObjectList(items, T::read, false));
    };
}

// The request helper of the calls that change something: none when the service takes it, else the text
// to show. The body of a success is not read.
QCoro::Task<std::optional<QString>> change(ApiRequest request, QString fallback, bool createdCounts = true)
{
    if (!request.isValid())
        co_return fallback;
    const ApiReply reply = co_await ApiClient::exchange().send(request);
    if (reply.signedOut)
        co_return kSessionExpiredSignInText;
    if (reply.status == 200 || (createdCounts && reply.status == 201))
        co_return std::nullopt;
    co_return reply.message(fallback);
}

// The connections and the catalog: `data` must be a list of objects. A refused status is logged.
template <typename T> QCoro::Task<std::optional<QList<T>>> strictList(ApiRequest request, QString what)
{
    const ApiReply reply = co_await ApiClient::exchange().send(request);
    if (reply.signedOut)
        co_return std::nullopt;
    if (reply.status != 200) {
        reply.logRefused(what);
        co_return std::nullopt;
    }
    QList<T> items = JsonReader::readObjectList(reply.dataList(), T::read, true);
    co_return items;
}

// The preferences of a 200 reply; none for any other answer.
std::optional<AlertPrefs> preferencesOf(const ApiReply &reply)
{
    if (reply.status != 200)
        return std::nullopt;
    const QJsonValue data = dataOf(reply);
    if (!data.isObject())
        return std::nullopt;
    return AlertPrefs::read(JsonReader(data.toObject()));
}

bool isPrice(std::optional<double> price)
{
    return price && std::isfinite(*price) && *price > 0;
}
} // namespace

QCoro::Task<std::optional<QList<ExchangeConnection>>> ExchangeService::list()
{
    const ApiRequest request = ApiRequest::get(kConnectionsPath);
    return strictList<ExchangeConnection>(request, QStringLiteral("Connections"));
}

QCoro::Task<std::optional<QList<ExchangeInfo>>> ExchangeService::availableExchanges()
{
    const ApiRequest request = ApiRequest::get(kCatalogPath);
    return strictList<ExchangeInfo>(request, QStringLiteral("Exchange catalog"));
}

QCoro::Task<std::optional<QString>> ExchangeService::create(QString exchange, QString apiKey,
                                                            QString apiSecret, QString label)
{
    QJsonObject body{{QStringLiteral("exchange"), exchange}, {QStringLiteral("apiKey"), apiKey}};
    if (!apiSecret.isEmpty())
        body.insert(QStringLiteral("apiSecret"), apiSecret);
    if (!label.isEmpty())
        body.insert(QStringLiteral("label"), label);
    const ApiRequest request = ApiRequest::post(kConnectionsPath).body(body);
    return change(request, kConnectFailedText);
}

QCoro::Task<std::optional<QString>> ExchangeService::remove(QString connectionId)
{
    const ApiRequest request = ApiRequest::remove(kConnectionsPath + ApiPath{connectionId});
    return change(request, kRemoveFailedText, false);
}

QCoro::Task<ExchangeResult<ExchangeBalances>> ExchangeService::balances(QString connectionId)
{
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("balances")));
    return fetch<ExchangeBalances>(request, kBalancesFailedText, snapshot<ExchangeBalances>);
}

QCoro::Task<ExchangeResult<ExchangePositions>> ExchangeService::positions(QString connectionId)
{
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("positions")));
    return fetch<ExchangePositions>(request, kPositionsFailedText, snapshot<ExchangePositions>);
}

QCoro::Task<ExchangeResult<ExchangeOrders>> ExchangeService::orders(QString connectionId, QString symbol)
{
    ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("orders")));
    if (!symbol.isEmpty())
        request.query(kSymbol, symbol);
    return fetch<ExchangeOrders>(request, kOrdersFailedText, snapshot<ExchangeOrders>);
}

QCoro::Task<ExchangeResult<QList<TransferEntry>>> ExchangeService::transfers(QString connectionId)
{
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("transfers")));
    return fetch<QList<TransferEntry>>(request, kTransfersFailedText,
                                       listIn<TransferEntry>(QStringLiteral("transfers")));
}

QCoro::Task<ExchangeResult<QList<DepositAsset>>> ExchangeService::depositAssets(QString connectionId)
{
    const ApiRequest request =
        ApiRequest::get(connectionPath(connectionId, QStringLiteral("deposit-assets")));
    return fetch<QList<DepositAsset>>(request, kAssetsFailedText,
                                      listIn<DepositAsset>(QStringLiteral("assets")));
}

QCoro::Task<ExchangeResult<DepositAddressInfo>> ExchangeService::depositAddress(QString connectionId,
                                                                                QString asset)
{
    const ApiRequest request =
        ApiRequest::get(connectionPath(connectionId, QStringLiteral("deposit-address")))
            .query(QStringLiteral("asset"), asset);
    return fetch<DepositAddressInfo>(request, kAddressFailedText,
                                     record<DepositAddressInfo>(kUnexpectedResponseText));
}

QCoro::Task<std::optional<QString>> ExchangeService::exchangeWithdraw(QString connectionId, QString asset,
                                                                      QString network, QString address,
                                                                      double amount, QString memo)
{
    QJsonObject body{
        {QStringLiteral("asset"), asset},
        {QStringLiteral("network"), network},
        {QStringLiteral("address"), address},
        {QStringLiteral("amount"), amount},
    };
    if (!memo.isEmpty())
        body.insert(QStringLiteral("memo"), memo);
    const ApiRequest request =
        ApiRequest::post(connectionPath(connectionId, QStringLiteral("withdraw"))).body(body);
    return change(request, kWithdrawFailedText);
}

QCoro::Task<ExchangeResult<WalletChartData>> ExchangeService::networthHistory(QString type)
{
    const ApiRequest request = ApiRequest::get(kNetworthPath).query(QStringLiteral("type"), type);
    return fetch<WalletChartData>(request, kNetworthFailedText,
                                  record<WalletChartData>(kUnexpectedResponseText));
}

QCoro::Task<ExchangeResult<QList<Market>>> ExchangeService::markets(QString connectionId)
{
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("markets")))
                                   .query(QStringLiteral("quote"), QStringLiteral("USDT"));
    return fetch<QList<Market>>(request, kMarketsFailedText, listIn<Market>(QStringLiteral("markets")));
}

QCoro::Task<ExchangeResult<OrderBook>> ExchangeService::orderbook(QString connectionId, QString symbol)
{
    const ApiRequest request =
        ApiRequest::get(connectionPath(connectionId, QStringLiteral("orderbook"))).query(kSymbol, symbol);
    return fetch<OrderBook>(request, kPricesFailedText, record<OrderBook>(kUnexpectedBriefText));
}

QCoro::Task<std::optional<QString>> ExchangeService::placeOrder(QString connectionId, QString symbol,
                                                                QString side, QString type, QString quantity,
                                                                std::optional<QString> price)
{
    QJsonObject body{
        {kSymbol, symbol},
        {QStringLiteral("side"), side},
        {QStringLiteral("type"), type},
        {QStringLiteral("quantity"), quantity},
    };
    if (price)
        body.insert(QStringLiteral("price"), *price);
    const ApiRequest request =
        ApiRequest::post(connectionPath(connectionId, QStringLiteral("orders"))).body(body);
    return change(request, kOrderRejectedText);
}

QCoro::Task<std::optional<QString>> ExchangeService::cancelOrder(QString connectionId, QString orderId,
                                                                 QString symbol)
{
    ApiRequest request =
        ApiRequest::remove(connectionPath(connectionId, QStringLiteral("orders")) + ApiPath{orderId});
    if (!symbol.isEmpty())
        request.query(kSymbol, symbol);
    return change(request, kCancelFailedText);
}

QCoro::Task<ExchangeResult<QList<TradeHistoryEntry>>> ExchangeService::orderHistory(QString connectionId,
                                                                                    QString symbol)
{
    ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("order-history")));
    if (!symbol.isEmpty())
        request.query(kSymbol, symbol);
    return fetch<QList<TradeHistoryEntry>>(request, kTradeHistoryFailedText,
                                           listIn<TradeHistoryEntry>(QStringLiteral("trades")));
}

QCoro::Task<TpSlResult> ExchangeService::setPositionTpSl(QString connectionId, QString symbol,
                                                         QString positionId, std::optional<double> tp,
                                                         std::optional<double> sl)
{
    QJsonObject body{{kSymbol, symbol}, {QStringLiteral("positionId"), positionId}};
    if (isPrice(tp))
        body.insert(QStringLiteral("tpPrice"), *tp);
    if (isPrice(sl))
        body.insert(QStringLiteral("slPrice"), *sl);
    const ApiRequest request = ApiRequest::post(connectionPath(connectionId, QStringLiteral("positions")) +
                                                ApiPath{QStringLiteral("tpsl")})
                                   .body(body);
    // Started in a local: a temporary argument inside the co_await expression is a GCC 12 trap.
    QCoro::Task<std::optional<QString>> sending = change(request, kTpSlFailedText);
    const std::optional<QString> error = co_await std::move(sending);
    TpSlResult result;
    result.success = !error;
    result.error = error;
    co_return result;
}

QCoro::Task<ExchangeResult<QList<PositionHistoryEntry>>>
ExchangeService::positionHistory(QString connectionId)
{
    const ApiRequest request =
        ApiRequest::get(connectionPath(connectionId, QStringLiteral("position-history")));
    return fetch<QList<PositionHistoryEntry>>(request, kPositionHistoryFailedText,
                                              listIn<PositionHistoryEntry>(QStringLiteral("positions")));
}

QCoro::Task<ExchangeResult<QList<PnlDay>>> ExchangeService::pnlCalendar(QString connectionId)
{
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("pnl-calendar")))
                                   .query(kDays, QStringLiteral("182"));
    return fetch<QList<PnlDay>>(request, kPnlFailedText, listIn<PnlDay>(QStringLiteral("days")));
}

QCoro::Task<ExchangeResult<QList<LeaderboardEntry>>> ExchangeService::leaderboard(int days)
{
    const ApiRequest request = ApiRequest::get(kLeaderboardPath).query(kDays, QString::number(days));
    return fetch<QList<LeaderboardEntry>>(request, kLeaderboardFailedText,
                                          listIn<LeaderboardEntry>(QStringLiteral("entries")));
}

QCoro::Task<ExchangeResult<TraderProfile>> ExchangeService::traderProfile(QString username, int days)
{
    const ApiRequest request = ApiRequest::get(kLeaderboardPath + ApiPath{QStringLiteral("user"), username})
                                   .query(kDays, QString::number(days));
    return fetch<TraderProfile>(request, kProfileFailedText, record<TraderProfile>(kUnexpectedResponseText));
}

QCoro::Task<std::optional<AlertPrefs>> ExchangeService::alertPrefs()
{
    const ApiRequest request = ApiRequest::get(kAlertPrefsPath);
    const ApiReply reply = co_await ApiClient::exchange().send(request);
    co_return preferencesOf(reply);
}

QCoro::Task<std::optional<AlertPrefs>> ExchangeService::saveAlertPrefs(AlertPrefs prefs)
{
    const ApiRequest request = ApiRequest::put(kAlertPrefsPath).body(prefs.toJson());
    const ApiReply reply = co_await ApiClient::exchange().send(request);
    co_return preferencesOf(reply);
}

} // namespace talvix
