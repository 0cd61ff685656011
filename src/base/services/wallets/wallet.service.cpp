/*
 * Turns each wallet operation into a request under /web3/wallets with fixed failure texts and
 * hands it to the API client. Reads, renames, deletes and syncs give a task; creating a wallet and
 * moving funds give an intent, which carries the request until it is submitted. Operations whose
 * path names one wallet pass through forWallet() first. The network list is the one thing
 * instances share: it is stored after the first usable reply and read from there afterwards. The
 * label and address helpers work offline, from a built-in table and two patterns.
 */
#include "wallet.service.h"

#include <QRegularExpression>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
const QString kWallets = QStringLiteral("wallets");
const QString kData = QStringLiteral("data");

const QString kWalletsFailedText =
    QStringLiteral("Could not load your wallets. Check that the web3 service is running.");
const QString kBalancesFailedText = QStringLiteral("Could not load the balances.");
const QString kSummaryFailedText = QStringLiteral("Could not load the wallet summary.");
const QString kTransactionsFailedText = QStringLiteral("Could not load transactions.");
const QString kSendAssetsFailedText = QStringLiteral("Could not load the assets to send.");
const QString kAssetsFailedText = QStringLiteral("Could not load your assets.");
const QString kChartFailedText = QStringLiteral("Could not load the chart.");
const QString kAllocationFailedText = QStringLiteral("Could not load the allocation.");
const QString kAddFailedText = QStringLiteral("Could not add the wallet.");
const QString kGenerateFailedText = QStringLiteral("Could not generate a wallet.");
const QString kRenameFailedText = QStringLiteral("Could not rename the wallet.");
const QString kDeleteFailedText = QStringLiteral("Could not delete the wallet.");
const QString kSyncFailedText = QStringLiteral("Sync failed. Please try again.");
const QString kTransferFailedText = QStringLiteral("Transfer failed.");
const QString kWithdrawFailedText = QStringLiteral("Withdrawal failed.");

// Once a list was stored, even an empty one, it is the answer for the life of the process.
struct NetworkCache
{
    bool loaded = false;
    QList<NetworkInfo> networks;
};

NetworkCache &networkCache()
{
    static NetworkCache cache;
    return cache;
}

// Under /web3/wallets.
ApiPath walletsPath(const QStringList &segments = {})
{
    return ApiPath{QStringLiteral("web3"), kWallets} + segments;
}

// `call` with the request and its texts, unless the wallet id is the "null" of a record without one: that
// sends nothing and fails like a refusal (an empty id the client refuses itself).
template <typename Call, typename Task = std::invoke_result_t<Call, const ApiRequest &, const CallTexts &>>
Task forWallet(ApiRequest request, CallTexts texts, Call call)
{
    if (request.path().contains(QStringLiteral("null"))) {
        ApiFailure notSent{ApiFailureKind::refused, texts.refused};
        co_return notSent;
    }
    // The request, texts and call are by-value parameters, so they live in the coroutine frame,
    // and the references passed to `call` as well as the lambda's own captures stay valid until
    // its task has finished. Taken by reference, they could dangle once the caller had returned
    // the task.
    co_return co_await call(request, texts);
}

// A change that answers nothing but its status.
QCoro::Task<ApiResult<>> change(ApiRequest request, const CallTexts &texts, Accepts accepts)
{
    // Not a coroutine itself: `texts` is copied into forWallet's frame before this returns, so the
    // reference need only last for the call.
    return forWallet(std::move(request), texts, [accepts](const ApiRequest &request, const CallTexts &texts) {
        return ApiClient::wallets().change(request, texts, accepts);
    });
}

// What the wallet screens read of an action's reply: a send's hash and destination when they are texts, a
// sync's counts in their text form.
QJsonObject actionReply(const JsonReader &data)
{
    QJsonObject kept;
    // A value that is missing or not text, such as a number, is left out rather than converted, so
    // an absent `txHash` means that the reply gave no usable one.
    for (const QString &key : {QStringLiteral("txHash"), QStringLiteral("to")}) {
        if (const JsonValue value = data.value(key); value.isText())
            kept.insert(key, value.toString());
    }
    // A count is taken in any type as long as it is present; one the reply lacks stays absent
    // instead of reading as zero.
    for (const QString &key : {QStringLiteral("fetched"), QStringLiteral("inserted")}) {
        if (const JsonValue value = data.value(key); value.isPresent())
            kept.insert(key, value.toText());
    }
    return kept;
}

