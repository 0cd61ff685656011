/*
 * Adds up the wallet summary and the balances of the listed exchange connections, going on without
 * the parts that fail. The summary is awaited first, then the connection list, then one coroutine
 * per connection. A part ends either in the sum or by name among the missing ones, and a reply
 * that came in the wrong shape is also named as unreadable. The sum and both lists together make
 * the total.
 */
#include "net-worth.service.h"

#include "services/exchange/exchange.service.h"
#include "services/wallets/wallet.service.h"

#include <vector>

namespace talvix {

namespace {
const QString kWalletsPart = QStringLiteral("Wallets");
const QString kExchangesPart = QStringLiteral("Exchanges");

struct ExchangeAnswer
{
    QString name;
    std::optional<double> usd; // none when its balances did not come
    bool unreadable = false;   // they came, but could not be read
};

// Takes the connection by value and keeps its own service, because it is still running after the
// loop that started it has let go of the list.
QCoro::Task<ExchangeAnswer> answerOf(ExchangeConnection connection)
{
    ExchangeService exchange;
    const ApiResult<ExchangeBalances> balances = co_await exchange.balances(connection.id);
    co_return ExchangeAnswer{connection.label.isEmpty() ? connection.exchangeName : connection.label,
                             balances ? std::optional(balances->totalValueUsd) : std::nullopt,
                             balances.failedWith(ApiFailureKind::wrongShape)};
}
} // namespace

QCoro::Task<ApiResult<NetWorth>> NetWorthService::load()
{
    WalletService wallets;
    const ApiResult<WalletSummary> summary = co_await wallets.summary();
    ExchangeService exchange;
    const ApiResult<QList<ExchangeConnection>> connections = co_await exchange.list();
    // Every balances call starts before the first is awaited.
    std::vector<QCoro::Task<ExchangeAnswer>> calls;
    for (const ExchangeConnection &connection :
         connections.toOptional().value_or(QList<ExchangeConnection>()))
        calls.push_back(answerOf(connection));

    NetWorth worth;
    double sum = 0;
    QStringList missing;
    QStringList unreadable;
    const auto lacks = [&missing, &unreadable](const QString &part, bool wrongShape) {
        missing << part;
        if (wrongShape)
            unreadable << part;
    };
    if (summary) {
        worth.walletsUsd = summary->totalUsd;
        sum += summary->totalUsd;
    } else {
        lacks(kWalletsPart, summary.failedWith(ApiFailureKind::wrongShape));
    }
    if (!connections)
        lacks(kExchangesPart, connections.failedWith(ApiFailureKind::wrongShape));
    for (QCoro::Task<ExchangeAnswer> &call : calls) {
        // Awaited in list order, whichever reply arrives first, so `exchanges` follows the
        // connections.
        const ExchangeAnswer answer = co_await std::move(call);
        if (!answer.usd) {
            lacks(answer.name, answer.unreadable);
            continue;
        }
        worth.exchanges.append({answer.name, *answer.usd});
        sum += *answer.usd;
    }
    // An exchange that answered with 0 is still an entry and keeps the result alive. A summary
    // that loaded is enough too, even when every exchange is missing.
    if (!summary && worth.exchanges.isEmpty())
        co_return summary.failure();
    worth.total = Figure::lacking(sum, missing, unreadable);
    co_return worth;
}

} // namespace talvix
