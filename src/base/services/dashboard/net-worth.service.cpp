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
};

QCoro::Task<ExchangeAnswer> entryOf(ExchangeConnection connection)
{
    ExchangeService exchange;
    const ExchangeResult<ExchangeBalances> balances = co_await exchange.balances(connection.id);
    co_return ExchangeAnswer{{connection.label.isEmpty() ? connection.exchangeName : connection.label,
                              balances.value ? balances.value->totalValueUsd : 0},
                             balances.value.has_value()};
}
} // namespace

QCoro::Task<NetWorth> NetWorthService::load()
{
    NetWorth worth;
    bool walletsAnswered = false;
    try {
        WalletService wallets;
        const std::optional<WalletSummary> summary = co_await wallets.summary();
        if (summary) {
            worth.walletsUsd = summary->totalUsd;
            walletsAnswered = true;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Net worth wallets error:" << e.what();
    }

    bool exchangesAnswered = false;
    try {
        ExchangeService exchange;
        const std::optional<QList<ExchangeConnection>> connections = co_await exchange.list();
        // Every balances call starts before the first is awaited.
        std::vector<QCoro::Task<ExchangeAnswer>> calls;
        for (const ExchangeConnection &connection : connections.value_or(QList<ExchangeConnection>()))
            calls.push_back(entryOf(connection));
        QList<NetWorthEntry> entries;
        for (QCoro::Task<ExchangeAnswer> &call : calls) {
            const ExchangeAnswer answer = co_await std::move(call);
            entries.append(answer.entry);
            exchangesAnswered = exchangesAnswered || answer.answered;
        }
        worth.exchanges = entries;
    } catch (const std::exception &e) {
        // One failing account drops every exchange: a partial sum would pass for the whole.
        worth.exchanges.clear();
        exchangesAnswered = false;
        qWarning().noquote() << "❌ Net worth exchanges error:" << e.what();
    }

    for (const NetWorthEntry &entry : std::as_const(worth.exchanges))
        worth.totalUsd += entry.usd;
    worth.totalUsd += worth.walletsUsd;
    worth.unanswered = !walletsAnswered && !exchangesAnswered;
    co_return worth;
}

} // namespace talvix
