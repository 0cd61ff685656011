#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/value-history.h"
#include "core/value-or-error.h"
#include "services/exchange/exchange-models.h"
#include "services/exchange/trading-models.h"

#include <optional>

namespace talvix {

// The answer of a call that gives a value or the text to show: exactly one of the two is set. The text
// may be empty and still means failure.
template <typename T> using ExchangeResult = ValueOrError<T>;

// The answer of setPositionTpSl.
struct TpSlResult
{
    bool success = false;
    std::optional<QString> error;
};

// The client of the exchange part of the web service: the user's exchange connections, their accounts,
// trading, histories, the leaderboard and the alert preferences. Holds no state.
//
// Calls that give a text give the error to show, none meaning success. No token: nothing is sent and the
// call answers "Session expired. Please sign in again." (none for the calls that give a value or none).
// An id or name that is empty, "." or ".." is not sent either: the call fails with its own text. A
// refused status is an ordinary failure that keeps the session. No reply at all (NetworkError), an
// accepted reply that is no JSON object, and a member of the wrong type (JsonTypeError) throw.
class ExchangeService
{
public:
    // Connections and the catalog: none on a refused status (logged) or without a token.
    QCoro::Task<std::optional<QList<ExchangeConnection>>> list();
    QCoro::Task<std::optional<QList<ExchangeInfo>>> availableExchanges();
    // An empty secret or label is left out of the request.
    QCoro::Task<std::optional<QString>> create(QString exchange, QString apiKey, QString apiSecret,
                                               QString label);
    // Only 200 counts as removed.
    QCoro::Task<std::optional<QString>> remove(QString connectionId);

    // An account without holdings, positions or orders gives the empty value, not an error.
    QCoro::Task<ExchangeResult<ExchangeBalances>> balances(QString connectionId);
    QCoro::Task<ExchangeResult<ExchangePositions>> positions(QString connectionId);
    // The open orders of one market, or of all with an empty symbol.
    QCoro::Task<ExchangeResult<ExchangeOrders>> orders(QString connectionId, QString symbol = {});
    QCoro::Task<ExchangeResult<QList<TransferEntry>>> transfers(QString connectionId);
    QCoro::Task<ExchangeResult<QList<DepositAsset>>> depositAssets(QString connectionId);
    QCoro::Task<ExchangeResult<DepositAddressInfo>> depositAddress(QString connectionId, QString asset);
    // An empty memo is left out of the request.
    QCoro::Task<std::optional<QString>> exchangeWithdraw(QString connectionId, QString asset, QString network,
                                                         QString address, double amount, QString memo);
    // The combined net worth over a range: "1d", "1w", "1m", "3m" or "all".
    QCoro::Task<ExchangeResult<WalletChartData>> networthHistory(QString type);

    // The connection's spot markets quoted in USDT.
    QCoro::Task<ExchangeResult<QList<Market>>> markets(QString connectionId);
    QCoro::Task<ExchangeResult<OrderBook>> orderbook(QString connectionId, QString symbol);
    // Side "BUY" or "SELL", type "LIMIT" or "MARKET"; the price only for a limit order (an empty price
    // text is still sent).
    QCoro::Task<std::optional<QString>> placeOrder(QString connectionId, QString symbol, QString side,
                                                   QString type, QString quantity,
                                                   std::optional<QString> price);
    QCoro::Task<std::optional<QString>> cancelOrder(QString connectionId, QString orderId, QString symbol);
    // Past orders of one market, or of all with an empty symbol.
    QCoro::Task<ExchangeResult<QList<TradeHistoryEntry>>> orderHistory(QString connectionId,
                                                                       QString symbol = {});
    // A price that is none, not above 0 or not a number is left out of the request.
    QCoro::Task<TpSlResult> setPositionTpSl(QString connectionId, QString symbol, QString positionId,
                                            std::optional<double> tp, std::optional<double> sl);
    QCoro::Task<ExchangeResult<QList<PositionHistoryEntry>>> positionHistory(QString connectionId);
    // The last 182 days.
    QCoro::Task<ExchangeResult<QList<PnlDay>>> pnlCalendar(QString connectionId);

    QCoro::Task<ExchangeResult<QList<LeaderboardEntry>>> leaderboard(int days);
    QCoro::Task<ExchangeResult<TraderProfile>> traderProfile(QString username, int days);

    // None on any status but 200, without a token, or when the reply carries no preferences.
    QCoro::Task<std::optional<AlertPrefs>> alertPrefs();
    // Gives what the service stored.
    QCoro::Task<std::optional<AlertPrefs>> saveAlertPrefs(AlertPrefs prefs);
};

} // namespace talvix
