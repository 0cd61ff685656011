/*
 * Builds the demo exchange state and answers lookups on it: markets, deposit assets, connections
 * with their orders, transfers, trades and closed positions, and a board of traders. seed() fills
 * the markets and deposit assets first, because the seeding helpers look them up and use the
 * result at once, then builds the connections and the traders. The helpers share one random
 * generator and one id counter in ExchangeData, so adding, dropping or moving a draw changes what
 * later calls produce. Afterwards the lookups hand out pointers into the lists, move() shifts
 * prices, and setFuturesHistory() and addConnection() reuse the same helpers.
 */
#include "exchange-data.h"

#include <QCryptographicHash>
#include <QMap>

#include "avatar-art.h"
#include "service-clock.h"
#include "user-data.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace talvix::standin {

namespace {
const QString kDemoAccount = QStringLiteral("u-1001");
const QString kUsdt = QStringLiteral("USDT");

// Characters drawn from a hash, so that an address looks like one of its network and stays the same.
QString hashed(const QString &seed, const QString &alphabet, int length)
{
    // One digest yields 32 characters, so longer texts rehash the previous digest and carry on: 33
    // characters take two rounds and use one byte of the second. The alphabet must not be empty,
    // since its size is the divisor.
    QString text;
    QByteArray bytes = seed.toUtf8();
    while (text.size() < length) {
        bytes = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        for (const char byte : std::as_const(bytes)) {
            if (text.size() == length)
                break;
            // The cast keeps bytes from 128 up positive; with a signed char the remainder, and so
            // the index, could be negative.
            text += alphabet.at(static_cast<unsigned char>(byte) % alphabet.size());
        }
    }
    return text;
}

const QString kHex = QStringLiteral("0123456789abcdef");
const QString kBase58 = QStringLiteral("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz");
const QString kBech32 = QStringLiteral("qpzry9x8gf2tvdw0s3jn54khce6mua7l");
const QString kBase64Url = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

// Picks prefix, alphabet and length by network, giving the look of an address only: no check
// characters are computed. A name that matches no branch gets the 0x form, so a new non-EVM
// network needs its own branch.
QString addressFor(const QString &network, const QString &seed)
{
    if (network == QLatin1String("TRC20") || network == QLatin1String("TRX"))
        return QLatin1Char('T') + hashed(seed, kBase58, 33);
    if (network == QLatin1String("BTC"))
        return QStringLiteral("bc1q") + hashed(seed, kBech32, 38);
    if (network == QLatin1String("LIGHTNING"))
        return QStringLiteral("lnurl1dp68gurn8ghj7") + hashed(seed, kBech32, 60);
    if (network == QLatin1String("LTC"))
        return QStringLiteral("ltc1q") + hashed(seed, kBech32, 38);
    if (network == QLatin1String("SOL"))
        return hashed(seed, kBase58, 44);
    if (network == QLatin1String("XRP"))
        return QLatin1Char('r') + hashed(seed, kBase58, 33);
    if (network == QLatin1String("DOGE"))
        return QLatin1Char('D') + hashed(seed, kBase58, 33);
    if (network == QLatin1String("TON"))
        return QStringLiteral("UQ") + hashed(seed, kBase64Url, 46);
    if (network == QLatin1String("ADA"))
        return QStringLiteral("addr1q") + hashed(seed, kBech32, 52);
    if (network == QLatin1String("DOT"))
        return QLatin1Char('1') + hashed(seed, kBase58, 47);
    return QStringLiteral("0x") + hashed(seed, kHex, 40); // the EVM networks
}

double rounded(double value, int decimals)
{
    return ExchangeData::rounded(value, decimals);
}

// USDT has no row, as it is the quote currency; priceUsd() answers for it. The last number covers
// the decimals of the starting price, such as 5 for 0.15123. A base named in the seeding lists
// below must have a row here.
QList<DemoMarket> seededMarkets()
{
    return {
        {QStringLiteral("BTC"), 64250.5, 2.41, 5, 2},  {QStringLiteral("ETH"), 3380.2, 1.87, 4, 2},
        {QStringLiteral("SOL"), 148.62, -3.12, 2, 2},  {QStringLiteral("XRP"), 0.5981, 0.64, 1, 4},
        {QStringLiteral("DOGE"), 0.15123, 5.92, 0, 5}, {QStringLiteral("ADA"), 0.4523, -1.05, 1, 4},
        {QStringLiteral("LINK"), 14.321, 3.48, 2, 3},  {QStringLiteral("AVAX"), 28.75, -2.27, 2, 2},
        {QStringLiteral("DOT"), 6.214, -0.48, 2, 3},   {QStringLiteral("LTC"), 82.41, 0.91, 3, 2},
        {QStringLiteral("TRX"), 0.12105, 0.33, 0, 5},  {QStringLiteral("TON"), 5.912, 7.14, 2, 3},
        {QStringLiteral("USDC"), 1.0001, 0.01, 0, 4},
    };
}

// An asset that seedTransfers may draw needs an entry here with at least one network. Rows that
// stop after the fifth value leave the two trailing flags to the defaults of DemoNetwork.
QList<DemoDepositAsset> seededDepositAssets()
{
    return {
        {kUsdt,
         QStringLiteral("Tether USD"),
         {{QStringLiteral("TRC20"), false, 1, 10, 1},
          {QStringLiteral("ERC20"), false, 10, 20, 4.5},
          {QStringLiteral("SOL"), false, 1, 5, 0.8},
          {QStringLiteral("ARBITRUM"), false, 1, 5, 0.3}}},
        {QStringLiteral("BTC"),
         QStringLiteral("Bitcoin"),
         {{QStringLiteral("BTC"), false, 0.0001, 0.0005, 0.0002},
          {QStringLiteral("LIGHTNING"), false, 0.00001, 0.0001, 0.000001, true, false}}},
        {QStringLiteral("ETH"),
         QStringLiteral("Ethereum"),
         {{QStringLiteral("ERC20"), false, 0.001, 0.005, 0.0012},
          {QStringLiteral("ARBITRUM"), false, 0.0005, 0.002, 0.0001},
          {QStringLiteral("OPTIMISM"), false, 0.0005, 0.002, 0.0001}}},
        {QStringLiteral("USDC"),
         QStringLiteral("USD Coin"),
         {{QStringLiteral("ERC20"), false, 10, 20, 4}, {QStringLiteral("SOL"), false, 1, 5, 0.8}}},
        {QStringLiteral("SOL"),
         QStringLiteral("Solana"),
         {{QStringLiteral("SOL"), false, 0.01, 0.05, 0.005}}},
        {QStringLiteral("XRP"), QStringLiteral("XRP"), {{QStringLiteral("XRP"), true, 1, 20, 0.2}}},
        {QStringLiteral("TON"), QStringLiteral("Toncoin"), {{QStringLiteral("TON"), true, 0.1, 1, 0.05}}},
        {QStringLiteral("DOGE"), QStringLiteral("Dogecoin"), {{QStringLiteral("DOGE"), false, 10, 40, 4}}},
        {QStringLiteral("TRX"), QStringLiteral("TRON"), {{QStringLiteral("TRX"), false, 1, 10, 1}}},
        {QStringLiteral("LTC"),
         QStringLiteral("Litecoin"),
         {{QStringLiteral("LTC"), false, 0.01, 0.02, 0.001}}},
        {QStringLiteral("ADA"), QStringLiteral("Cardano"), {{QStringLiteral("ADA"), false, 1, 10, 0.8}}},
        {QStringLiteral("LINK"),
         QStringLiteral("Chainlink"),
         {{QStringLiteral("ERC20"), false, 0.5, 2, 0.3}}},
        {QStringLiteral("AVAX"),
         QStringLiteral("Avalanche"),
         {{QStringLiteral("AVAXC"), false, 0.1, 0.5, 0.01}}},
        // Deposits and withdrawals paused, as during a network upgrade.
        {QStringLiteral("DOT"),
         QStringLiteral("Polkadot"),
         {{QStringLiteral("DOT"), false, 1, 2, 0.1, false, false}}},
    };
}

// A rough bell curve from -1.5 to 1.5.
double bell(ExchangeData &data)
{
    // Three draws add up to 1.5 on average, so subtracting 1.5 centres the result on 0, with a
    // standard deviation of 0.5.
    return data.uniform(0, 1) + data.uniform(0, 1) + data.uniform(0, 1) - 1.5;
}

template <typename T> T pick(ExchangeData &data, const QList<T> &items)
{
    return items.at(int(data.random.bounded(int(items.size()))));
}

QDateTime ago(const QDateTime &now, double days)
{
    // The product is worked out as a double and then cut to 64 bits, as 365 days are about 31.5
    // billion milliseconds, too many for a 32-bit int.
    return now.addMSecs(-qint64(days * 24 * 3600 * 1000));
}

void seedOpenOrders(ExchangeData &data, DemoConnection &connection, const QStringList &bases, int count,
                    const QDateTime &now)
{
    for (int i = 0; i < count; ++i) {
        const DemoMarket &market = *data.market(pick(data, bases) + kUsdt);
        const bool buy = data.random.bounded(2) == 0;
        const double price =
            rounded(market.price * (buy ? 1 - data.uniform(0.01, 0.12) : 1 + data.uniform(0.01, 0.15)),
                    market.pricePrecision);
        // Fetched again on each round because holding() may append an entry and so move the list,
        // which would leave an older reference dangling.
        DemoHolding &base = connection.holding(market.base);
        // Buys are worth about 25 to 180 USDT and sells take 0.2 to 0.6% of the coin's total. Even
        // 180 buys at the top size lock about 32,400 of the 38,500 USDT in the spot connection.
        double qty = buy ? data.uniform(25, 180) / price : base.total * data.uniform(0.002, 0.006);
        qty = rounded(qty, market.amountPrecision);
        // A sell of a coin with a zero total comes out as 0 and is dropped, so the list may end
        // shorter than count.
        if (qty <= 0)
            continue;
        if (buy)
            connection.holding(kUsdt).locked += qty * price;
        else
            base.locked += qty;
        const double filled =
            data.random.bounded(10) == 0 ? rounded(qty * data.uniform(0.1, 0.6), market.amountPrecision) : 0;
        connection.orders.append({data.newId(QStringLiteral("ord-")), market.symbol(),
                                  buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                                  QStringLiteral("LIMIT"), price, qty, filled,
                                  ago(now, data.uniform(0.01, 30))});
    }
    std::sort(connection.orders.begin(), connection.orders.end(),
              [](const DemoOrder &a, const DemoOrder &b) { return a.createdAt > b.createdAt; });
}

// Four transfers in ten, on average, are USDT and the rest come from assets. Each name there needs
// a deposit entry and a nonzero USD price, because the amount is divided by that price.
void seedTransfers(ExchangeData &data, DemoConnection &connection, const QStringList &assets, int count,
                   const QDateTime &now)
{
    for (int i = 0; i < count; ++i) {
        const QString asset = data.random.bounded(10) < 4 ? kUsdt : pick(data, assets);
        const DemoDepositAsset *deposit = data.depositAsset(asset);
        const DemoNetwork network = pick(data, deposit->networks);
        const bool incoming = data.random.bounded(10) < 7;
        const double days = data.uniform(0, 365);
        const double price = data.priceUsd(asset);
        // Dearer coins keep more decimals so that small sums survive rounding: 50 USD of BTC at
        // 64250.5 is 0.000778, which two decimals would turn into 0.
        const int decimals = price > 1000 ? 6 : price > 10 ? 4 : 2;
        const int roll = int(data.random.bounded(100));
        // In the last two days about half the transfers are pending, and since that test takes
        // rolls 0 to 49 first, failed cannot occur there. Older ones fail on rolls 0 to 2, about
        // 3%.
        const QString status = days < 2 && roll < 50 ? QStringLiteral("pending")
                               : roll < 3            ? QStringLiteral("failed")
                                                     : QStringLiteral("confirmed");
        const QString seed = data.newId(QStringLiteral("tx-"));
        // Asking addressFor keeps the list of networks in one place. EVM hashes carry 0x before
        // their 64 hex digits; the others are bare.
        const bool evm = addressFor(network.network, seed).startsWith(QLatin1String("0x"));
        // The -from suffix gives the address a different digest from the transaction hash; without
        // it an EVM address would repeat the first 40 digits of that hash.
        connection.transfers.append(
            {incoming ? QStringLiteral("deposit") : QStringLiteral("withdrawal"), asset,
             rounded(data.uniform(50, 5000) / price, decimals), network.network,
             addressFor(network.network, seed + QStringLiteral("-from")),
             (evm ? QStringLiteral("0x") : QString()) + hashed(seed, kHex, 64), status, ago(now, days)});
    }
    std::sort(connection.transfers.begin(), connection.transfers.end(),
              [](const DemoTransfer &a, const DemoTransfer &b) { return a.time > b.time; });
}

void seedTrades(ExchangeData &data, DemoConnection &connection, const QStringList &bases, int count,
                const QDateTime &now)
{
    for (int i = 0; i < count; ++i) {
        const DemoMarket &market = *data.market(pick(data, bases) + kUsdt);
        const bool buy = data.random.bounded(2) == 0;
        const bool limit = data.random.bounded(10) < 6;
        const double price = rounded(market.price * (1 + data.uniform(-0.25, 0.1)), market.pricePrecision);
        const double qty = rounded(data.uniform(20, 2000) / price, market.amountPrecision);
        if (qty <= 0)
            continue;
        const int roll = int(data.random.bounded(100));
        // A market order is filled whatever the roll. Limit orders split into about 80% filled,
        // 14% cancelled and 6% partly filled.
        const QString status = !limit || roll < 80 ? QStringLiteral("FILLED")
                               : roll < 94         ? QStringLiteral("CANCELED")
                                                   : QStringLiteral("PARTIALLY_FILLED");
        const double filled = status == QLatin1String("FILLED") ? qty
                              : status == QLatin1String("CANCELED")
                                  ? 0
                                  : rounded(qty * data.uniform(0.2, 0.8), market.amountPrecision);
        const double avg =
            filled > 0 ? rounded(price * (1 + data.uniform(-0.001, 0.001)), market.pricePrecision) : 0;
        // The rate is 0.1% of what the trader receives: coins for a buy, USDT for a sell. Buying
        // 0.01 BTC costs 0.00001 BTC, while selling 0.01 BTC at 64,000 costs 0.64 USDT.
        const double fee = rounded(buy ? filled * 0.001 : filled * avg * 0.001, 8);
        connection.trades.append(
            {data.newId(QStringLiteral("ord-")), market.symbol(),
             buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
             limit ? QStringLiteral("LIMIT") : QStringLiteral("MARKET"), limit ? price : 0, avg, qty, filled,
             status, fee, fee > 0 ? (buy ? market.base : kUsdt) : QString(), ago(now, data.uniform(0, 180))});
    }
    std::sort(connection.trades.begin(), connection.trades.end(),
              [](const DemoTrade &a, const DemoTrade &b) { return a.time > b.time; });
}

// Closed futures positions of a year, a trader with a small edge.
void seedPositionHistory(ExchangeData &data, DemoConnection &connection, const QStringList &bases, int count,
                         const QDateTime &now)
{
    const QList<double> leverages{2, 3, 5, 10, 20};
    for (int i = 0; i < count; ++i) {
        const DemoMarket &market = *data.market(pick(data, bases) + kUsdt);
        const bool isLong = data.random.bounded(10) < 6;
        const double entry = rounded(market.price * (1 + data.uniform(-0.3, 0.1)), market.pricePrecision);
        const double size = rounded(data.uniform(200, 5000) / entry, market.amountPrecision);
        if (size <= 0)
            continue;
        // A positive move is in the trader's favour on either side. The range averages +0.75%,
        // which is the edge: a move of 0.02 ends a long from 100 at 102 and a short at 98.
        const double move = data.uniform(-0.035, 0.05);
        const double exit = rounded(entry * (1 + (isLong ? move : -move)), market.pricePrecision);
        // Charges 0.04% on both the entry and the exit value. A long of 10 from 100 to 102 pays
        // 2020 * 0.0004 = 0.808, earns 20 gross, and is stored with 19.19.
        const double fee = (entry + exit) * size * 0.0004;
        const double gross = (exit - entry) * size * (isLong ? 1 : -1);
        const QDateTime closed = ago(now, data.uniform(0.05, 365));
        // The figure drawn from -3 to 3 is stored beside the profit and not included in it. The
        // opening time is counted back from the close by half an hour to 120 hours.
        connection.history.append({data.newId(QStringLiteral("T")), market.symbol(),
                                   isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT"), size, entry,
                                   exit, pick(data, leverages), rounded(gross - fee, 2), rounded(fee, 4),
                                   rounded(data.uniform(-3, 3), 4),
                                   closed.addSecs(-qint64(data.uniform(0.5, 120) * 3600)), closed});
    }
    std::sort(
        connection.history.begin(), connection.history.end(),
        [](const DemoClosedPosition &a, const DemoClosedPosition &b) { return a.closedAt > b.closedAt; });
}

// Notes and tags on about one closed position in eight, the newest ones more often.
void seedJournal(ExchangeData &data, DemoConnection &connection)
{
    const QStringList tags{QStringLiteral("breakout"), QStringLiteral("reversal"), QStringLiteral("trend"),
                           QStringLiteral("scalp"),    QStringLiteral("swing"),    QStringLiteral("news"),
                           QStringLiteral("plan"),     QStringLiteral("fomo"),     QStringLiteral("early")};
    const QStringList notes{
        QStringLiteral("Clean retest of the range high, sized per plan."),
        QStringLiteral("Chased the move after the news candle. Wait for the pullback next time."),
        QStringLiteral("Stopped out at the level I marked. Fine trade, bad outcome."),
        QStringLiteral("Took profit too early; the trend ran another 3%."),
        {},
    };
    for (qsizetype i = 0; i < connection.history.size(); ++i) {
        // One in two for the first 40 positions, one in eight after that. These are the newest
        // ones only because seedPositionHistory has sorted the history by closing time.
        if (data.random.bounded(i < 40 ? 2 : 8) != 0)
            continue;
        DemoJournalEntry entry{notes.at(data.random.bounded(int(notes.size()))), {}};
        for (int n = data.random.bounded(4); n > 0; --n) {
            const QString tag = pick(data, tags);
            if (!entry.tags.contains(tag))
                entry.tags.append(tag);
        }
        // One note in the list is empty and the tag count may be 0, so about one chosen position
        // in twenty has nothing to show and gets no entry.
        if (!entry.note.isEmpty() || !entry.tags.isEmpty())
            connection.journal.insert(connection.history.at(i).tradeId, entry);
    }
}

DemoConnection spotConnection(ExchangeData &data, const QDateTime &now)
{
    DemoConnection spot{QStringLiteral("665f1c2a9e4b7d3e1a0c0101"),
                        kDemoAccount,
                        QStringLiteral("kestrel"),
                        QStringLiteral("Main spot"),
                        QStringLiteral("kS7fQ2mX9pLr4vT8wZ1nB6yC3hJ5dK0a"),
                        ago(now, 400),
                        {},
                        {},
                        {},
                        {},
                        {},
                        {},
                        {}};
    // KITE has neither a market nor a deposit asset, so priceUsd() gives 0 for it, and it must
    // stay out of the bases below.
    const QList<QPair<QString, double>> totals{
        {kUsdt, 38500},
        {QStringLiteral("BTC"), 0.842},
        {QStringLiteral("ETH"), 11.6},
        {QStringLiteral("SOL"), 240},
        {QStringLiteral("XRP"), 12500},
        {QStringLiteral("DOGE"), 36000},
        {QStringLiteral("ADA"), 9800},
        {QStringLiteral("LINK"), 420},
        {QStringLiteral("AVAX"), 150},
        {QStringLiteral("DOT"), 600},
        {QStringLiteral("TON"), 800},
        {QStringLiteral("LTC"), 18},
        {QStringLiteral("USDC"), 2500},
        {QStringLiteral("TRX"), 25000},
        {QStringLiteral("KITE"), 0.0004},
    };
    for (const auto &[asset, total] : totals)
        spot.holding(asset).total = total;
    const QStringList bases{QStringLiteral("BTC"),  QStringLiteral("ETH"),  QStringLiteral("SOL"),
                            QStringLiteral("XRP"),  QStringLiteral("DOGE"), QStringLiteral("ADA"),
                            QStringLiteral("LINK"), QStringLiteral("AVAX"), QStringLiteral("DOT"),
                            QStringLiteral("LTC"),  QStringLiteral("TRX"),  QStringLiteral("TON")};
    // Runs after the totals are set, since the size of a sell is a share of the coin's total.
    seedOpenOrders(data, spot, bases, 180, now);
    seedTransfers(data, spot, bases, 260, now);
    seedTrades(data, spot, bases, 2500, now);
    return spot;
}

// Keep this in step with the slug in the catalog; setFuturesHistory also finds its connections by
// this value.
const QString kFuturesExchange = QStringLiteral("orbix");

QStringList futuresBases()
{
    return {QStringLiteral("BTC"),  QStringLiteral("ETH"),  QStringLiteral("SOL"), QStringLiteral("XRP"),
            QStringLiteral("DOGE"), QStringLiteral("LINK"), QStringLiteral("AVAX")};
}

// The orders that opened and closed each closed position, newest first.
QList<DemoTrade> tradesOf(ExchangeData &data, const QList<DemoClosedPosition> &history)
{
    QList<DemoTrade> trades;
    trades.reserve(history.size() * 2);
    for (const DemoClosedPosition &position : history) {
        const bool isLong = position.side == QLatin1String("LONG");
        const auto order = [&](bool opening, double price, const QDateTime &time) {
            // Opening a long and closing a short are buys; closing a long and opening a short are
            // sells.
            const bool buy = opening == isLong;
            // The position's fee covers both legs, so each order carries half: 0.808 becomes 0.404
            // and 0.404.
            return DemoTrade{data.newId(QStringLiteral("ord-")),
                             position.symbol,
                             buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                             QStringLiteral("MARKET"),
                             0,
                             price,
                             position.size,
                             position.size,
                             QStringLiteral("FILLED"),
                             ExchangeData::rounded(position.fee / 2, 8),
                             kUsdt,
                             time};
        };
        trades.append(order(false, position.exitPrice, position.closedAt));
        trades.append(order(true, position.entryPrice, position.openedAt));
    }
    // Orders of overlapping positions interleave, so the pairs must be sorted by time; the stable
    // form keeps history order for equal times.
    std::stable_sort(trades.begin(), trades.end(),
                     [](const DemoTrade &a, const DemoTrade &b) { return a.time > b.time; });
    return trades;
}

DemoConnection futuresConnection(ExchangeData &data, const QDateTime &now)
{
    DemoConnection futures{QStringLiteral("665f1c2a9e4b7d3e1a0c0102"),
                           kDemoAccount,
                           kFuturesExchange,
                           QStringLiteral("Futures desk"),
                           QStringLiteral("oF3kP9zR2wQ7xL5mN8vB1cT4yH6jD0sE"),
                           ago(now, 200),
                           {},
                           {},
                           {},
                           {},
                           {},
                           {},
                           {}};
    futures.holding(kUsdt).total = 9400;
    futures.holding(QStringLiteral("USDC")).total = 1200;
    // Places the entry relative to the current price, so the offset sets profit or loss: the BTC
    // long at -0.047 enters at 61230.73 against 64250.5 and is about 453 USDT ahead, while the SOL
    // long at +0.044 is behind.
    const auto entry = [&data](const QString &base, double offset) {
        const DemoMarket &market = *data.market(base + kUsdt);
        return rounded(market.price * (1 + offset), market.pricePrecision);
    };
    // These ids have five digits while newId() adds its counter to 100000, so the two do not
    // clash.
    futures.positions = {
        {QStringLiteral("T90001"), QStringLiteral("BTCUSDT"), true, 0.15,
         entry(QStringLiteral("BTC"), -0.047), 10, 68000, 58000, ago(now, 3.2)},
        {QStringLiteral("T90002"), QStringLiteral("ETHUSDT"), false, 2.5, entry(QStringLiteral("ETH"), 0.021),
         5, 0, 3600, ago(now, 0.7)},
        {QStringLiteral("T90003"), QStringLiteral("SOLUSDT"), true, 40, entry(QStringLiteral("SOL"), 0.044),
         3, 0, 0, ago(now, 5.5)},
        {QStringLiteral("T90004"), QStringLiteral("XRPUSDT"), false, 3000,
         entry(QStringLiteral("XRP"), 0.037), 20, 0.55, 0, ago(now, 1.1)},
        {QStringLiteral("T90005"), QStringLiteral("DOGEUSDT"), true, 15000,
         entry(QStringLiteral("DOGE"), -0.041), 5, 0, 0, ago(now, 12)},
    };
    const QStringList bases = futuresBases();
    for (int i = 0; i < 14; ++i) {
        const DemoMarket &market = *data.market(pick(data, bases) + kUsdt);
        const bool buy = data.random.bounded(2) == 0;
        const double price =
            rounded(market.price * (buy ? 1 - data.uniform(0.02, 0.08) : 1 + data.uniform(0.02, 0.08)),
                    market.pricePrecision);
        const double qty = rounded(data.uniform(100, 900) / price, market.amountPrecision);
        futures.orders.append({data.newId(QStringLiteral("ord-")), market.symbol(),
                               buy ? QStringLiteral("BUY") : QStringLiteral("SELL"), QStringLiteral("LIMIT"),
                               price, qty, 0, ago(now, data.uniform(0.01, 10))});
    }
    seedTransfers(data, futures, {QStringLiteral("USDC")}, 40, now);
    seedTrades(data, futures, bases, 150, now);
    // Has to come before seedJournal, which walks the history. The trades above are drawn on their
    // own and do not match these positions; setFuturesHistory is what derives trades from them.
    seedPositionHistory(data, futures, bases, 2400, now);
    seedJournal(data, futures);
    return futures;
}

QList<DemoIdea> ideasOf(ExchangeData &data, const QDateTime &now)
{
    struct Pool
    {
        const char *title;
        const char *category;
        const char *asset;
    };
    static const Pool pool[] = {
        {"Show funding payments on the position history", "Feature", ""},
        {"Alert me when SOL staking rewards arrive", "Feature", "SOL"},
        {"Let the order book group prices by tick size", "Improvement", ""},
        {"Add BTC dominance to the markets screen", "Feature", "BTC"},
        {"Trailing stop for futures positions", "Feature", ""},
        {"Weekly recap in the notification feed", "Improvement", ""},
        {"Show the ETH gas price next to withdrawals", "Improvement", "ETH"},
        {"Export the PnL calendar", "Feature", ""},
        {"Dark chart colours that match the app", "Design", ""},
        {"TON deposits with a memo reminder", "Improvement", "TON"},
    };
    // Shuffling the indexes and reading from the front gives distinct ideas. count is at most 3,
    // well within the ten in the pool.
    QList<int> order(int(std::size(pool)));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), data.random);
    QList<DemoIdea> ideas;
    const int count = int(data.random.bounded(4));
    for (int i = 0; i < count; ++i) {
        const Pool &idea = pool[order.at(i)];
        ideas.append({data.newId(QStringLiteral("idea-")), QString::fromUtf8(idea.title),
                      QString::fromUtf8(idea.category), QString::fromUtf8(idea.asset),
                      int(data.random.bounded(240)), int(data.random.bounded(30)),
                      ago(now, data.uniform(1, 90))});
    }
    std::sort(ideas.begin(), ideas.end(),
              [](const DemoIdea &a, const DemoIdea &b) { return a.createdAt > b.createdAt; });
    return ideas;
}

