#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/intent.h"
#include "core/value-history.h"
#include "core/value-or-error.h"
#include "services/api-client.h"
#include "services/exchange/exchange-models.h"
#include "services/exchange/trading-models.h"
#include "services/shared-texts.h"

#include <optional>

namespace talvix {

// The client of the exchange part of the web service: the user's exchange connections, their accounts,
// trading, histories, the leaderboard and the alert preferences. Holds no state.
//
// Every call gives an ApiResult and throws nothing; the sends that connect an exchange, move funds or place
// and cancel orders are intents, which a Submit sends. An id or name that is empty, "." or ".." is not
// sent: the call fails with its own text.
class ExchangeService
{
public:
    // What a call does to the session when it meets a refused renewal (ApiClient::onRefusedRenewal).
    explicit ExchangeService(ApiRequest::OnRefusedRenewal rule = ApiRequest::OnRefusedRenewal::endSession)
        : _rule(rule)
    {}

    // Connections and the catalog: `data` must be a list of objects.
    QCoro::Task<ApiResult<QList<ExchangeConnection>>> list();
    QCoro::Task<ApiResult<QList<ExchangeInfo>>> availableExchanges();
    // An empty secret or label is left out of the request.
    Intent<> create(QString exchange, QString apiKey, QString apiSecret, QString label);
    // Only 200 counts as removed.
    QCoro::Task<ApiResult<>> remove(QString connectionId);

    // An account's records; a reply whose `data` is no object is of the wrong shape, never an empty account.
    QCoro::Task<ApiResult<ExchangeBalances>> balances(QString connectionId);
    QCoro::Task<ApiResult<ExchangePositions>> positions(QString connectionId);
    // The open orders of one market, or of all with an empty symbol.
    QCoro::Task<ApiResult<ExchangeOrders>> orders(QString connectionId, QString symbol = {});
    QCoro::Task<ApiResult<QList<TransferEntry>>> transfers(QString connectionId);
    QCoro::Task<ApiResult<QList<DepositAsset>>> depositAssets(QString connectionId);
    QCoro::Task<ApiResult<DepositAddressInfo>> depositAddress(QString connectionId, QString asset);
    // An empty memo is left out of the request.
    Intent<> exchangeWithdraw(QString connectionId, QString asset, QString network, QString address,
                              double amount, QString memo);
    // The combined net worth over a range: "1d", "1w", "1m", "3m" or "all".
    QCoro::Task<ApiResult<WalletChartData>> networthHistory(QString type);

    // The connection's spot markets quoted in USDT.
    QCoro::Task<ApiResult<QList<Market>>> markets(QString connectionId);
    QCoro::Task<ApiResult<OrderBook>> orderbook(QString connectionId, QString symbol);
    // The price only for a limit order (an empty price text is still sent).
    Intent<> placeOrder(QString connectionId, QString symbol, OrderSide side, OrderType type,
                        QString quantity, std::optional<QString> price);
    Intent<> cancelOrder(QString connectionId, QString orderId, QString symbol);
    // Past orders of one market, or of all with an empty symbol.
    QCoro::Task<ApiResult<QList<TradeHistoryEntry>>> orderHistory(QString connectionId, QString symbol = {});
    // A price that is none, not above 0 or not a number is left out of the request.
    QCoro::Task<ApiResult<>> setPositionTpSl(QString connectionId, QString symbol, QString positionId,
                                             std::optional<double> tp, std::optional<double> sl);
    QCoro::Task<ApiResult<QList<PositionHistoryEntry>>> positionHistory(QString connectionId);
    // The last 182 days.
    QCoro::Task<ApiResult<QList<PnlDay>>> pnlCalendar(QString connectionId);

    QCoro::Task<ApiResult<QList<LeaderboardEntry>>> leaderboard(int days);
    QCoro::Task<ApiResult<TraderProfile>> traderProfile(QString username, int days);

    // Only 200 with preferences in `data` counts.
    QCoro::Task<ApiResult<AlertPrefs>> alertPrefs();
    // Gives what the service stored.
    QCoro::Task<ApiResult<AlertPrefs>> saveAlertPrefs(AlertPrefs prefs);

private:
    ApiClient _api() const { return ApiClient::exchange().onRefusedRenewal(_rule); }

    ApiRequest::OnRefusedRenewal _rule;
};

// A call that got no reply, or one it could not read, unlike a refusal: figures that stand for the whole
// account are then not known.
template <typename T> bool unanswered(const ApiResult<T> &result)
{
    return result.failedWith(ApiFailureKind::noReply) || result.failedWith(ApiFailureKind::wrongShape);
}

// For figures drawn from closed trades: a position history the service refused (or asked for while signed
// out) is one without trades; one that got no reply fails with its own text, one that could not be read as
// every such reply does.
template <typename T> ApiResult<T> closedTradesOf(ApiResult<T> loaded)
{
    if (!unanswered(loaded))
        return loaded.ok() ? loaded : ApiResult<T>(T());
    ApiFailure failure = loaded.failure();
    if (failure.kind == ApiFailureKind::noReply)
        failure.text = kTradeHistoryUnreachableText;
    return failure;
}

} // namespace talvix
