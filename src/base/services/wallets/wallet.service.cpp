#include "wallet.service.h"

#include <QRegularExpression>

#include "core/json-reader.h"
#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
const QString kWallets = QStringLiteral("wallets");
const QString kData = QStringLiteral("data");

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

// A path whose wallet id names nothing ("", or the "null" of a record without an id): nothing is sent.
bool namesNothing(const ApiRequest &request)
{
    return !request.isValid() || request.path().contains(QStringLiteral("null"));
}

// Whether a read got its answer: not when signed out or refused (a refusal is logged with its body).
bool answered(const ApiReply &reply, const QString &what)
{
    if (reply.signedOut)
        return false;
    if (reply.status != 200) {
        reply.logRefused(what);
        return false;
    }
    return true;
}

// The data object of a reply whose data may be something else: none then. The body itself must be a
// JSON object.
std::optional<JsonReader> dataIfObject(const ApiReply &reply)
{
    const QJsonValue data = reply.bodyObject().value(kData);
    if (!data.isObject())
        return std::nullopt;
    return JsonReader(data.toObject());
}

// A read whose data is an object gives the record, else the unexpected-response text.
template <typename T, typename Read>
QCoro::Task<ValueOrError<T>> readObject(ApiRequest request, QString fallback, Read read)
{
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (reply.signedOut)
        co_return ValueOrError<T>{std::nullopt, kSessionExpiredSignInText};
    if (reply.status != 200)
        co_return ValueOrError<T>{std::nullopt, reply.message(fallback)};
    const std::optional<JsonReader> data = dataIfObject(reply);
    if (!data)
        co_return ValueOrError<T>{std::nullopt, kUnexpectedResponseText};
    co_return ValueOrError<T>{read(*data), std::nullopt};
}

// A change that answers nothing but its status.
QCoro::Task<std::optional<QString>> change(ApiRequest request, QString fallback, bool createdCounts)
{
    if (namesNothing(request))
        co_return fallback;
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (reply.signedOut)
        co_return kSessionExpiredSignInText;
    if (reply.status == 200 || (createdCounts && reply.status == 201))
        co_return std::nullopt;
    co_return reply.message(fallback);
}

// A change whose reply carries nothing the caller reads; an id that names nothing sends nothing.
QCoro::Task<ApiResult<>> changeOnly(ApiRequest request, CallTexts texts, Accepts accepts)
{
    if (namesNothing(request))
        co_return ApiFailure{ApiFailureKind::refused, texts.refused};
    co_return co_await ApiClient::wallets().change(request, texts, accepts);
}

// An action whose reply carries a data object, which it must.
QCoro::Task<ValueOrError<QJsonObject>> action(ApiRequest request, QString fallback)
{
    using Result = ValueOrError<QJsonObject>;
    if (namesNothing(request))
        co_return Result{std::nullopt, fallback};
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (reply.signedOut)
        co_return Result{std::nullopt, kSessionExpiredSignInText};
    if (!reply.ok())
        co_return Result{std::nullopt, reply.message(fallback)};
    const QJsonObject data = reply.dataObject().object();
    co_return Result{data, std::nullopt};
}