QList<DemoTrader> seededTraders(ExchangeData &data, const QDateTime &now)
{
    struct Seed
    {
        const char *username;
        double capital;
        double edge; // mean daily return
        double swing;
        double activity; // chance of trading on a day
    };
    static const Seed seeds[] = {
        {"quantqueen", 120000, 0.0035, 0.012, 0.85},  {"luna_whale", 250000, 0.0012, 0.02, 0.6},
        {"delta_dan", 40000, 0.002, 0.03, 0.75},      {"satoshi_fan", 15000, -0.0008, 0.025, 0.5},
        {"gridbot_gus", 60000, 0.0018, 0.004, 0.98},  {"mira_scalps", 22000, 0.0042, 0.018, 0.9},
        {"octavia_fx", 90000, 0.0009, 0.01, 0.7},     {"pip_hunter", 8000, 0.0055, 0.05, 0.8},
        {"zen_hodler", 180000, 0.0004, 0.006, 0.2},   {"rektangle", 12000, -0.003, 0.04, 0.7},
        {"atlas_trades", 75000, 0.0025, 0.015, 0.65},
    };
    QList<DemoTrader> traders;
    const QDate today = now.date();
    for (const Seed &seed : seeds) {
        DemoTrader trader{
            QString::fromUtf8(seed.username), {}, seed.capital,      int(data.random.bounded(12, 4800)),
            int(data.random.bounded(3, 60)),  {}, ideasOf(data, now)};
        // Counts down from 119 days ago to today, so daily is stored oldest first.
        for (int day = 119; day >= 0; --day) {
            // An activity of 0.2 leaves about 24 of the 120 days, and 0.98 about 118; skipped days
            // have no entry at all.
            if (data.uniform(0, 1) > seed.activity)
                continue;
            // bell() averages 0, so edge is the mean. For 120000, 0.0035 and 0.012 the mean day
            // brings 420, and the extremes are -1740 and 2580. Capital stays fixed, so gains do
            // not compound.
            const double pnl = seed.capital * (seed.edge + seed.swing * bell(data));
            trader.daily.append({today.addDays(-day), rounded(pnl, 2), int(data.random.bounded(1, 15))});
        }
        traders.append(trader);
    }
    return traders;
}
} // namespace

