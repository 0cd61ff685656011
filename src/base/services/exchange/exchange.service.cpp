/*
 * Builds the requests to the web service's exchange endpoints and says how each reply becomes
 * records. The methods follow one pattern: fixed texts for failures, a request made of path,
 * query, body and deadline, and a call on _api() that takes both. Calls that fetch return a task,
 * with the reply read either as one object or through listIn() as a list inside "data".
 * Connecting, withdrawing, placing and cancelling an order return an Intent instead, which the
 * caller gets in place of a running task.
 */
#include "exchange.service.h"

#include <QJsonObject>
#include <QJsonValue>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

#include <cmath>

namespace talvix {

namespace {
// Paths are lists of segments that + extends. The alert preferences sit directly below
// "connections", in the place where other paths carry a connection id.
const ApiPath kConnectionsPath{"exchange", "connections"};
const ApiPath kCatalogPath{"exchange", "exchanges"};
const ApiPath kAlertPrefsPath{"exchange", "connections", "alert-prefs"};
const ApiPath kNetworthPath{"exchange", "networth", "history"};
const ApiPath kLeaderboardPath{"exchange", "leaderboard"};

// These are the sentences for failed calls. Most serve as the text for a refusal, and some also as
// the text for a missing reply.
const QString kCatalogFailedText = QStringLiteral("Could not load the available exchanges.");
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
// Position history, PnL and leaderboard have two sentences each: "Could not fetch" when the
// service refuses, "Could not load" when no reply comes.
const QString kPositionHistoryFailedText = QStringLiteral("Could not fetch position history.");
const QString kPositionHistoryUnreachableText = QStringLiteral("Could not load position history.");
const QString kPnlFailedText = QStringLiteral("Could not fetch PnL history.");
const QString kPnlUnreachableText = QStringLiteral("Could not load PnL history.");
const QString kLeaderboardFailedText = QStringLiteral("Could not fetch the leaderboard.");
const QString kLeaderboardUnreachableText = QStringLiteral("Could not load the leaderboard.");
const QString kProfileFailedText = QStringLiteral("Could not load this profile.");

// Used both as a query name and as a body member, so a change here reaches orders, order book,
// history and TP/SL alike.
const QString kSymbol = QStringLiteral("symbol");
const QString kDays = QStringLiteral("days");

// For connection "c1" and tail "orders" this gives exchange/connections/c1/orders. Callers that
// need a deeper path add further segments to the result.
ApiPath connectionPath(const QString &connectionId, const QString &tail)
{
    return kConnectionsPath + ApiPath{connectionId, tail};
}

// The object items of the list `member` of a `data` object; anything else is the empty list.
template <typename T> auto listIn(QString member)
{
    // The member name is captured by value because the function returned here is called only once
    // the reply is in, after listIn() has ended. T can be any record with a static read(). For
    // "trades", a body of {"data": {"trades": [...]}} yields one record for each object in the
    // list.
    return [member](const ApiReply &reply) {
        const JsonValue data = reply.bodyObject().value(QStringLiteral("data"));
        return JsonReader::readObjectList(data.toObject().value(member), T::read, false);
    };
}

bool isPrice(std::optional<double> price)
{
    // The finite check is needed for infinity, which would pass the test for being above 0. An
    // absent price, NaN, 0 and negative numbers give false too.
    return price && std::isfinite(*price) && *price > 0;
}
} // namespace

QCoro::Task<ApiResult<QList<ExchangeConnection>>> ExchangeService::list()
{
    // The texts are static here and in the other methods: they are built on the first call and
    // outlive the method, which can return its task before the reply has come.
    static const CallTexts texts{.what = QStringLiteral("Connections")};
    const ApiRequest request = ApiRequest::get(kConnectionsPath);
    return _api().list<ExchangeConnection>(request, texts);
}

QCoro::Task<ApiResult<QList<ExchangeInfo>>> ExchangeService::availableExchanges()
{
    // A refusal and a missing sign-in show the same sentence, and the service's own message is not
    // used.
    static const CallTexts texts{.what = QStringLiteral("Exchange catalog"),
                                 .refused = kCatalogFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kCatalogFailedText};
    const ApiRequest request = ApiRequest::get(kCatalogPath);
    return _api().list<ExchangeInfo>(request, texts);
}

Intent<> ExchangeService::create(QString exchange, QString apiKey, QString apiSecret, QString label)
{
    static const CallTexts texts{.what = QStringLiteral("Exchange connect"), .refused = kConnectFailedText};
    // Exchange and key are always sent. Secret and label are added only when they are not empty,
    // so the service sees a missing member, not an empty text.
    QJsonObject body{{QStringLiteral("exchange"), exchange}, {QStringLiteral("apiKey"), apiKey}};
    if (!apiSecret.isEmpty())
        body.insert(QStringLiteral("apiSecret"), apiSecret);
    if (!label.isEmpty())
        body.insert(QStringLiteral("label"), label);
    const ApiRequest request = ApiRequest::post(kConnectionsPath).body(body);
    return _api().changeIntent(request, texts);
}

QCoro::Task<ApiResult<>> ExchangeService::remove(QString connectionId)
{
    static const CallTexts texts{.what = QStringLiteral("Exchange disconnect"), .refused = kRemoveFailedText};
    // The path ends with the id itself, so connectionPath(), which adds a tail, does not fit here.
    const ApiRequest request = ApiRequest::remove(kConnectionsPath + ApiPath{connectionId});
    return _api().change(request, texts, Accepts::ok);
}

QCoro::Task<ApiResult<ExchangeBalances>> ExchangeService::balances(QString connectionId)
{
    static const CallTexts texts{.what = QStringLiteral("Balances"), .refused = kBalancesFailedText};
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("balances")));
    // ExchangeBalances::read() reads the reply, so a body without the total is a failure and not
    // an account worth 0.
    return _api().object<ExchangeBalances>(request, texts);
}

