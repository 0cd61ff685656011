#include "net-worth.service.h"

#include <QDebug>

#include "services/exchange/exchange.service.h"
#include "services/wallets/wallet.service.h"

#include <vector>

namespace talvix {

namespace {
struct ExchangeAnswer
{
    NetWorthEntry entry;
    bool answered = false; // its balances came back
    bool lost = false;     // no reply, or one that could not be read
};

QCoro::Task<ExchangeAnswer> entryOf(ExchangeConnection connection)
{
    ExchangeService exchange;
    const ApiResult<ExchangeBalances> balances = co_await exchange.balances(connection.id);
    co_return ExchangeAnswer{{connection.label.isEmpty() ? connection.exchangeName : connection.label,
                              balances ? balances->totalValueUsd : 0},
                             balances.ok(),
                             unanswered(balances)};
}
} // namespace

QCoro::Task<ApiResult<NetWorth>> NetWorthService::load()
{
    NetWorth worth;
    WalletService wallets;
    const ApiResult<WalletSummary> summary = co_await wallets.summary();
    if (summary)
        worth.walletsUsd = summary->totalUsd;

    bool exchangesAnswered = false;
    ExchangeService exchange;
    const ApiResult<QList<ExchangeConnection>> connections = co_await exchange.list();
    // Every balances call starts before the first is awaited.
    std::vector<QCoro::Task<ExchangeAnswer>> calls;
    for (const ExchangeConnection &connection :
         connections.toOptional().value_or(QList<ExchangeConnection>()))
        calls.push_back(entryOf(connection));
    bool anyLost = unanswered(connections);
    QList<NetWorthEntry> entries;
    for (QCoro::Task<ExchangeAnswer> &call : calls) {
        const ExchangeAnswer answer = co_await std::move(call);
        entries.append(answer.entry);
        exchangesAnswered = exchangesAnswered || answer.answered;
        anyLost = anyLost || answer.lost;
    }
    // One account without a reply drops every exchange: a partial sum would pass for the whole.
    if (!anyLost)
        worth.exchanges = entries;
    else
        exchangesAnswered = false;

    for (const NetWorthEntry &entry : std::as_const(worth.exchanges))
        worth.totalUsd += entry.usd;
    worth.totalUsd += worth.walletsUsd;
    if (!summary && !exchangesAnswered)
        co_return summary.failure();
    co_return worth;
}

} // namespace talvix