// Finds the holding or adds an empty one, so merely asking for an asset can lengthen the list. Use
// the reference before the list changes again.
DemoHolding &DemoConnection::holding(const QString &asset)
{
    for (DemoHolding &candidate : holdings) {
        if (candidate.asset == asset)
            return candidate;
    }
    holdings.append({asset, 0, 0});
    return holdings.last();
}

const DemoNetwork *DemoDepositAsset::network(const QString &name) const
{
    for (const DemoNetwork &candidate : networks) {
        if (candidate.network == name)
            return &candidate;
    }
    return nullptr;
}

// Swaps the past of each connection on the futures exchange for a new one of up to closed
// positions, leaving holdings, open positions, open orders and transfers alone. Passing 0 leaves
// history, journal and trades empty.
void ExchangeData::setFuturesHistory(int closed)
{
    const QDateTime now = ServiceClock::now();
    for (DemoConnection &connection : connections) {
        if (connection.exchange != kFuturesExchange)
            continue;
        connection.history.clear();
        connection.journal.clear();
        seedPositionHistory(*this, connection, futuresBases(), closed, now);
        // Trades are replaced, not extended, and are derived from the new history, so this has to
        // follow the seeding above.
        connection.trades = tradesOf(*this, connection.history);
        seedJournal(*this, connection);
    }
}