QCoro::Task<ApiResult<ExchangePositions>> ExchangeService::positions(QString connectionId)
{
    static const CallTexts texts{.what = QStringLiteral("Positions"), .refused = kPositionsFailedText};
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("positions")));
    return _api().object<ExchangePositions>(request, texts);
}

QCoro::Task<ApiResult<ExchangeOrders>> ExchangeService::orders(QString connectionId, QString symbol)
{
    static const CallTexts texts{.what = QStringLiteral("Open orders"),
                                 .refused = kOrdersFailedText,
                                 .noReply = kConnectionErrorBriefText};
    // Not const, because the symbol is added afterwards. With an empty symbol the query is left
    // off entirely and the request names no market. The order book uses the same live deadline.
    ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("orders")))
                             .deadline(ApiRequest::liveDeadline);
    if (!symbol.isEmpty())
        request.query(kSymbol, symbol);
    return _api().object<ExchangeOrders>(request, texts);
}

QCoro::Task<ApiResult<QList<TransferEntry>>> ExchangeService::transfers(QString connectionId)
{
    static const CallTexts texts{.what = QStringLiteral("Transfers"), .refused = kTransfersFailedText};
    // ExchangeWithdrawal::reconcile() searches this list for a withdrawal whose reply was lost. A
    // reply without the "transfers" list gives an empty list and no error, so an empty result does
    // not prove that nothing was moved.
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("transfers")))
                                   .deadline(ApiRequest::historyDeadline);
    return _api().read(request, texts, listIn<TransferEntry>(QStringLiteral("transfers")));
}

QCoro::Task<ApiResult<QList<DepositAsset>>> ExchangeService::depositAssets(QString connectionId)
{
    // Refusal and missing reply share one sentence, so the user cannot tell them apart.
    static const CallTexts texts{
        .what = QStringLiteral("Deposit assets"), .refused = kAssetsFailedText, .noReply = kAssetsFailedText};
    const ApiRequest request =
        ApiRequest::get(connectionPath(connectionId, QStringLiteral("deposit-assets")));
    return _api().read(request, texts, listIn<DepositAsset>(QStringLiteral("assets")));
}

QCoro::Task<ApiResult<DepositAddressInfo>> ExchangeService::depositAddress(QString connectionId,
                                                                           QString asset)
{
    static const CallTexts texts{.what = QStringLiteral("Deposit address"), .refused = kAddressFailedText};
    // For connection "c1" and asset "BTC" the request goes to
    // exchange/connections/c1/deposit-address with the query asset=BTC. The reply lists the
    // networks of that one asset.
    const ApiRequest request =
        ApiRequest::get(connectionPath(connectionId, QStringLiteral("deposit-address")))
            .query(QStringLiteral("asset"), asset);
    return _api().object<DepositAddressInfo>(request, texts);
}

Intent<> ExchangeService::exchangeWithdraw(QString connectionId, QString asset, QString network,
                                           QString address, double amount, QString memo)
{
    static const CallTexts texts{.what = QStringLiteral("Withdraw"), .refused = kWithdrawFailedText};
    // The amount goes out as a JSON number, unlike the quantity of an order, which is a text.
    // Asset, network, address and amount are also what ExchangeWithdrawal compares with the
    // account's transfers, so a value altered here on its way out would keep a withdrawal from
    // being recognised later.
    QJsonObject body{
        {QStringLiteral("asset"), asset},
        {QStringLiteral("network"), network},
        {QStringLiteral("address"), address},
        {QStringLiteral("amount"), amount},
    };
    // An address that needs no memo has an empty one, and then the member is left out. The memo
    // plays no part in recognising a withdrawal afterwards.
    if (!memo.isEmpty())
        body.insert(QStringLiteral("memo"), memo);
    const ApiRequest request =
        ApiRequest::post(connectionPath(connectionId, QStringLiteral("withdraw"))).body(body);
    return _api().changeIntent(request, texts);
}

