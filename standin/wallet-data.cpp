/*
 * Builds the demo wallets and computes what is shown of them: values, balances, a value history,
 * supported networks and transfers. seed() fills the token table first and then creates wallets
 * through add(), drawing addresses and transfers from one generator with a fixed seed. Values are
 * not stored but worked out from holdings and token prices, so a changed price shows in balances
 * and history alike. Addresses and hashes made later come from the global generator, which leaves
 * the seeded sequence undisturbed.
 */
#include "wallet-data.h"
#include "service-clock.h"

#include <QRandomGenerator>
#include <QStringList>

#include <cmath>

namespace talvix::standin {

namespace {
const QString kHex = QStringLiteral("0123456789abcdef");
const QString kBase58 = QStringLiteral("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");

// Demo data is the same on every run; new ids and addresses made while it runs differ.
QRandomGenerator &seeded()
{
    // One generator serves the whole process and keeps its position between calls. An added,
    // removed or reordered draw therefore changes the demo data that follows it.
    static QRandomGenerator generator(20240501);
    return generator;
}

// The alphabet must not be empty; bounded() stays below its size, so the index is in range.
QString randomText(QRandomGenerator &random, const QString &alphabet, int length)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

// Only the shape is right: "0x" and 40 hex digits, or "T" and 33 Base58 characters. No checksum is
// worked out, and a network that isEvm() does not know gets the "T" form.
QString addressFrom(QRandomGenerator &random, const QString &network)
{
    return WalletData::isEvm(network) ? QStringLiteral("0x") + randomText(random, kHex, 40)
                                      : QStringLiteral("T") + randomText(random, kBase58, 33);
}

// A decimal text as the service sends token amounts: six places.
QString decimal(double amount)
{
    // 4.2816 becomes "4.281600"; amounts below half a millionth come out as zero.
    return QString::number(amount, 'f', 6);
}

struct Range
{
    // Both ends count as points, so a range spans points - 1 steps.
    int points;
    qint64 stepMs;
    double volatility;
};

// The spans follow from (points - 1) * step: 48 half hours make a day, 120 steps of six hours 30
// days, and 104 weeks stand for "all". An unknown key falls through to the week, 168 steps of an
// hour.
Range rangeOf(const QString &key)
{
    constexpr qint64 hour = 3600 * 1000;
    if (key == QLatin1String("24h"))
        return {49, hour / 2, 0.004};
    if (key == QLatin1String("1m"))
        return {121, 6 * hour, 0.012};
    if (key == QLatin1String("3m"))
        return {91, 24 * hour, 0.02};
    if (key == QLatin1String("1y"))
        return {366, 24 * hour, 0.02};
    if (key == QLatin1String("all"))
        return {105, 7 * 24 * hour, 0.05};
    return {169, hour, 0.006}; // "1w"
}

// The tokens a wallet is seeded with, and how many transfers it has.
struct Seed
{
    QString network;
    // Unset and empty are different states, and the seeds below contain one of each.
    std::optional<QString> label;
    bool generated;
    QList<DemoWalletHolding> holdings;
    int transfers;
};

// A transfer of one of the wallet's tokens, `age` seconds ago.
DemoWalletTransfer transferOf(QRandomGenerator &random, const DemoWallet &wallet, qint64 now, qint64 age,
                              qint64 block)
{
    // The wallet needs at least one holding, so seed() assigns the holdings before it creates
    // transfers.
    const DemoWalletHolding &holding = wallet.holdings.at(random.bounded(int(wallet.holdings.size())));
    // Draws 0 to 55 out of 100 count as incoming, so a little over half the transfers are.
    const bool incoming = random.bounded(100) < 56;
    const QString other = addressFrom(random, wallet.network);
    // Up to a tenth of today's holding, so the amounts look like the wallet's own.
    const double amount = holding.amount * (0.002 + random.generateDouble() * 0.1);
    DemoWalletTransfer transfer;
    transfer.txHash = WalletData::isEvm(wallet.network) ? QStringLiteral("0x") + randomText(random, kHex, 64)
                                                        : randomText(random, kHex, 64);
    // The wallet's own address goes on one side and the made-up one on the other, in step with the
    // direction set below.
    transfer.from = incoming ? other : wallet.address;
    transfer.to = incoming ? wallet.address : other;
    transfer.valueDecimal = decimal(amount);
    transfer.direction = incoming ? QStringLiteral("in") : QStringLiteral("out");
    transfer.tokenSymbol = holding.symbol;
    transfer.blockNumber = block;
    // In seconds, unlike the history points, which are in milliseconds.
    transfer.blockTimestamp = now - age;
    return transfer;
}
} // namespace

void WalletData::seed()
{
    tokens = {
        {QStringLiteral("ETH"), {QStringLiteral("Ethereum"), 3452.18, 2.34, QStringLiteral("#627EEA")}},
        {QStringLiteral("BNB"), {QStringLiteral("BNB"), 584.6, -0.82, QStringLiteral("#F0B90B")}},
        {QStringLiteral("POL"), {QStringLiteral("Polygon"), 0.5213, 4.1, QStringLiteral("#8247E5")}},
        {QStringLiteral("TRX"), {QStringLiteral("TRON"), 0.1214, 0.65, QStringLiteral("#FF060A")}},
        {QStringLiteral("USDT"), {QStringLiteral("Tether USD"), 1.0, 0.01, QStringLiteral("#26A17B")}},
        {QStringLiteral("USDC"), {QStringLiteral("USD Coin"), 0.9999, -0.01, QStringLiteral("#2775CA")}},
        {QStringLiteral("LINK"), {QStringLiteral("Chainlink"), 14.27, -3.12, QStringLiteral("#2A5ADA")}},
        {QStringLiteral("UNI"), {QStringLiteral("Uniswap"), 7.84, 1.75, QStringLiteral("#FF007A")}},
        {QStringLiteral("PEPE"), {QStringLiteral("Pepe"), 0.0000087, 12.5, QStringLiteral("#3D9970")}},
    };
    // The first seed needs at least six transfers, because the end of this method clears the block
    // time of its sixth.
    const QList<Seed> seeds{
        {QStringLiteral("ERC20"),
         QStringLiteral("Main ETH"),
         false,
         {{QStringLiteral("ETH"), 4.2816},
          {QStringLiteral("USDT"), 12500},
          {QStringLiteral("LINK"), 310.5},
          {QStringLiteral("UNI"), 120},
          {QStringLiteral("PEPE"), 12500000}},
         263},
        {QStringLiteral("BSC"),
         QStringLiteral("BNB trading"),
         false,
         {{QStringLiteral("BNB"), 12.48}, {QStringLiteral("USDT"), 3200}},
         12},
        {QStringLiteral("POLYGON"),
         std::nullopt,
         false,
         {{QStringLiteral("POL"), 5400}, {QStringLiteral("USDC"), 850.25}},
         9},
        {QStringLiteral("BASE"),
         QString(),
         false,
         {{QStringLiteral("ETH"), 0.845}, {QStringLiteral("USDC"), 1200}},
         7},
        {QStringLiteral("TRC20"),
         QStringLiteral("Tron savings"),
         false,
         {{QStringLiteral("TRX"), 25000}, {QStringLiteral("USDT"), 8000}},
         11},
        {QStringLiteral("ERC20"),
         QStringLiteral("Deposit wallet"),
         true,
         {{QStringLiteral("ETH"), 0.62}, {QStringLiteral("USDT"), 1500}},
         4},
    };
    QRandomGenerator &random = seeded();
    const qint64 now = ServiceClock::secsSinceEpoch();
    // Creating the entry before the loop matters: add() then finds the key in place and inserts
    // nothing into the hash, so this reference stays valid.
    QList<DemoWallet> &demo = wallets[QStringLiteral("u-1001")];
    for (const Seed &seed : seeds) {
        // The reference points into the account's list and may dangle after the next add(), so it
        // is used within this round alone.
        DemoWallet &wallet = add(QStringLiteral("u-1001"), seed.network, addressFrom(random, seed.network),
                                 seed.label, seed.generated);
        // Replaces the zero native holding that add() gives a generated wallet.
        wallet.holdings = seed.holdings;
        wallet.syncs = 1;
        // Spread over about fourteen months, newest first.
        const qint64 span = 420LL * 24 * 3600;
        qint64 block = 19850000 + random.bounded(5000);
        for (int i = 0; i < seed.transfers; ++i) {
            // The transfers are spaced evenly, plus up to an hour of jitter. Even with 263 of them
            // the gap is about 38 hours, so the jitter cannot upset the newest-first order.
            const qint64 age = span * i / seed.transfers + random.bounded(3600);
            // The block number drops by 1 to 9000 per transfer, so older transfers have lower
            // numbers.
            block -= 1 + random.bounded(9000);
            wallet.transfers << transferOf(random, wallet, now, age, block);
        }
    }
    // One transfer whose block time the indexer has not filled in yet.
    demo.first().transfers[5].blockTimestamp.reset();
}

// Returns null when this account has no such wallet, even if another account does. The pointer
// holds until the account's list changes, and asking for an unknown account leaves an empty list
// behind.
DemoWallet *WalletData::wallet(const QString &accountId, const QString &walletId)
{
    for (DemoWallet &candidate : wallets[accountId]) {
        if (candidate.id == walletId)
            return &candidate;
    }
    return nullptr;
}

DemoWallet &WalletData::add(const QString &accountId, const QString &network, const QString &address,
                            std::optional<QString> label, bool generated)
{
    DemoWallet wallet;
    // One counter serves the different accounts, so ids do not repeat between them.
    wallet.id = QStringLiteral("w-%1").arg(nextId++);
    wallet.network = network;
    // An empty address asks for a random one that fits the network.
    wallet.address = address.isEmpty() ? randomAddress(network) : address;
    wallet.label = std::move(label);
    wallet.origin = generated ? QStringLiteral("GENERATED") : QStringLiteral("MANUAL");
    // A generated wallet starts with its network's native token at zero; one added by hand starts
    // without holdings.
    if (generated)
        wallet.holdings = {{nativeOf(network), 0}};
    QList<DemoWallet> &list = wallets[accountId];
    list.append(wallet);
    // Refers to the stored copy, not to the local wallet, so the caller can go on filling it.
    // Adding another wallet may invalidate it.
    return list.last();
}

double WalletData::valueOf(const DemoWalletHolding &holding) const
{
    // For instance, 4.2816 ETH at 3452.18 is worth about 14780.85.
    return holding.amount * tokens.value(holding.symbol).priceUsd;
}

double WalletData::valueOf(const DemoWallet &wallet) const
{
    double total = 0;
    for (const DemoWalletHolding &holding : wallet.holdings)
        total += valueOf(holding);
    return total;
}

QJsonObject WalletData::balanceJson(const DemoWalletHolding &holding) const
{
    const DemoToken token = tokens.value(holding.symbol);
    return {{QStringLiteral("symbol"), holding.symbol},
            {QStringLiteral("name"), token.name},
            {QStringLiteral("isNative"),
             holding.symbol == QLatin1String("ETH") || holding.symbol == QLatin1String("BNB") ||
                 holding.symbol == QLatin1String("POL") || holding.symbol == QLatin1String("TRX")},
            {QStringLiteral("amount"), decimal(holding.amount)},
            {QStringLiteral("priceUsd"), token.priceUsd},
            {QStringLiteral("valueUsd"), valueOf(holding)}};
}

// There is no recorded history: the line starts from today's total and is walked backwards with
// random steps.
QJsonArray WalletData::history(const QList<DemoWallet> &list, const QString &rangeKey) const
{
    double total = 0;
    QString ids;
    for (const DemoWallet &wallet : list) {
        total += valueOf(wallet);
        // The joined ids seed the walk, so the same wallets in another order give another line.
        ids += wallet.id;
    }
    // Without wallets the answer is an empty array rather than a line of zeros.
    if (list.isEmpty())
        return {};
    const Range range = rangeOf(rangeKey);
    // The same walk for the same wallets and range, so switching back and forth shows the same line.
    QRandomGenerator random(uint(qHash(ids + rangeKey)));
    QList<double> values(range.points);
    // The last point is fixed to the current total, so the line ends at the value shown for the
    // wallets.
    values.last() = total;
    for (int i = range.points - 2; i >= 0; --i) {
        // Drift runs from -0.94 to 1.06 times the volatility; for a week that is -0.564 % to 0.636
        // %. The 0.47 instead of 0.5 makes the line lean slightly upwards over time.
        const double drift = (random.generateDouble() - 0.47) * 2 * range.volatility;
        // Dividing undoes one step forward in time. The floor at a twentieth of the total keeps
        // earlier values from shrinking towards zero.
        values[i] = qMax(total * 0.05, values[i + 1] / (1 + drift));
    }
    const qint64 end = ServiceClock::msecsSinceEpoch();
    QJsonArray points;
    for (int i = 0; i < range.points; ++i) {
        // The last point falls on the present moment and the others lie whole steps before it.
        const qint64 t = end - qint64(range.points - 1 - i) * range.stepMs;
        points.append(QJsonObject{{QStringLiteral("t"), t},
                                  {QStringLiteral("usd"), std::round(values[i] * 100) / 100}});
    }
    return points;
}

QJsonArray WalletData::networks()
{
    QJsonArray list;
    // The native symbols and address types repeat what nativeOf() and isEvm() answer, so a new
    // network has to be added in those places as well.
    for (const auto &[network, native, type] :
         {std::tuple{"TRC20", "TRX", "tron"}, std::tuple{"ERC20", "ETH", "evm"},
          std::tuple{"BSC", "BNB", "evm"}, std::tuple{"POLYGON", "POL", "evm"},
          std::tuple{"BASE", "ETH", "evm"}})
        list.append(QJsonObject{{QStringLiteral("network"), QLatin1String(network)},
                                {QStringLiteral("nativeSymbol"), QLatin1String(native)},
                                {QStringLiteral("addressType"), QLatin1String(type)}});
    return list;
}

QJsonArray WalletData::sendAssets()
{
    QJsonArray list;
    // The native flags here have to agree with nativeOf() for the same network.
    const QList<std::tuple<const char *, const char *, const char *, bool>> assets{
        {"ERC20", "ETH", "Ethereum", true},     {"ERC20", "USDT", "Tether USD", false},
        {"ERC20", "USDC", "USD Coin", false},   {"BSC", "BNB", "BNB", true},
        {"BSC", "USDT", "Tether USD", false},   {"POLYGON", "POL", "Polygon", true},
        {"POLYGON", "USDC", "USD Coin", false}, {"BASE", "ETH", "Ethereum", true},
        {"BASE", "USDC", "USD Coin", false},    {"TRC20", "TRX", "TRON", true},
        {"TRC20", "USDT", "Tether USD", false},
    };
    for (const auto &[network, symbol, name, native] : assets)
        list.append(QJsonObject{{QStringLiteral("network"), QLatin1String(network)},
                                {QStringLiteral("symbol"), QLatin1String(symbol)},
                                {QStringLiteral("name"), QLatin1String(name)},
                                {QStringLiteral("isNative"), native}});
    return list;
}

QString WalletData::nativeOf(const QString &network)
{
    const QString code = network.toUpper();
    if (code == QLatin1String("BSC"))
        return QStringLiteral("BNB");
    if (code == QLatin1String("POLYGON"))
        return QStringLiteral("POL");
    if (code == QLatin1String("TRC20"))
        return QStringLiteral("TRX");
    // Covers ERC20 and BASE, and also a code that is not known here.
    return QStringLiteral("ETH");
}

bool WalletData::isEvm(const QString &network)
{
    return QStringList{QStringLiteral("ERC20"), QStringLiteral("BSC"), QStringLiteral("POLYGON"),
                       QStringLiteral("BASE")}
        .contains(network.toUpper());
}

QString WalletData::randomAddress(const QString &network)
{
    // Uses the global generator, so addresses made during a run differ from one run to the next.
    return addressFrom(*QRandomGenerator::global(), network);
}

QString WalletData::randomHash()
{
    return QStringLiteral("0x") + randomText(*QRandomGenerator::global(), kHex, 64);
}

QJsonObject WalletData::transferJson(const DemoWalletTransfer &transfer)
{
    // The id is the last 24 hex digits of the hash, which leaves out the "0x" that EVM hashes
    // carry.
    QJsonObject json{{QStringLiteral("_id"), transfer.txHash.right(24)},
                     {QStringLiteral("txHash"), transfer.txHash},
                     {QStringLiteral("from"), transfer.from},
                     {QStringLiteral("to"), transfer.to},
                     {QStringLiteral("value"), transfer.valueDecimal},
                     {QStringLiteral("valueDecimal"), transfer.valueDecimal},
                     {QStringLiteral("direction"), transfer.direction},
                     {QStringLiteral("tokenSymbol"), transfer.tokenSymbol}};
    // An unset block number or time is left out of the object instead of being sent as null or 0.
    if (transfer.blockNumber)
        json.insert(QStringLiteral("blockNumber"), *transfer.blockNumber);
    if (transfer.blockTimestamp)
        json.insert(QStringLiteral("blockTimestamp"), *transfer.blockTimestamp);
    return json;
}

} // namespace talvix::standin