void ExchangeData::seed(UserData &user)
{
    const QDateTime now = ServiceClock::now();
    catalog = {
        {QStringLiteral("kestrel"), QStringLiteral("Kestrel"), true},
        {QStringLiteral("orbix"), QStringLiteral("Orbix Futures"), true},
        {QStringLiteral("northwind"), QStringLiteral("Northwind"), true},
        {QStringLiteral("meridian"), QStringLiteral("Meridian"), false},
    };
    markets = seededMarkets();
    // The starting price is kept as the anchor that move() pulls back to.
    for (DemoMarket &market : markets)
        market.anchor = market.price;
    depositAssets = seededDepositAssets();
    // A braced list is evaluated from left to right, so the spot connection takes its draws and
    // ids first; swapping the two would change the data of both.
    connections = {spotConnection(*this, now), futuresConnection(*this, now)};
    traders = seededTraders(*this, now);
    for (DemoTrader &trader : traders) {
        if (!user.traders.contains(trader.username))
            user.traders.append(trader.username);
        // The trader record holds just this key; the picture itself goes into user.files under it.
        trader.avatar = QStringLiteral("avatar-") + trader.username;
        user.files.insert(trader.avatar, {trader.username + QStringLiteral(".png"),
                                          QStringLiteral("image/png"), avatarPng(trader.username)});
    }
}

