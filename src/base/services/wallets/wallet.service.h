#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/intent.h"
#include "core/value-history.h"
#include "core/value-or-error.h"
#include "services/api-client.h"
#include "services/wallets/wallet-models.h"

#include <optional>

namespace talvix {

// The client of the wallet part of the web service. Holds no state but the network list, kept for the
// process once loaded. Every call gives an ApiResult and throws nothing (supportedNetworks gives its
// fallback instead); the sends that make a wallet or move funds are intents, which a Submit sends. An id that
// names nothing ("", "null") sends nothing and fails like a refused call.
class WalletService
{
public:
    // What a call does to the session when it meets a refused renewal (ApiClient::onRefusedRenewal).
    explicit WalletService(ApiRequest::OnRefusedRenewal rule = ApiRequest::OnRefusedRenewal::endSession)
        : _rule(rule)
    {}

    QCoro::Task<ApiResult<QList<Wallet>>> list();
    QCoro::Task<ApiResult<AllWalletBalances>> allWalletBalances();
    QCoro::Task<ApiResult<WalletSummary>> summary();
    QCoro::Task<ApiResult<HeldAssets>> heldAssets();
    // `type` is a range key: "24h", "1w", "1m", "3m", "1y" or "all".
    QCoro::Task<ApiResult<WalletChartData>> balanceHistory(QString type,
                                                           std::optional<QString> walletId = {});
    QCoro::Task<ApiResult<WalletAllocation>> allocation();
    QCoro::Task<ApiResult<WalletTransactionPage>> transactions(QString walletId, int page = 1);
    QCoro::Task<ApiResult<QList<AssetBalance>>> walletBalances(QString walletId);

    Intent<> create(QString address, QString label, QString network);
    Intent<> generate(QString label, QString network);
    QCoro::Task<ApiResult<>> updateLabel(QString walletId, QString label);
    QCoro::Task<ApiResult<>> remove(QString walletId); // DELETE
    // The reply's data, with the counts `fetched` and `inserted`.
    QCoro::Task<ApiResult<QJsonObject>> sync(QString walletId);
    // Each gives the reply's data, with the send's `txHash`.
    Intent<QJsonObject> transfer(QString walletId, QString toWalletId, double amount,
                                 std::optional<QString> asset);
    Intent<QJsonObject> withdraw(QString walletId, QString toAddress, double amount,
                                 std::optional<QString> asset);

    // The networks the service keeps wallets on; the fixed pair TRC20 and ERC20 when the list cannot be
    // had. Never fails.
    QCoro::Task<QList<NetworkInfo>> supportedNetworks();
    // The list loaded so far; empty before the first load.
    static QList<NetworkInfo> cachedNetworks();
    static QList<NetworkInfo> fallbackNetworks();
    // The assets that can be sent on a network (any letter case).
    QCoro::Task<ApiResult<QList<SendAsset>>> sendAssets(QString network);

    static bool isEvm(const QString &network);
    static QString networkLabel(const QString &network);
    static QString nativeSymbol(const QString &network);
    // The EVM pattern on an EVM network, the Tron pattern on every other one.
    static bool isValidAddress(const QString &network, const QString &address);
    static bool isEvmAddress(const QString &address);
    static bool isTronAddress(const QString &address);

    // Forgets the loaded network list (tests).
    static void resetNetworkCache();

private:
    ApiClient _api() const { return ApiClient::wallets().onRefusedRenewal(_rule); }

    ApiRequest::OnRefusedRenewal _rule;
};

} // namespace talvix