// An action whose reply carries a data object, which it must.
QCoro::Task<ApiResult<QJsonObject>> action(ApiRequest request, const CallTexts &texts)
{
    return forWallet(std::move(request), texts, [](const ApiRequest &request, const CallTexts &texts) {
        return ApiClient::wallets().read(
            request, texts, [](const ApiReply &reply) { return actionReply(reply.dataObject()); },
            Accepts::okOrCreated);
    });
}

// A send from a deposit wallet: the destination, the amount as a number, and the asset when one is given.
Intent<QJsonObject> sendFunds(const QString &walletId, const QString &kind, QJsonObject body, double amount,
                              const std::optional<QString> &asset, const CallTexts &texts)
{
    // For example, a withdrawal of 2.5 USDT from wallet w1 becomes a POST to w1/withdraw whose
    // body holds `toAddress`, `amount` 2.5 and `asset` "USDT". Without an asset the field is left
    // out, not sent empty.
    body.insert(QStringLiteral("amount"), amount);
    if (asset)
        body.insert(QStringLiteral("asset"), *asset);
    const ApiRequest request = ApiRequest::post(walletsPath({walletId, kind})).body(body);
    // The request is built once and captured by value, so each run of this function sends a copy
    // of the same body, whatever the screen's fields hold by then.
    return Intent<QJsonObject>([request, texts] { return action(request, texts); });
}

// The networks the app knows by name.
struct KnownNetwork
{
    QString code;
    QString label;
    QString native;
    bool evm;
};

const KnownNetwork *knownNetwork(const QString &network)
{
    // Static and const, so the pointer given out stays valid for the life of the process. Callers
    // must handle null, the answer for a network outside these five.
    static const QList<KnownNetwork> known{
        {QStringLiteral("ERC20"), QStringLiteral("Ethereum"), QStringLiteral("ETH"), true},
        {QStringLiteral("BSC"), QStringLiteral("BNB Chain"), QStringLiteral("BNB"), true},
        {QStringLiteral("POLYGON"), QStringLiteral("Polygon"), QStringLiteral("POL"), true},
        {QStringLiteral("BASE"), QStringLiteral("Base"), QStringLiteral("ETH"), true},
        {QStringLiteral("TRC20"), QStringLiteral("Tron"), QStringLiteral("TRX"), false},
    };
    // Makes the lookup ignore letter case: "bsc" becomes "BSC" and finds BNB Chain.
    const QString code = network.toUpper();
    for (const KnownNetwork &entry : known) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

const QRegularExpression &evmPattern()
{
    // Accepts exactly 42 characters: 0x and 40 hex digits in any mix of case. Anchoring makes the
    // match cover the whole text, so an address with a space after it, or inside a longer string,
    // does not match.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("0x[a-fA-F0-9]{40}")));
    return pattern;
}

const QRegularExpression &tronPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("T[1-9A-HJ-NP-Za-km-z]{33}")));
    return pattern;
}
} // namespace

QCoro::Task<ApiResult<QList<Wallet>>> WalletService::list()
{
    // Static because the call goes on after this function has returned: a reference to the texts
    // stays valid for as long as the task runs.
    static const CallTexts texts{.what = QStringLiteral("Wallet list"),
                                 .refused = kWalletsFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kWalletsFailedText};
    const ApiRequest request = ApiRequest::get(walletsPath());
    return _api().list<Wallet>(request, texts);
}

QCoro::Task<ApiResult<AllWalletBalances>> WalletService::allWalletBalances()
{
    static const CallTexts texts{.what = QStringLiteral("All balances"), .refused = kBalancesFailedText};
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("balances")}));
    return _api().object<AllWalletBalances>(request, texts);
}

QCoro::Task<ApiResult<WalletSummary>> WalletService::summary()
{
    static const CallTexts texts{.what = QStringLiteral("Wallet summary"), .refused = kSummaryFailedText};
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("summary")}));
    return _api().object<WalletSummary>(request, texts);
}

QCoro::Task<ApiResult<HeldAssets>> WalletService::heldAssets()
{
    static const CallTexts texts{
        .what = QStringLiteral("Held assets"), .refused = kAssetsFailedText, .noReply = kAssetsFailedText};
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("assets")}));
    return _api().object<HeldAssets>(request, texts);
}

QCoro::Task<ApiResult<WalletChartData>> WalletService::balanceHistory(QString type,
                                                                      std::optional<QString> walletId)
{
    static const CallTexts texts{
        .what = QStringLiteral("Wallet chart"), .refused = kChartFailedText, .noReply = kChartFailedText};
    ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("history")}))
                             .query(QStringLiteral("type"), type)
                             .deadline(ApiRequest::historyDeadline);
    if (walletId)
        request.query(QStringLiteral("walletId"), *walletId);
    return _api().object<WalletChartData>(request, texts);
}