// Needs seed() to have run, as seedTransfers looks up deposit assets. Appending may move the list,
// so pointers taken earlier from connection() must not be used afterwards.
DemoConnection &ExchangeData::addConnection(const QString &accountId, const QString &exchange,
                                            const QString &label, const QString &apiKey)
{
    const QDateTime now = ServiceClock::now();
    // The 18-character prefix and six digits from newId() give 24 characters, the same length as
    // the fixed ids.
    DemoConnection added{newId(QStringLiteral("665f1c2a9e4b7d3e1a")),
                         accountId,
                         exchange,
                         label,
                         apiKey,
                         now,
                         {},
                         {},
                         {},
                         {},
                         {},
                         {},
                         {}};
    added.holding(kUsdt).total = 2500;
    added.holding(QStringLiteral("ETH")).total = 0.8;
    seedTransfers(*this, added, {QStringLiteral("ETH")}, 3, now);
    connections.append(added);
    return connections.last();
}

void ExchangeData::move(DemoMarket &market)
{
    // A random step of up to 0.12% either way plus 2% of the gap to the anchor, so the price
    // wanders but is drawn back. With anchor 100, price 110 and a zero step the result is 110 -
    // 0.2 = 109.8.
    const double walked =
        market.price * (1 + uniform(-0.0012, 0.0012)) + (market.anchor - market.price) * 0.02;
    // Must come before the price is overwritten, as it divides by the old one, which must not be
    // 0. Going from 110 to 109.8 adds about -0.18 points.
    market.change24h += (walked / market.price - 1) * 100;
    market.price = rounded(walked, market.pricePrecision);
}