// A send from a deposit wallet: the destination, the amount as a number, and the asset when one is given.
QCoro::Task<ValueOrError<QJsonObject>> sendFunds(const QString &walletId, const QString &kind,
                                                 QJsonObject body, double amount,
                                                 const std::optional<QString> &asset, const QString &fallback)
{
    body.insert(QStringLiteral("amount"), amount);
    if (asset)
        body.insert(QStringLiteral("asset"), *asset);
    const ApiRequest request = ApiRequest::post(walletsPath({walletId, kind})).body(body);
    return action(request, fallback);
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
    static const QList<KnownNetwork> known{
        {QStringLiteral("ERC20"), QStringLiteral("Ethereum"), QStringLiteral("ETH"), true},
        {QStringLiteral("BSC"), QStringLiteral("BNB Chain"), QStringLiteral("BNB"), true},
        {QStringLiteral("POLYGON"), QStringLiteral("Polygon"), QStringLiteral("POL"), true},
        {QStringLiteral("BASE"), QStringLiteral("Base"), QStringLiteral("ETH"), true},
        {QStringLiteral("TRC20"), QStringLiteral("Tron"), QStringLiteral("TRX"), false},
    };
    const QString code = network.toUpper();
    for (const KnownNetwork &entry : known) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

const QRegularExpression &evmPattern()
{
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

QCoro::Task<std::optional<QList<Wallet>>> WalletService::list()
{
    const ApiRequest request = ApiRequest::get(walletsPath());
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (!answered(reply, QStringLiteral("Wallet list")))
        co_return std::nullopt;
    const QList<Wallet> wallets = JsonReader::readObjectList(reply.dataList(), Wallet::read, true);
    co_return wallets;
}

QCoro::Task<std::optional<AllWalletBalances>> WalletService::allWalletBalances()
{
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("balances")}));
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (!answered(reply, QStringLiteral("All balances")))
        co_return std::nullopt;
    const AllWalletBalances balances = AllWalletBalances::read(reply.dataObject());
    co_return balances;
}

QCoro::Task<std::optional<WalletSummary>> WalletService::summary()
{
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("summary")}));
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (reply.signedOut || reply.status != 200)
        co_return std::nullopt;
    const std::optional<JsonReader> data = dataIfObject(reply);
    if (!data)
        co_return std::nullopt;
    const WalletSummary summary = WalletSummary::read(*data);
    co_return summary;
}

QCoro::Task<ValueOrError<HeldAssets>> WalletService::heldAssets()
{
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("assets")}));
    return readObject<HeldAssets>(request, kAssetsFailedText, HeldAssets::read);
}

QCoro::Task<ValueOrError<WalletChartData>> WalletService::balanceHistory(QString type,
                                                                         std::optional<QString> walletId)
{
    ApiRequest request =
        ApiRequest::get(walletsPath({QStringLiteral("history")})).query(QStringLiteral("type"), type);
    if (walletId)
        request.query(QStringLiteral("walletId"), *walletId);
    return readObject<WalletChartData>(request, kChartFailedText, WalletChartData::read);
}

QCoro::Task<ValueOrError<WalletAllocation>> WalletService::allocation()
{
    const ApiRequest request = ApiRequest::get(walletsPath({QStringLiteral("allocation")}))
                                   .query(QStringLiteral("limit"), QStringLiteral("12"));
    return readObject<WalletAllocation>(request, kAllocationFailedText, WalletAllocation::read);
}

QCoro::Task<std::optional<WalletTransactionPage>> WalletService::transactions(QString walletId, int page)
{
    const ApiRequest request = ApiRequest::get(walletsPath({walletId, QStringLiteral("transactions")}))
                                   .query(QStringLiteral("page"), QString::number(page))
                                   .query(QStringLiteral("limit"), QStringLiteral("20"));
    if (namesNothing(request))
        co_return std::nullopt;
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (!answered(reply, QStringLiteral("Transactions")))
        co_return std::nullopt;
    const WalletTransactionPage transactions = WalletTransactionPage::read(reply.dataObject(), page);
    co_return transactions;
}

QCoro::Task<std::optional<QList<AssetBalance>>> WalletService::walletBalances(QString walletId)
{
    const ApiRequest request = ApiRequest::get(walletsPath({walletId, QStringLiteral("balances")}));
    if (namesNothing(request))
        co_return std::nullopt;
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (!answered(reply, QStringLiteral("Wallet balances")))
        co_return std::nullopt;
    const QList<AssetBalance> balances =
        reply.dataObject().objectListStrict(QStringLiteral("balances"), AssetBalance::read);
    co_return balances;
}

QCoro::Task<std::optional<QString>> WalletService::create(QString address, QString label, QString network)
{
    QJsonObject body{{QStringLiteral("network"), network}, {QStringLiteral("address"), address}};
    if (!label.isEmpty())
        body.insert(QStringLiteral("label"), label);
    const ApiRequest request = ApiRequest::post(walletsPath()).body(body);
    return change(request, kAddFailedText, true);
}