QCoro::Task<ApiResult<WalletChartData>> ExchangeService::networthHistory(QString type)
{
    static const CallTexts texts{.what = QStringLiteral("Net worth history"),
                                 .refused = kNetworthFailedText,
                                 .noReply = kNetworthFailedText};
    // The type is passed on as given, without a check against known values.
    const ApiRequest request = ApiRequest::get(kNetworthPath)
                                   .query(QStringLiteral("type"), type)
                                   .deadline(ApiRequest::historyDeadline);
    return _api().object<WalletChartData>(request, texts);
}

QCoro::Task<ApiResult<QList<Market>>> ExchangeService::markets(QString connectionId)
{
    static const CallTexts texts{.what = QStringLiteral("Markets"), .refused = kMarketsFailedText};
    // The quote currency is fixed, so only markets priced in USDT are asked for. Supporting
    // another one means adding a parameter here.
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("markets")))
                                   .query(QStringLiteral("quote"), QStringLiteral("USDT"))
                                   .deadline(ApiRequest::historyDeadline);
    return _api().read(request, texts, listIn<Market>(QStringLiteral("markets")));
}

QCoro::Task<ApiResult<OrderBook>> ExchangeService::orderbook(QString connectionId, QString symbol)
{
    static const CallTexts texts{.what = QStringLiteral("Order book"),
                                 .refused = kPricesFailedText,
                                 .noReply = kConnectionErrorBriefText};
    // The symbol is sent in every case, even when empty, whereas orders() leaves an empty one off.
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("orderbook")))
                                   .query(kSymbol, symbol)
                                   .deadline(ApiRequest::liveDeadline);
    return _api().object<OrderBook>(request, texts);
}

Intent<> ExchangeService::placeOrder(QString connectionId, QString symbol, OrderSide side, OrderType type,
                                     QString quantity, std::optional<QString> price)
{
    static const CallTexts texts{.what = QStringLiteral("Place order"), .refused = kOrderRejectedText};
    // Quantity and price stay texts from the caller to the body, so no conversion to double can
    // change their digits: "0.10" is sent as "0.10".
    QJsonObject body{
        {kSymbol, symbol},
        {QStringLiteral("side"), wireText(side)},
        {QStringLiteral("type"), wireText(type)},
        {QStringLiteral("quantity"), quantity},
    };
    // The test is whether a price was given, not whether it has content or suits the order type. A
    // caller placing an order without a price must pass std::nullopt, since an empty text would
    // still be sent.
    if (price)
        body.insert(QStringLiteral("price"), *price);
    const ApiRequest request =
        ApiRequest::post(connectionPath(connectionId, QStringLiteral("orders"))).body(body);
    return _api().changeIntent(request, texts);
}

Intent<> ExchangeService::cancelOrder(QString connectionId, QString orderId, QString symbol)
{
    static const CallTexts texts{.what = QStringLiteral("Cancel order"), .refused = kCancelFailedText};
    // The order id becomes a segment of its own after "orders": order "42" of connection "c1" is
    // exchange/connections/c1/orders/42. The symbol goes along as a query only when the caller has
    // one.
    ApiRequest request =
        ApiRequest::remove(connectionPath(connectionId, QStringLiteral("orders")) + ApiPath{orderId});
    if (!symbol.isEmpty())
        request.query(kSymbol, symbol);
    return _api().changeIntent(request, texts);
}

QCoro::Task<ApiResult<QList<TradeHistoryEntry>>> ExchangeService::orderHistory(QString connectionId,
                                                                               QString symbol)
{
    static const CallTexts texts{.what = QStringLiteral("Trade history"),
                                 .refused = kTradeHistoryFailedText,
                                 .noReply = kTradeHistoryFailedText};
    // Where ExchangeConnection::tradeHistoryPerMarket() is true, the exchange lists one market at
    // a time, so the caller should pass a symbol. It may be empty for the others and is then left
    // off. The path says "order-history", but the reply's list is called "trades".
    ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("order-history")))
                             .deadline(ApiRequest::historyDeadline);
    if (!symbol.isEmpty())
        request.query(kSymbol, symbol);
    return _api().read(request, texts, listIn<TradeHistoryEntry>(QStringLiteral("trades")));
}