// Both the id and the account must match, so asking for another account's connection gives the
// same null as asking for a missing one.
DemoConnection *ExchangeData::connection(const QString &accountId, const QString &id)
{
    for (DemoConnection &candidate : connections) {
        if (candidate.id == id && candidate.accountId == accountId)
            return &candidate;
    }
    return nullptr;
}

// The pointer leads into markets, so writing through it changes the price that later lookups see.
// An unknown symbol gives null.
DemoMarket *ExchangeData::market(const QString &symbol)
{
    for (DemoMarket &candidate : markets) {
        if (candidate.symbol() == symbol)
            return &candidate;
    }
    return nullptr;
}

const DemoCatalogEntry *ExchangeData::catalogEntry(const QString &slug) const
{
    for (const DemoCatalogEntry &candidate : catalog) {
        if (candidate.slug == slug)
            return &candidate;
    }
    return nullptr;
}

const DemoDepositAsset *ExchangeData::depositAsset(const QString &asset) const
{
    for (const DemoDepositAsset &candidate : depositAssets) {
        if (candidate.asset == asset)
            return &candidate;
    }
    return nullptr;
}

// The two stablecoins count as exactly 1, so the USDC market price of 1.0001 plays no part here.
// An asset with no market gives 0, which a caller must rule out before dividing by it.
double ExchangeData::priceUsd(const QString &asset) const
{
    if (asset == kUsdt || asset == QLatin1String("USDC"))
        return 1;
    for (const DemoMarket &candidate : markets) {
        if (candidate.base == asset)
            return candidate.price;
    }
    return 0;
}