QCoro::Task<std::optional<QString>> WalletService::generate(QString label, QString network)
{
    QJsonObject body{{QStringLiteral("network"), network}};
    if (!label.isEmpty())
        body.insert(QStringLiteral("label"), label);
    const ApiRequest request = ApiRequest::post(walletsPath({QStringLiteral("generate")})).body(body);
    return change(request, kGenerateFailedText, true);
}

QCoro::Task<ApiResult<>> WalletService::updateLabel(QString walletId, QString label)
{
    static const CallTexts texts{.what = QStringLiteral("Wallet rename"), .refused = kRenameFailedText};
    const QJsonObject body{{QStringLiteral("label"), label}};
    const ApiRequest request = ApiRequest::patch(walletsPath({walletId})).body(body);
    return changeOnly(request, texts, Accepts::ok);
}

QCoro::Task<std::optional<QString>> WalletService::remove(QString walletId)
{
    const ApiRequest request = ApiRequest::remove(walletsPath({walletId}));
    return change(request, kDeleteFailedText, false);
}

QCoro::Task<ValueOrError<QJsonObject>> WalletService::sync(QString walletId)
{
    const ApiRequest request = ApiRequest::post(walletsPath({walletId, QStringLiteral("sync")}));
    return action(request, kSyncFailedText);
}

QCoro::Task<ValueOrError<QJsonObject>> WalletService::transfer(QString walletId, QString toWalletId,
                                                               double amount, std::optional<QString> asset)
{
    const QJsonObject to{{QStringLiteral("toWalletId"), toWalletId}};
    return sendFunds(walletId, QStringLiteral("transfer"), to, amount, asset, kTransferFailedText);
}

QCoro::Task<ValueOrError<QJsonObject>> WalletService::withdraw(QString walletId, QString toAddress,
                                                               double amount, std::optional<QString> asset)
{
    const QJsonObject to{{QStringLiteral("toAddress"), toAddress}};
    return sendFunds(walletId, QStringLiteral("withdraw"), to, amount, asset, kWithdrawFailedText);
}

QList<NetworkInfo> WalletService::cachedNetworks()
{
    return networkCache().networks;
}

QList<NetworkInfo> WalletService::fallbackNetworks()
{
    return {{QStringLiteral("TRC20"), QStringLiteral("TRX"), QStringLiteral("tron")},
            {QStringLiteral("ERC20"), QStringLiteral("ETH"), QStringLiteral("evm")}};
}

void WalletService::resetNetworkCache()
{
    networkCache() = NetworkCache();
}

QCoro::Task<QList<NetworkInfo>> WalletService::supportedNetworks()
{
    if (networkCache().loaded) {
        const QList<NetworkInfo> cached = networkCache().networks;
        co_return cached;
    }
    try {
        const ApiRequest request =
            ApiRequest::get(walletsPath({QStringLiteral("meta"), QStringLiteral("networks")}));
        const ApiReply reply = co_await ApiClient::wallets().send(request);
        if (reply.status == 200) {
            const QJsonValue data = reply.bodyObject().value(kData);
            if (data.isArray() && !data.toArray().isEmpty()) {
                const QList<NetworkInfo> networks =
                    JsonReader::readObjectList(data.toArray(), NetworkInfo::read, false);
                networkCache() = NetworkCache{true, networks};
                co_return networks;
            }
        }
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("Networks"), e);
    }
    co_return fallbackNetworks();
}

QCoro::Task<QList<SendAsset>> WalletService::sendAssets(QString network)
{
    const ApiRequest request =
        ApiRequest::get(walletsPath({QStringLiteral("meta"), QStringLiteral("assets")}));
    const ApiReply reply = co_await ApiClient::wallets().send(request);
    if (reply.status != 200)
        co_return QList<SendAsset>();
    const QList<SendAsset> all = JsonReader::readObjectList(reply.dataList(), SendAsset::read, true);
    QList<SendAsset> matching;
    for (const SendAsset &asset : all) {
        if (asset.network.toUpper() == network.toUpper())
            matching << asset;
    }
    co_return matching;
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
    return isEvm(network) ? isEvmAddress(address) : isTronAddress(address);
}

} // namespace talvix