QCoro::Task<ApiResult<>> ExchangeService::setPositionTpSl(QString connectionId, QString symbol,
                                                          QString positionId, std::optional<double> tp,
                                                          std::optional<double> sl)
{
    static const CallTexts texts{
        .what = QStringLiteral("TP/SL"), .refused = kTpSlFailedText, .noReply = kConnectionErrorBriefText};
    // The position id is the one ExchangePosition::read() stored, whichever of its two names it
    // came under.
    QJsonObject body{{kSymbol, symbol}, {QStringLiteral("positionId"), positionId}};
    // A price that isPrice() turns down is left out in the same way as one not given. With tp 0
    // and sl 95 the body carries slPrice 95 and no tpPrice. With neither usable, the request still
    // goes out with just symbol and position id.
    if (isPrice(tp))
        body.insert(QStringLiteral("tpPrice"), *tp);
    if (isPrice(sl))
        body.insert(QStringLiteral("slPrice"), *sl);
    const ApiRequest request = ApiRequest::post(connectionPath(connectionId, QStringLiteral("positions")) +
                                                ApiPath{QStringLiteral("tpsl")})
                                   .body(body);
    return _api().change(request, texts);
}

QCoro::Task<ApiResult<QList<PositionHistoryEntry>>> ExchangeService::positionHistory(QString connectionId)
{
    static const CallTexts texts{.what = QStringLiteral("Position history"),
                                 .refused = kPositionHistoryFailedText,
                                 .noReply = kPositionHistoryUnreachableText};
    const ApiRequest request =
        ApiRequest::get(connectionPath(connectionId, QStringLiteral("position-history")))
            .deadline(ApiRequest::historyDeadline);
    // The list has the same name as that of the open positions, but its items are read as another
    // record.
    return _api().read(request, texts, listIn<PositionHistoryEntry>(QStringLiteral("positions")));
}

QCoro::Task<ApiResult<QList<PnlDay>>> ExchangeService::pnlCalendar(QString connectionId)
{
    static const CallTexts texts{
        .what = QStringLiteral("PnL calendar"), .refused = kPnlFailedText, .noReply = kPnlUnreachableText};
    // The span is fixed here, while leaderboard() and traderProfile() let the caller choose the
    // days.
    const ApiRequest request = ApiRequest::get(connectionPath(connectionId, QStringLiteral("pnl-calendar")))
                                   .query(kDays, QStringLiteral("182"))
                                   .deadline(ApiRequest::historyDeadline);
    // This "days" is the list in the reply. It only happens to match the query name kDays, so the
    // two are kept apart.
    return _api().read(request, texts, listIn<PnlDay>(QStringLiteral("days")));
}

QCoro::Task<ApiResult<QList<LeaderboardEntry>>> ExchangeService::leaderboard(int days)
{
    static const CallTexts texts{.what = QStringLiteral("Leaderboard"),
                                 .refused = kLeaderboardFailedText,
                                 .noReply = kLeaderboardUnreachableText};
    // The number of days is sent as given, with no range check, so limits are up to the caller and
    // the service.
    const ApiRequest request = ApiRequest::get(kLeaderboardPath)
                                   .query(kDays, QString::number(days))
                                   .deadline(ApiRequest::historyDeadline);
    return _api().read(request, texts, listIn<LeaderboardEntry>(QStringLiteral("entries")));
}

QCoro::Task<ApiResult<TraderProfile>> ExchangeService::traderProfile(QString username, int days)
{
    static const CallTexts texts{.what = QStringLiteral("Trader profile"),
                                 .refused = kProfileFailedText,
                                 .noReply = kProfileFailedText};
    // The user name is a path segment below "user", as in exchange/leaderboard/user/alice. Unlike
    // leaderboard(), this request sets no deadline of its own.
    const ApiRequest request = ApiRequest::get(kLeaderboardPath + ApiPath{QStringLiteral("user"), username})
                                   .query(kDays, QString::number(days));
    return _api().object<TraderProfile>(request, texts);
}

QCoro::Task<ApiResult<AlertPrefs>> ExchangeService::alertPrefs()
{
    static const CallTexts texts{.what = QStringLiteral("Alert preferences")};
    // No connection id is involved, so one set of preferences is read without naming an account.
    const ApiRequest request = ApiRequest::get(kAlertPrefsPath);
    return _api().object<AlertPrefs>(request, texts);
}

QCoro::Task<ApiResult<AlertPrefs>> ExchangeService::saveAlertPrefs(AlertPrefs prefs)
{
    static const CallTexts texts{.what = QStringLiteral("Save alert preferences")};
    // The body is whatever toJson() makes of the record. The result is read from the service's
    // reply, so callers should go on with the returned preferences and not with those they passed
    // in.
    const ApiRequest request = ApiRequest::put(kAlertPrefsPath).body(prefs.toJson());
    return _api().object<AlertPrefs>(request, texts);
}

} // namespace talvix