// Scales, rounds and scales back: 61230.7265 to 2 decimals becomes 61230.73. std::round sends
// halves away from zero, so -2.5 to 0 decimals is -3.
double ExchangeData::rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

double ExchangeData::uniform(double from, double to)
{
    return from + (to - from) * random.generateDouble();
}

// One counter serves every prefix, so orders, positions and ideas do not share a number. With
// nextId at 7, the prefix ord- gives ord-100007 and the next id ends in 100008.
QString ExchangeData::newId(const QString &prefix)
{
    return prefix + QString::number(100000 + nextId++);
}

// Derived from the connection id, asset and network alone and not stored, so the same three give
// the same address on each call.
QString ExchangeData::depositAddress(const DemoConnection &connection, const QString &asset,
                                     const DemoNetwork &network)
{
    return addressFor(network.network, connection.id + asset + network.network);
}

// Groups closes by UTC day. Days without a close are left out rather than filled with zeros, and
// QMap returns the rest in date order, oldest first.
QList<DemoPnlDay> ExchangeData::pnlDays(const DemoConnection &connection)
{
    QMap<QDate, DemoPnlDay> days;
    for (const DemoClosedPosition &position : connection.history) {
        const QDate day = position.closedAt.toUTC().date();
        // The first access to a day creates its entry. Closes of 19.19 and -5.00 on one date end
        // as 14.19 with 2 trades.
        DemoPnlDay &slot = days[day];
        slot.date = day;
        slot.pnl += position.pnl;
        ++slot.trades;
    }
    return days.values();
}

} // namespace talvix::standin