QCoro::Task<ApiResult<WalletAllocation>> WalletService::allocation()
{
    static const CallTexts texts{.what = QStringLiteral("Allocation"),
                                 .refused = kAllocationFailedText,
                                 .noReply = kAllocationFailedText};
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("allocation")}))
                                   .query(QStringLiteral("limit"), QStringLiteral("12"));
    return _api().object<WalletAllocation>(request, texts);
}

QCoro::Task<ApiResult<WalletTransactionPage>> WalletService::transactions(QString walletId, int page)
{
    static const CallTexts texts{.what = QStringLiteral("Transactions"),
                                 .refused = kTransactionsFailedText,
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kTransactionsFailedText};
    const ApiRequest request = ApiRequest::get(walletsPath({walletId, QStringLiteral("transactions")}))
                                   .query(QStringLiteral("page"), QString::number(page))
                                   .query(QStringLiteral("limit"), QStringLiteral("20"));
    // The client is captured by value, not reached through `this`: a service can be a temporary,
    // as in `WalletService().list()`, and be gone before the reply comes. The page goes along
    // because the reader needs the number asked for as well as the reply.
    return forWallet(request, texts, [page, api = _api()](const ApiRequest &request, const CallTexts &texts) {
        return api.read(request, texts, [page](const ApiReply &reply) {
            return WalletTransactionPage::read(reply.dataObject(), page);
        });
    });
}

QCoro::Task<ApiResult<QList<AssetBalance>>> WalletService::walletBalances(QString walletId)
{
    static const CallTexts texts{.what = QStringLiteral("Wallet balances"), .refused = kBalancesFailedText};
    const ApiRequest request = ApiRequest::get(walletsPath({walletId, QStringLiteral("balances")}));
    return forWallet(request, texts, [api = _api()](const ApiRequest &request, const CallTexts &texts) {
        return api.read(request, texts, [](const ApiReply &reply) {
            return reply.dataObject().objectListStrict(QStringLiteral("balances"), AssetBalance::read);
        });
    });
}

Intent<> WalletService::create(QString address, QString label, QString network)
{
    static const CallTexts texts{.what = QStringLiteral("Wallet add"), .refused = kAddFailedText};
    QJsonObject body{{QStringLiteral("network"), network}, {QStringLiteral("address"), address}};
    // An empty label is left out of the body, so the service is sent no label rather than a blank
    // one.
    if (!label.isEmpty())
        body.insert(QStringLiteral("label"), label);
    const ApiRequest request = ApiRequest::post(walletsPath()).body(body);
    return _api().changeIntent(request, texts);
}

Intent<> WalletService::generate(QString label, QString network)
{
    static const CallTexts texts{.what = QStringLiteral("Wallet generate"), .refused = kGenerateFailedText};
    QJsonObject body{{QStringLiteral("network"), network}};
    if (!label.isEmpty())
        body.insert(QStringLiteral("label"), label);
    const ApiRequest request = ApiRequest::post(walletsPath({QStringLiteral("generate")})).body(body);
    return _api().changeIntent(request, texts);
}

QCoro::Task<ApiResult<>> WalletService::updateLabel(QString walletId, QString label)
{
    static const CallTexts texts{.what = QStringLiteral("Wallet rename"), .refused = kRenameFailedText};
    // Unlike in create(), an empty label is sent as it is, so a rename can carry an empty text.
    const QJsonObject body{{QStringLiteral("label"), label}};
    const ApiRequest request = ApiRequest::patch(walletsPath({walletId})).body(body);
    return change(request, texts, Accepts::ok);
}

QCoro::Task<ApiResult<>> WalletService::remove(QString walletId)
{
    static const CallTexts texts{.what = QStringLiteral("Wallet delete"), .refused = kDeleteFailedText};
    const ApiRequest request = ApiRequest::remove(walletsPath({walletId}));
    return change(request, texts, Accepts::ok);
}

QCoro::Task<ApiResult<QJsonObject>> WalletService::sync(QString walletId)
{
    static const CallTexts texts{.what = QStringLiteral("Sync"), .refused = kSyncFailedText};
    const ApiRequest request = ApiRequest::post(walletsPath({walletId, QStringLiteral("sync")}));
    return action(request, texts);
}

Intent<QJsonObject> WalletService::transfer(QString walletId, QString toWalletId, double amount,
                                            std::optional<QString> asset)
{
    static const CallTexts texts{.what = QStringLiteral("Transfer"), .refused = kTransferFailedText};
    const QJsonObject to{{QStringLiteral("toWalletId"), toWalletId}};
    return sendFunds(walletId, QStringLiteral("transfer"), to, amount, asset, texts);
}

Intent<QJsonObject> WalletService::withdraw(QString walletId, QString toAddress, double amount,
                                            std::optional<QString> asset)
{
    static const CallTexts texts{.what = QStringLiteral("Withdrawal"), .refused = kWithdrawFailedText};
    const QJsonObject to{{QStringLiteral("toAddress"), toAddress}};
    return sendFunds(walletId, QStringLiteral("withdraw"), to, amount, asset, texts);
}

QList<NetworkInfo> WalletService::cachedNetworks()
{
    // Gives a copy and starts no load. It is still empty when supportedNetworks() has so far given
    // only its fallback, as that is never stored.
    return networkCache().networks;
}

QList<NetworkInfo> WalletService::fallbackNetworks()
{
    return {{QStringLiteral("TRC20"), QStringLiteral("TRX"), QStringLiteral("tron")},
            {QStringLiteral("ERC20"), QStringLiteral("ETH"), QStringLiteral("evm")}};
}

void WalletService::resetNetworkCache()
{
    // Clears the flag along with the list, so that the next supportedNetworks() asks the service
    // again instead of giving an empty list.
    networkCache() = NetworkCache();
}

QCoro::Task<QList<NetworkInfo>> WalletService::supportedNetworks()
{
    // The flag decides, not whether the list is empty. Until it is set, overlapping first calls
    // each send their own request, and the last reply stored is the one that stays.
    if (networkCache().loaded) {
        const QList<NetworkInfo> cached = networkCache().networks;
        co_return cached;
    }
    try {
        const ApiRequest request =
            ApiRequest::get(walletsPath({QStringLiteral("meta"), QStringLiteral("networks")}));
        // `_api()` reads this object before the first suspension and nothing after the await uses
        // it, so the service object may be gone when the reply comes.
        const ApiReply reply = co_await _api().send(request);
        if (reply.status == 200) {
            const JsonValue data = reply.bodyObject().value(kData);
            // An empty list is not stored: the call gives the fallback and the next one asks
            // again, as after any status but 200. The test looks at the raw entries, before they
            // are read into NetworkInfo.
            if (!data.items().isEmpty()) {
                const QList<NetworkInfo> networks =
                    JsonReader::readObjectList(data, NetworkInfo::read, false);
                networkCache() = NetworkCache{true, networks};
                co_return networks;
            }
        }
    } catch (const std::exception &e) {
        // Logged and not passed on: callers get the fallback and cannot tell from the result that
        // the call failed.
        logCallError(QStringLiteral("Networks"), e);
    }
    co_return fallbackNetworks();
}

QCoro::Task<ApiResult<QList<SendAsset>>> WalletService::sendAssets(QString network)
{
    static const CallTexts texts{.what = QStringLiteral("Send assets"), .refused = kSendAssetsFailedText};
    const ApiRequest request =
        ApiRequest::get(walletsPath({QStringLiteral("meta"), QStringLiteral("assets")}));
    // The request names no network, so the choice is made here, on the reply. `network` is
    // captured by value because the reader runs after this function has returned.
    return _api().read(request, texts, [network](const ApiReply &reply) {
        QList<SendAsset> matching;
        for (const SendAsset &asset : JsonReader::readObjectList(reply.dataList(), SendAsset::read, true)) {
            // Both sides are upper-cased, so "erc20" finds an asset listed under "ERC20". With no
            // match the result is an empty list, not a failure.
            if (asset.network.toUpper() == network.toUpper())
                matching << asset;
        }
        return matching;
    });
}

bool WalletService::isEvm(const QString &network)
{
    const KnownNetwork *known = knownNetwork(network);
    return known && known->evm;
}

QString WalletService::networkLabel(const QString &network)
{
    const KnownNetwork *known = knownNetwork(network);
    return known ? known->label : network;
}

QString WalletService::nativeSymbol(const QString &network)
{
    const KnownNetwork *known = knownNetwork(network);
    // An unknown network falls back to ETH, so the symbol alone does not tell that the network is
    // known.
    return known ? known->native : QStringLiteral("ETH");
}

bool WalletService::isEvmAddress(const QString &address)
{
    return evmPattern().match(address).hasMatch();
}

bool WalletService::isTronAddress(const QString &address)
{
    return tronPattern().match(address).hasMatch();
}

bool WalletService::isValidAddress(const QString &network, const QString &address)
{
    // For "bsc" the table gives an EVM network, and the address must be 0x with 40 hex digits; for
    // "trc20", and for any name outside the table, it must be T with 33 Base58 characters.
    return isEvm(network) ? isEvmAddress(address) : isTronAddress(address);
}

} // namespace talvix
