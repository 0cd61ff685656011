// The exchange part of the service: connections and their catalog, each connection's account (balances,
// positions, orders, transfers, deposits and withdrawals), trading, histories, the net worth, the
// leaderboard, trader profiles, the trade journal and the alert preferences. Demo data is described with
// ExchangeData (exchange-data.h).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include "routes.h"
#include "service-clock.h"
#include "stand-in.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace talvix::standin {

namespace {
// Prefix shared by the routes below. Constants at namespace scope in one source file are
// initialised in the order they are written, so kConnections, which is built from this value, has
// to stay below it.
const QString kExchange = QStringLiteral("/api/3006/exchange");
const QString kConnections = kExchange + QStringLiteral("/connections");
// The currency the markets are quoted in: what a buy order pays with and a sell order receives.
// Its length also turns a symbol into its base asset, as in "BTCUSDT" chopped by 4 giving "BTC",
// so the code relies on symbols ending in exactly this text.
const QString kUsdt = QStringLiteral("USDT");

using ConnectionHandler = std::function<Reply(const RecordedRequest &, DemoConnection &)>;

// Converts to UTC before formatting, so the text carries the UTC mark and milliseconds whatever
// time zone the value was held in. Open orders do not go through here: their creation time is sent
// as milliseconds since the epoch.
QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Returns the value with its percent-encoding undone. A parameter that was not sent comes back as
// an empty string, which the handlers with an optional symbol take to mean no filter.
QString query(const RecordedRequest &request, const QString &name)
{
    return request.query.queryItemValue(name, QUrl::FullyDecoded);
}

Reply badRequest(const QString &text)
{
    return Reply::message(400, text);
}

// A route below one of the caller's connections; another account's or an unknown id is 404.
void onConnection(StandIn &standIn, const QByteArray &method, const QString &tail, ConnectionHandler handle)
{
    ExchangeData &data = standIn.data().exchange;
    standIn.authed(method, kConnections + QStringLiteral("/:id") + tail,
                   [&data, handle](const RecordedRequest &request, DemoAccount &account) {
                       // The lookup takes the account and the id together, so the handlers need no
                       // ownership check of their own. They receive a reference to the stored
                       // connection: what they change stays changed for later requests. The
                       // reference should not be kept past the request, as adding or removing
                       // connections can move the entries.
                       DemoConnection *connection =
                           data.connection(account.id, request.param(QStringLiteral("id")));
                       if (!connection)
                           return Reply::message(404, QStringLiteral("Connection not found."));
                       return handle(request, *connection);
                   });
}

// Falls back to the slug itself when the catalog has no such entry, so a connection can still be
// listed under some name.
QString exchangeName(const ExchangeData &data, const QString &slug)
{
    const DemoCatalogEntry *entry = data.catalogEntry(slug);
    return entry ? entry->name : slug;
}

// Sends only a hint of the API key, its first and last four characters: "abcdefghijklmnop" becomes
// "abcd…mnop". A key registered through the POST route has at least 16 characters, so the two ends
// do not overlap and at least eight characters stay out of the hint.
QJsonObject connectionJson(const ExchangeData &data, const DemoConnection &connection)
{
    return {
        {QStringLiteral("id"), connection.id},
        {QStringLiteral("exchange"), connection.exchange},
        {QStringLiteral("exchangeName"), exchangeName(data, connection.exchange)},
        {QStringLiteral("label"), connection.label},
        {QStringLiteral("apiKeyHint"),
         connection.apiKey.left(4) + QStringLiteral("…") + connection.apiKey.right(4)},
        {QStringLiteral("createdAt"), isoTime(connection.createdAt)},
    };
}

// The sign flips for a short, which gains when the price falls: size 2 entered at 100 with the
// mark at 90 gives (90 - 100) * 2 * -1 = 20. Leverage plays no part, because `size` is already the
// full quantity.
double unrealizedPnl(const DemoPosition &position, double mark)
{
    return ExchangeData::rounded((mark - position.entryPrice) * position.size * (position.isLong ? 1 : -1),
                                 2);
}

// Registers the catalog and the listing, adding and removal of connections. These use `authed`
// directly and compare account ids themselves, since onConnection serves only routes below a
// connection that already exists.
void installConnections(StandIn &standIn)
{
    ExchangeData &data = standIn.data().exchange;
    standIn.authed("GET", kExchange + QStringLiteral("/exchanges"),
                   [&data](const RecordedRequest &, DemoAccount &) {
                       QJsonArray entries;
                       for (const DemoCatalogEntry &entry : std::as_const(data.catalog))
                           entries.append(QJsonObject{{QStringLiteral("id"), entry.slug},
                                                      {QStringLiteral("slug"), entry.slug},
                                                      {QStringLiteral("name"), entry.name},
                                                      {QStringLiteral("supported"), entry.supported}});
                       return Reply::json(entries);
                   });
    standIn.authed("GET", kConnections, [&data](const RecordedRequest &, DemoAccount &account) {
        QJsonArray connections;
        for (const DemoConnection &connection : std::as_const(data.connections)) {
            if (connection.accountId == account.id)
                connections.append(connectionJson(data, connection));
        }
        return Reply::json(connections);
    });
    standIn.authed("POST", kConnections, [&data](const RecordedRequest &request, DemoAccount &account) {
        const QJsonObject body = request.body.toObject();
        const QString slug = body.value(QStringLiteral("exchange")).toString();
        const QString apiKey = body.value(QStringLiteral("apiKey")).toString();
        const QString apiSecret = body.value(QStringLiteral("apiSecret")).toString();
        // Both fields are checked before answering, so a request lacking key and secret is told
        // about both at once. That makes `message` an array here, where the other refusals carry a
        // single text, and is why this reply is put together by hand.
        QJsonArray missing;
        if (apiKey.isEmpty())
            missing.append(QStringLiteral("apiKey should not be empty"));
        if (apiSecret.isEmpty())
            missing.append(QStringLiteral("apiSecret should not be empty"));
        if (!missing.isEmpty())
            return Reply{400, QJsonDocument(QJsonObject{{QStringLiteral("message"), missing}})
                                  .toJson(QJsonDocument::Compact)};
        // The unknown slug has to be ruled out first, as the next check reads the entry. The
        // checks then run from the exchange to the key, and the first one that fails decides the
        // answer.
        const DemoCatalogEntry *entry = data.catalogEntry(slug);
        if (!entry)
            return badRequest(QStringLiteral("Unknown exchange."));
        if (!entry->supported)
            return badRequest(QStringLiteral("%1 is not supported yet.").arg(entry->name));
        // Length is the only thing tested about the credentials: 15 characters in either of them
        // are refused and 16 in both are accepted. The secret is not used after this point; only
        // the key is passed on to the new connection.
        if (apiKey.size() < 16 || apiSecret.size() < 16)
            return badRequest(QStringLiteral("The exchange refused this API key."));
        // A duplicate is the same key within the same account. The exchange is not compared, so
        // one key cannot be registered by an account under two exchanges, while another account
        // may register the same key.
        for (const DemoConnection &connection : std::as_const(data.connections)) {
            if (connection.accountId == account.id && connection.apiKey == apiKey)
                return Reply::message(409, QStringLiteral("This API key is already connected."));
        }
        // The new connection is turned into JSON at once, while the returned reference still
        // points at it.
        const DemoConnection &added =
            data.addConnection(account.id, slug, body.value(QStringLiteral("label")).toString(), apiKey);
        return Reply::json(connectionJson(data, added), 201);
    });
    // Answers 200, the only status a removal counts as done.
    standIn.authed("DELETE", kConnections + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const QString id = request.param(QStringLiteral("id"));
                       // The account is part of the condition, so a request for someone else's
                       // connection removes nothing and ends in the 404 below. Holdings, orders,
                       // histories and journal live inside the connection and go with it, as do
                       // its days on the leaderboard, which is worked out anew from the
                       // connections.
                       const auto removed = data.connections.removeIf([&](const DemoConnection &connection) {
                           return connection.id == id && connection.accountId == account.id;
                       });
                       if (removed == 0)
                           return Reply::message(404, QStringLiteral("Connection not found."));
                       return Reply::message(200, QStringLiteral("Connection removed."));
                   });
}

// A resting order whose limit the market's price has reached fills whole at its limit, less a 0.1 % fee:
// its held funds are spent and what it bought arrives.
void fillCrossedOrders(ExchangeData &data, DemoConnection &connection)
{
    // Runs from the back because removeAt shifts only the entries behind `i`, and those have been
    // visited already. Counting upwards would skip the order that moves into the freed place.
    for (qsizetype i = connection.orders.size() - 1; i >= 0; --i) {
        // A copy, not a reference: the order is still needed for the trade record after it has
        // been removed from the list.
        const DemoOrder order = connection.orders.at(i);
        const DemoMarket *market = data.market(order.symbol);
        const bool buy = order.side == QLatin1String("BUY");
        // A price equal to the limit counts as reached. A buy at 100 fills with the market at 100
        // or below and rests at 101; a sell at 100 fills at 100 or above. An order whose market is
        // unknown is left resting.
        if (!market || (buy ? market->price > order.price : market->price < order.price))
            continue;
        // Only the unfilled rest is still held and still to be settled: an order for 10 with 4
        // filled settles 6 here.
        const double open = order.qty - order.filledQty;
        // A buy pays in USDT, a sell in the base asset. Both changes to `paid` are made before
        // holding() is called again, since that call may add an entry to the list and move the
        // others, leaving this reference pointing at nothing valid.
        DemoHolding &paid = connection.holding(buy ? kUsdt : market->base);
        const double cost = buy ? open * order.price : open;
        // The amount was locked when the order was placed, so it leaves both figures and `free()`
        // stays as it was. The floor at zero absorbs small floating-point differences that would
        // otherwise leave a tiny negative balance.
        paid.locked = std::max(0.0, paid.locked - cost);
        paid.total = std::max(0.0, paid.total - cost);
        DemoHolding &received = connection.holding(buy ? market->base : kUsdt);
        const double gained = buy ? open : open * order.price;
        // The fee is taken from what arrives, in that asset. A buy of 2 at a limit of 100 spends
        // 200 USDT, has a fee of 0.002 and credits 1.998 of the base asset; a sell of the same
        // size credits 200 - 0.2 = 199.8 USDT.
        const double fee = gained * 0.001;
        received.total += gained - fee;
        connection.orders.removeAt(i);
        // The order moves from the open list to the past orders under its own id, at the front to
        // keep newest first. `unlisted` is not given and stays 0, so an order filled this way
        // shows in the next order history even when `listsLate` is set.
        connection.trades.prepend({order.orderId, order.symbol, order.side, order.type, order.price,
                                   order.price, order.qty, order.qty, QStringLiteral("FILLED"), fee,
                                   received.asset, ServiceClock::now()});
    }
}

void installAccount(StandIn &standIn)
{
    ExchangeData &data = standIn.data().exchange;
    // A function rather than a value, so that `fetchedAt` is read from the clock on each request
    // and not once when the routes are registered.
    const auto now = [] { return isoTime(ServiceClock::now()); };
    onConnection(
        standIn, "GET", QStringLiteral("/balances"),
        [&data, now](const RecordedRequest &, DemoConnection &connection) {
            QJsonArray balances;
            double total = 0;
            for (const DemoHolding &holding : std::as_const(connection.holdings)) {
                // Emptied holdings stay in the list, and holding() adds new ones at zero when an
                // order merely looks at an asset. Skipping them keeps such entries out of the
                // answer.
                if (holding.total <= 0)
                    continue;
                const double price = data.priceUsd(holding.asset);
                // The sum uses the unrounded values and is rounded once at the end, so it can
                // differ by a cent or more from the sum of the `valueUsd` fields: two assets worth
                // 1.004 each show 1.00 and 1.00, with a total of 2.01.
                total += holding.total * price;
                balances.append(
                    QJsonObject{{QStringLiteral("asset"), holding.asset},
                                {QStringLiteral("free"), holding.free()},
                                {QStringLiteral("locked"), holding.locked},
                                {QStringLiteral("total"), holding.total},
                                {QStringLiteral("priceUsd"), price},
                                {QStringLiteral("valueUsd"), ExchangeData::rounded(holding.total * price, 2)},
                                {QStringLiteral("iconUrl"), QString()}});
            }
            return Reply::json(QJsonObject{{QStringLiteral("totalValueUsd"), ExchangeData::rounded(total, 2)},
                                           {QStringLiteral("balances"), balances},
                                           {QStringLiteral("fetchedAt"), now()}});
        });
    onConnection(standIn, "GET", QStringLiteral("/positions"),
                 [&data, now](const RecordedRequest &, DemoConnection &connection) {
                     QJsonArray positions;
                     double total = 0;
                     for (const DemoPosition &position : std::as_const(connection.positions)) {
                         // The mark is the current price of the base asset, found by cutting the
                         // quote off the symbol. It is read per request, so profit and mark in one
                         // answer belong to the same moment.
                         const double mark = data.priceUsd(position.symbol.chopped(kUsdt.size()));
                         const double pnl = unrealizedPnl(position, mark);
                         // Puts the liquidation where a loss has used up 90 % of the margin. With
                         // an entry of 100 and leverage 10 the distance is 0.9 / 10 = 9 %, so 91
                         // for a long and 109 for a short. This needs a leverage above zero and a
                         // symbol that is among the markets, whose price places round the result.
                         const double liquidation = ExchangeData::rounded(
                             position.entryPrice * (1 + (position.isLong ? -0.9 : 0.9) / position.leverage),
                             data.market(position.symbol)->pricePrecision);
                         // Adds the profits as already rounded per position, so the total agrees
                         // with the rows shown, unlike the total of the balances.
                         total += pnl;
                         positions.append(QJsonObject{
                             {QStringLiteral("tradeId"), position.tradeId},
                             {QStringLiteral("symbol"), position.symbol},
                             {QStringLiteral("side"),
                              position.isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT")},
                             {QStringLiteral("size"), position.size},
                             {QStringLiteral("entryPrice"), position.entryPrice},
                             {QStringLiteral("markPrice"), mark},
                             {QStringLiteral("unrealizedPnl"), pnl},
                             {QStringLiteral("leverage"), position.leverage},
                             {QStringLiteral("liqPrice"), liquidation},
                             {QStringLiteral("tp"), position.tp},
                             {QStringLiteral("sl"), position.sl},
                         });
                     }
                     return Reply::json(
                         QJsonObject{{QStringLiteral("totalUnrealizedPnl"), ExchangeData::rounded(total, 2)},
                                     {QStringLiteral("positions"), positions},
                                     {QStringLiteral("fetchedAt"), now()}});
                 });
    onConnection(
        standIn, "GET", QStringLiteral("/orders"),
        [now, &data](const RecordedRequest &request, DemoConnection &connection) {
            // Resting orders are compared with the market here, before the list is built, so an
            // order whose price has been reached is already gone from this answer and its funds
            // have moved. Polling the order book moves the price but fills nothing by itself.
            fillCrossedOrders(data, connection);
            const QString symbol = query(request, QStringLiteral("symbol"));
            QJsonArray orders;
            for (const DemoOrder &order : std::as_const(connection.orders)) {
                if (!symbol.isEmpty() && order.symbol != symbol)
                    continue;
                // The status is derived from the filled quantity and not stored: anything above
                // zero reads as partly filled. The filled quantity itself is not sent.
                orders.append(QJsonObject{
                    {QStringLiteral("orderId"), order.orderId},
                    {QStringLiteral("symbol"), order.symbol},
                    {QStringLiteral("side"), order.side},
                    {QStringLiteral("type"), order.type},
                    {QStringLiteral("price"), order.price},
                    {QStringLiteral("qty"), order.qty},
                    {QStringLiteral("status"),
                     order.filledQty > 0 ? QStringLiteral("PARTIALLY_FILLED") : QStringLiteral("NEW")},
                    {QStringLiteral("createdAt"), order.createdAt.toMSecsSinceEpoch()},
                });
            }
            return Reply::json(
                QJsonObject{{QStringLiteral("orders"), orders}, {QStringLiteral("fetchedAt"), now()}});
        });
    onConnection(standIn, "GET", QStringLiteral("/transfers"),
                 [](const RecordedRequest &, DemoConnection &connection) {
                     QJsonArray transfers;
                     // Not a const loop, because a listing counts down the entries it leaves out.
                     // A withdrawal made with `listsLate` at 2 is missing from the next two
                     // listings, which bring its counter to 1 and then 0, and appears in the
                     // third.
                     for (DemoTransfer &transfer : connection.transfers) {
                         if (transfer.unlisted > 0) {
                             --transfer.unlisted;
                             continue;
                         }
                         // The two link fields differ on purpose of type: the icon goes out as an
                         // empty string, the explorer link as JSON null.
                         transfers.append(QJsonObject{
                             {QStringLiteral("type"), transfer.type},
                             {QStringLiteral("asset"), transfer.asset},
                             {QStringLiteral("amount"), transfer.amount},
                             {QStringLiteral("network"), transfer.network},
                             {QStringLiteral("address"), transfer.address},
                             {QStringLiteral("txHash"), transfer.txHash},
                             {QStringLiteral("status"), transfer.status},
                             {QStringLiteral("time"), isoTime(transfer.time)},
                             {QStringLiteral("iconUrl"), QString()},
                             {QStringLiteral("explorerUrl"), QJsonValue()},
                         });
                     }
                     return Reply::json(QJsonObject{{QStringLiteral("transfers"), transfers}});
                 });
}

void installDeposits(StandIn &standIn)
{
    ExchangeData &data = standIn.data().exchange;
    onConnection(standIn, "GET", QStringLiteral("/deposit-assets"),
                 [&data](const RecordedRequest &, DemoConnection &) {
                     QJsonArray assets;
                     for (const DemoDepositAsset &asset : std::as_const(data.depositAssets))
                         assets.append(QJsonObject{{QStringLiteral("asset"), asset.asset},
                                                   {QStringLiteral("name"), asset.name},
                                                   {QStringLiteral("iconUrl"), QString()}});
                     return Reply::json(QJsonObject{{QStringLiteral("assets"), assets}});
                 });
    onConnection(
        standIn, "GET", QStringLiteral("/deposit-address"),
        [&data](const RecordedRequest &request, DemoConnection &connection) {
            // A missing `asset` parameter arrives as an empty name and is looked up like any
            // other. The pointer leads into the shared list of deposit assets, so the networks are
            // the same for all connections and only the addresses differ.
            const DemoDepositAsset *asset = data.depositAsset(query(request, QStringLiteral("asset")));
            if (!asset)
                return Reply::message(404, QStringLiteral("This asset cannot be deposited."));
            QJsonArray networks;
            for (const DemoNetwork &network : asset->networks) {
                const QString address = ExchangeData::depositAddress(connection, asset->asset, network);
                // The memo is computed from the address, so both stay paired from call to call.
                // The remainder plus 100000000 falls between 100000000 and 999999999, which gives
                // nine digits with no leading zero. A network that needs no memo sends an empty
                // string. Suspended networks are listed too, with their flags saying so.
                networks.append(QJsonObject{
                    {QStringLiteral("network"), network.network},
                    {QStringLiteral("address"), address},
                    {QStringLiteral("memo"),
                     network.memo ? QString::number(qHash(address) % 900000000 + 100000000) : QString()},
                    {QStringLiteral("minDeposit"), network.minDeposit},
                    {QStringLiteral("depositEnabled"), network.depositEnabled},
                    {QStringLiteral("minWithdraw"), network.minWithdraw},
                    {QStringLiteral("fee"), network.fee},
                    {QStringLiteral("withdrawEnabled"), network.withdrawEnabled},
                });
            }
            return Reply::json(QJsonObject{{QStringLiteral("asset"), asset->asset},
                                           {QStringLiteral("name"), asset->name},
                                           {QStringLiteral("networks"), networks}});
        });
    onConnection(
        standIn, "POST", QStringLiteral("/withdraw"),
        [&data](const RecordedRequest &request, DemoConnection &connection) {
            const QJsonObject body = request.body.toObject();
            const QString assetName = body.value(QStringLiteral("asset")).toString();
            const QString address = body.value(QStringLiteral("address")).toString().trimmed();
            const QJsonValue amountValue = body.value(QStringLiteral("amount"));
            const DemoDepositAsset *asset = data.depositAsset(assetName);
            // An unknown asset and an unknown network both end up as a null pointer and share one
            // refusal. The checks that follow read the network, so this one has to come first.
            const DemoNetwork *network =
                asset ? asset->network(body.value(QStringLiteral("network")).toString()) : nullptr;
            if (!network)
                return badRequest(QStringLiteral("This asset cannot be withdrawn on that network."));
            if (!network->withdrawEnabled)
                return badRequest(QStringLiteral("Withdrawals on %1 are suspended.").arg(network->network));
            if (address.isEmpty())
                return badRequest(QStringLiteral("address should not be empty"));
            if (!amountValue.isDouble())
                return badRequest(QStringLiteral("amount must be a number"));
            const double amount = amountValue.toDouble();
            if (amount < network->minWithdraw)
                return badRequest(QStringLiteral("The minimum withdrawal is %1 %2.")
                                      .arg(QString::number(network->minWithdraw), assetName));
            // An asset the connection does not hold gives an empty entry here, and the request
            // then fails as an insufficient balance without a case of its own.
            DemoHolding &holding = connection.holding(assetName);
            // The fee comes on top of the amount: withdrawing 100 with a fee of 1 needs 101 free.
            // Funds locked by open orders do not count, since free() leaves them out.
            if (amount + network->fee > holding.free())
                return badRequest(QStringLiteral("Insufficient balance."));
            holding.total -= amount + network->fee;
            // These settings change only how the withdrawal is listed. The balance has already
            // gone down by amount and fee: for 100 with a fee of 1 it falls by 101, while the
            // entry shows 100, or 99 when listed net of the fee. In the third setting a network
            // named "ABC" is listed as "abc network".
            const bool netOfFee = data.withdrawalListing == WithdrawalListing::netOfFee;
            const bool spelt = data.withdrawalListing == WithdrawalListing::networkSpeltOtherwise;
            // Goes to the front, as the list runs newest first. The transaction hash is still
            // empty. The entry takes its own copy of `listsLate`, so a later change of that
            // setting does not affect withdrawals already made.
            connection.transfers.prepend(
                {QStringLiteral("withdrawal"), assetName, netOfFee ? amount - network->fee : amount,
                 spelt ? network->network.toLower() + QStringLiteral(" network") : network->network, address,
                 QString(), QStringLiteral("pending"), ServiceClock::now(), data.listsLate});
            return Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")}}, 201);
        });
}

// How far back each range reaches, and the step between its points.
struct Range
{
    // Number of points including the one at the present moment, so the oldest lies one step less
    // than points times step in the past.
    qint64 points;
    qint64 stepMinutes;
};

void installNetworth(StandIn &standIn)
{
    ExchangeData &data = standIn.data().exchange;
    // Held by reference like the exchange data, so each request sums the wallets as they are then.
    const WalletData &wallets = standIn.data().wallets;
    standIn.authed(
        "GET", kExchange + QStringLiteral("/networth/history"),
        [&data, &wallets](const RecordedRequest &request, DemoAccount &account) {
            const QString type = query(request, QStringLiteral("type"));
            const QDateTime now = ServiceClock::now();
            double total = 0;
            // Starts at the present, so an account without connections gets one point for the
            // "all" range. Otherwise it ends as the creation time of the account's oldest
            // connection; the wallets do not influence it.
            QDateTime first = now;
            for (const DemoConnection &connection : std::as_const(data.connections)) {
                if (connection.accountId != account.id)
                    continue;
                first = std::min(first, connection.createdAt);
                for (const DemoHolding &holding : connection.holdings)
                    total += holding.total * data.priceUsd(holding.asset);
            }
            // The net worth is the wallets and the exchanges together.
            for (const DemoWallet &wallet : wallets.wallets.value(account.id))
                total += wallets.valueOf(wallet);
            // Built per request because "all" depends on the account: a first connection made 9
            // days ago gives 10 daily points, with 400 as the upper limit. The fixed ranges
            // multiply out to their names, such as 96 steps of 15 minutes for a day and 120 steps
            // of 6 hours for 30 days.
            const QHash<QString, Range> ranges{
                {QStringLiteral("1d"), {96, 15}},
                {QStringLiteral("1w"), {168, 60}},
                {QStringLiteral("1m"), {120, 6 * 60}},
                {QStringLiteral("3m"), {90, 24 * 60}},
                {QStringLiteral("all"), {std::min<qint64>(400, first.daysTo(now) + 1), 24 * 60}},
            };
            if (!ranges.contains(type))
                return badRequest(QStringLiteral("type must be one of 1d, 1w, 1m, 3m, all"));
            const Range range = ranges.value(type);
            QJsonArray points;
            // Counts down so the points come out oldest first, with i = 0 as the present. The test
            // of `total` leaves the list empty for an account worth nothing, instead of sending a
            // flat line of zeros.
            for (qint64 i = range.points - 1; total > 0 && i >= 0; --i) {
                // The age of the point in days drives the whole curve. At age 0 each sine is 0 and
                // the factor is exactly 1, so the last point equals the current total. At 30 days
                // the slope alone gives 1 - 0.021 = 0.979, and the swings add or take at most
                // 0.041. At 399 days, the longest reach, the factor is still about 0.68 or more,
                // so it stays positive.
                const double days = double(i * range.stepMinutes) / (24 * 60);
                // A smooth climb with swings, ending at today's value.
                const double factor = 1 - 0.0007 * days + 0.025 * std::sin(days / 4.1) +
                                      0.012 * std::sin(days * 1.9) + 0.004 * std::sin(days * 37);
                points.append(QJsonObject{
                    {QStringLiteral("t"), now.addSecs(-i * range.stepMinutes * 60).toMSecsSinceEpoch()},
                    {QStringLiteral("usd"), std::round(total * factor * 100) / 100}});
            }
            return Reply::json(QJsonObject{{QStringLiteral("type"), type},
                                           {QStringLiteral("syncing"), false},
                                           {QStringLiteral("points"), points}});
        });
}

// Each level's total is the quantity up to and including it.
QJsonArray depth(const DemoMarket &market, const QList<QPair<double, double>> &levels)
{
    // Expects the levels with the one nearest the market first, since the running sum follows
    // their order: quantities 2, 3 and 5 give totals 2, 5 and 10. Prices arrive unrounded and are
    // cut to the market's places here; rounding the sum removes the floating-point residue of the
    // additions.
    QJsonArray rows;
    double cumulative = 0;
    for (const auto &[price, quantity] : levels) {
        cumulative += quantity;
        rows.append(QJsonObject{
            {QStringLiteral("price"), ExchangeData::rounded(price, market.pricePrecision)},
            {QStringLiteral("quantity"), quantity},
            {QStringLiteral("total"), ExchangeData::rounded(cumulative, market.amountPrecision)}});
    }
    return rows;
}

// Fifteen levels a side around the market's price, which takes one step of its walk on every poll.
Reply orderBook(ExchangeData &data, DemoMarket &market)
{
    // The step comes first, so all levels of this answer are built around one and the same new
    // price. The change is kept in the market, so the balances, marks and order fills worked out
    // afterwards use it too.
    data.move(market);
    const double tick = std::pow(10.0, -market.pricePrecision);
    const double unit = std::pow(10.0, -market.amountPrecision);
    // Levels lie 0.02 % of the price apart and the best ones 0.005 % from it, both in whole ticks
    // and never less than one. At a price of 50000 with two places that is a step of 10 and an
    // offset of 2.5: asks run from 50002.5 to 50142.5, bids from 49997.5 downwards. For a cheap
    // market the rounding would give 0 and put the levels on top of each other, which the lower
    // bound prevents.
    const double step = std::max(tick, std::round(market.price * 0.0002 / tick) * tick);
    const double half = std::max(tick, std::round(market.price * 0.00005 / tick) * tick);
    QList<QPair<double, double>> asks;
    QList<QPair<double, double>> bids;
    for (int i = 0; i < 15; ++i) {
        // Draws the level's worth in USDT and converts it to the base asset: at a price of 50000,
        // 100 to 25000 USDT become 0.002 to 0.5. The lower bound of one unit keeps a market with
        // few amount places from showing a quantity of 0.
        const auto quantity = [&] {
            return std::max(
                unit, ExchangeData::rounded(data.uniform(100, 25000) / market.price, market.amountPrecision));
        };
        asks.append({market.price + half + i * step, quantity()});
        bids.append({market.price - half - i * step, quantity()});
    }
    // Named from the side of the person trading: one buys at the lowest ask and sells at the
    // highest bid. Both lists start with the level nearest the price, so the first entry is the
    // best of each.
    return Reply::json(QJsonObject{
        {QStringLiteral("symbol"), market.symbol()},
        {QStringLiteral("buyPrice"), ExchangeData::rounded(asks.first().first, market.pricePrecision)},
        {QStringLiteral("sellPrice"), ExchangeData::rounded(bids.first().first, market.pricePrecision)},
        {QStringLiteral("buyQty"), asks.first().second},
        {QStringLiteral("sellQty"), bids.first().second},
        {QStringLiteral("asks"), depth(market, asks)},
        {QStringLiteral("bids"), depth(market, bids)},
    });
}

QJsonObject tradeJson(const DemoTrade &trade)
{
    return {
        {QStringLiteral("orderId"), trade.orderId},   {QStringLiteral("symbol"), trade.symbol},
        {QStringLiteral("side"), trade.side},         {QStringLiteral("type"), trade.type},
        {QStringLiteral("price"), trade.price},       {QStringLiteral("avgPrice"), trade.avgPrice},
        {QStringLiteral("qty"), trade.qty},           {QStringLiteral("filledQty"), trade.filledQty},
        {QStringLiteral("status"), trade.status},     {QStringLiteral("fee"), trade.fee},
        {QStringLiteral("feeAsset"), trade.feeAsset}, {QStringLiteral("time"), isoTime(trade.time)},
    };
}

// A limit order rests and holds its funds; a market order fills at once at the market's price.
Reply placeOrder(ExchangeData &data, const RecordedRequest &request, DemoConnection &connection)
{
    // The checks come before anything is booked or recorded, so a refused order leaves amounts and
    // lists as they were. An accepted one either locks funds and joins the open orders, to be
    // settled later by fillCrossedOrders or released by cancelOrder, or is settled here on the
    // spot.
    const QJsonObject body = request.body.toObject();
    DemoMarket *market = data.market(body.value(QStringLiteral("symbol")).toString());
    const QString side = body.value(QStringLiteral("side")).toString();
    const QString type = body.value(QStringLiteral("type")).toString();
    if (!market)
        return badRequest(QStringLiteral("Unknown market."));
    if (side != QLatin1String("BUY") && side != QLatin1String("SELL"))
        return badRequest(QStringLiteral("side must be BUY or SELL"));
    if (type != QLatin1String("LIMIT") && type != QLatin1String("MARKET"))
        return badRequest(QStringLiteral("type must be LIMIT or MARKET"));
    bool valid = false;
    // Quantity and price are expected as text. A JSON number gives an empty string here and is
    // refused as invalid. Writing the test as !(qty > 0) also refuses a NaN, for which `qty <= 0`
    // would be false.
    double qty = body.value(QStringLiteral("quantity")).toString().toDouble(&valid);
    if (!valid || !(qty > 0))
        return badRequest(QStringLiteral("Quantity must be a number above 0."));
    const bool limit = type == QLatin1String("LIMIT");
    // A market order takes the current price and ignores any price in the request. For a limit
    // order `valid` is set again by this conversion, which is why it is checked a second time
    // below.
    double price = limit ? body.value(QStringLiteral("price")).toString().toDouble(&valid) : market->price;
    if (limit && (!valid || !(price > 0)))
        return badRequest(QStringLiteral("A limit order needs a price above 0."));
    // Rounds before the minimum value and the balance are checked, so the checks see the same
    // figures that are stored: 1.23456 at three places counts as 1.235. A quantity that rounds
    // down to 0 is then caught by the minimum value.
    if (data.roundsOrders) {
        qty = ExchangeData::rounded(qty, market->amountPrecision);
        price = ExchangeData::rounded(price, market->pricePrecision);
    }
    // Applies to both order types and is measured after rounding: 0.001 at a price of 4000 is
    // worth 4 and refused, at 5000 it is worth 5 and accepted.
    if (qty * price < 5)
        return badRequest(QStringLiteral("The order value must be at least 5 USDT."));
    const bool buy = side == QLatin1String("BUY");
    DemoHolding &paid = connection.holding(buy ? kUsdt : market->base);
    const double cost = buy ? qty * price : qty;
    // The small allowance lets an order that uses up the entire free balance pass, where quantity
    // times price may come out a hair above the balance through floating-point rounding.
    if (cost > paid.free() + 1e-9)
        return badRequest(QStringLiteral("Insufficient balance."));
    const QString orderId = data.newId(QStringLiteral("ord-"));
    const QDateTime now = ServiceClock::now();
    if (limit) {
        // Placing a limit order only locks: `total` stays, and `free()` shrinks by the cost. A buy
        // of 2 at 100 locks 200 USDT. Even a limit the market has already reached rests here first
        // and fills with the next listing of open orders.
        paid.locked += cost;
        connection.orders.prepend({orderId, market->symbol(), side, type, price, qty, 0, now});
        return Reply::json(QJsonObject{{QStringLiteral("orderId"), orderId},
                                       {QStringLiteral("status"), QStringLiteral("NEW")}},
                           201);
    }
    DemoHolding &received = connection.holding(buy ? market->base : kUsdt);
    const double gained = buy ? qty : qty * price;
    const double fee = gained * 0.001;
    paid.total -= cost;
    received.total += gained - fee;
    // A market order has no limit, so its `price` is 0 and the price paid stands in `avgPrice`. It
    // goes straight to the past orders without having been an open one, and `listsLate` sets how
    // many order histories leave it out at first.
    connection.trades.prepend({orderId, market->symbol(), side, type, 0, price, qty, qty,
                               QStringLiteral("FILLED"), fee, received.asset, now, data.listsLate});
    return Reply::json(QJsonObject{{QStringLiteral("orderId"), orderId},
                                   {QStringLiteral("status"), QStringLiteral("FILLED")}},
                       201);
}

Reply cancelOrder(const RecordedRequest &request, DemoConnection &connection)
{
    const QString orderId = request.param(QStringLiteral("orderId"));
    const QString symbol = query(request, QStringLiteral("symbol"));
    // The order id has to match, and the symbol too if one was sent. Orders are not compared with
    // the market here, so one whose limit has been reached can still be cancelled until a listing
    // of the open orders fills it.
    for (qsizetype i = 0; i < connection.orders.size(); ++i) {
        const DemoOrder order = connection.orders.at(i);
        if (order.orderId != orderId || (!symbol.isEmpty() && order.symbol != symbol))
            continue;
        // The base comes from the symbol itself and not from a market lookup, so cancelling also
        // works for an order whose market is not known.
        const QString base = order.symbol.chopped(kUsdt.size());
        const bool buy = order.side == QLatin1String("BUY");
        const double open = order.qty - order.filledQty;
        DemoHolding &held = connection.holding(buy ? kUsdt : base);
        // Mirrors the lock made when the order was placed, for the unfilled part only: a buy of 10
        // at 3 with 4 filled releases 6 * 3 = 18 USDT. The total is untouched, as these funds were
        // held but not spent.
        held.locked = std::max(0.0, held.locked - (buy ? open * order.price : open));
        connection.orders.removeAt(i);
        // The cancelled order stays visible as a past order. The average price is 0 when nothing
        // was filled, and otherwise the limit price. No fee is recorded, hence the empty fee
        // asset.
        connection.trades.prepend({order.orderId, order.symbol, order.side, order.type, order.price,
                                   order.filledQty > 0 ? order.price : 0, order.qty, order.filledQty,
                                   QStringLiteral("CANCELED"), 0, QString(), ServiceClock::now()});
        return Reply::message(200, QStringLiteral("Order cancelled."));
    }
    // Also the answer for an order that existed but has filled or been cancelled since, because
    // only the open orders are searched.
    return Reply::message(404, QStringLiteral("Order not found."));
}

// A missing price removes that level; a level on the wrong side of the mark is refused.
Reply setTpSl(ExchangeData &data, const RecordedRequest &request, DemoConnection &connection)
{
    const QJsonObject body = request.body.toObject();
    const QString positionId = body.value(QStringLiteral("positionId")).toString();
    const QString symbol = body.value(QStringLiteral("symbol")).toString();
    // Both id and symbol have to match; the right id with another symbol ends in the 404 below.
    for (DemoPosition &position : connection.positions) {
        if (position.tradeId != positionId || position.symbol != symbol)
            continue;
        const double mark = data.priceUsd(symbol.chopped(kUsdt.size()));
        // A value that is absent or not a number becomes 0, which stands for no level and passes
        // the checks below.
        const double tp = body.value(QStringLiteral("tpPrice")).toDouble(0);
        const double sl = body.value(QStringLiteral("slPrice")).toDouble(0);
        const int direction = position.isLong ? 1 : -1;
        const QString sideName = position.isLong ? QStringLiteral("long") : QStringLiteral("short");
        // Multiplying by the direction lets one test serve both sides. With the mark at 100, a
        // take-profit of 105 gives 5 for a long and is accepted, but -5 for a short and is
        // refused. A level exactly at the mark is refused as well. The stop-loss test is the same
        // with the sign reversed.
        if (tp > 0 && (tp - mark) * direction <= 0)
            return badRequest(
                QStringLiteral("The take-profit of a %1 must be %2 the mark price.")
                    .arg(sideName, position.isLong ? QStringLiteral("above") : QStringLiteral("below")));
        if (sl > 0 && (sl - mark) * direction >= 0)
            return badRequest(
                QStringLiteral("The stop-loss of a %1 must be %2 the mark price.")
                    .arg(sideName, position.isLong ? QStringLiteral("below") : QStringLiteral("above")));
        // Written only after both levels have passed, so a refused request changes neither. Both
        // are replaced together: a request that means to change one level has to send the other
        // again to keep it.
        position.tp = tp;
        position.sl = sl;
        return Reply::message(200, QStringLiteral("TP/SL updated."));
    }
    return Reply::message(404, QStringLiteral("Position not found."));
}

// The exit price is sent under `markPrice`, the field that carries the current price in rows of
// open positions, so a reader of the position history finds the price in the same place for both.
// Fee, funding and closing time are present only in these closed rows.
QJsonObject closedJson(const DemoClosedPosition &position)
{
    return {
        {QStringLiteral("tradeId"), position.tradeId},
        {QStringLiteral("symbol"), position.symbol},
        {QStringLiteral("side"), position.side},
        {QStringLiteral("size"), position.size},
        {QStringLiteral("entryPrice"), position.entryPrice},
        {QStringLiteral("markPrice"), position.exitPrice},
        {QStringLiteral("leverage"), position.leverage},
        {QStringLiteral("pnl"), position.pnl},
        {QStringLiteral("fee"), position.fee},
        {QStringLiteral("funding"), position.funding},
        {QStringLiteral("status"), QStringLiteral("closed")},
        {QStringLiteral("openedAt"), isoTime(position.openedAt)},
        {QStringLiteral("closedAt"), isoTime(position.closedAt)},
    };
}

// Rounds to cents only on the way out; sums over several days are taken from the unrounded values.
QJsonObject dayJson(const DemoPnlDay &day)
{
    return {{QStringLiteral("date"), day.date.toString(Qt::ISODate)},
            {QStringLiteral("pnl"), std::round(day.pnl * 100) / 100},
            {QStringLiteral("trades"), day.trades}};
}

void installTrading(StandIn &standIn)
{
    ExchangeData &data = standIn.data().exchange;
    onConnection(standIn, "GET", QStringLiteral("/markets"),
                 [&data](const RecordedRequest &request, DemoConnection &) {
                     QJsonArray markets;
                     // The quote is required in effect: any value other than USDT, or none, gets
                     // an empty list and not an error.
                     const bool quotedInUsdt = query(request, QStringLiteral("quote")) == kUsdt;
                     for (const DemoMarket &market : std::as_const(data.markets)) {
                         if (!quotedInUsdt)
                             break;
                         markets.append(QJsonObject{
                             {QStringLiteral("symbol"), market.symbol()},
                             {QStringLiteral("baseAsset"), market.base},
                             {QStringLiteral("quoteAsset"), kUsdt},
                             {QStringLiteral("price"), market.price},
                             {QStringLiteral("change24h"), std::round(market.change24h * 100) / 100},
                             {QStringLiteral("amountPrecision"), market.amountPrecision},
                             {QStringLiteral("pricePrecision"), market.pricePrecision}});
                     }
                     return Reply::json(QJsonObject{{QStringLiteral("markets"), markets}});
                 });
    // A read that changes state: two requests in a row give different books, because orderBook
    // moves the market before it answers.
    onConnection(standIn, "GET", QStringLiteral("/orderbook"),
                 [&data](const RecordedRequest &request, DemoConnection &) {
                     DemoMarket *market = data.market(query(request, QStringLiteral("symbol")));
                     return market ? orderBook(data, *market)
                                   : Reply::message(404, QStringLiteral("Unknown market."));
                 });
    onConnection(standIn, "POST", QStringLiteral("/orders"),
                 [&data](const RecordedRequest &request, DemoConnection &connection) {
                     return placeOrder(data, request, connection);
                 });
    onConnection(standIn, "DELETE", QStringLiteral("/orders/:orderId"), cancelOrder);
    onConnection(standIn, "GET", QStringLiteral("/order-history"),
                 [](const RecordedRequest &request, DemoConnection &connection) {
                     const QString symbol = query(request, QStringLiteral("symbol"));
                     QJsonArray trades;
                     // The symbol filter comes before the countdown, so a history requested for
                     // one symbol does not use up the waiting listings of another symbol's trades.
                     // The loop is not const because the counter is stored in the trade.
                     for (DemoTrade &trade : connection.trades) {
                         if (!symbol.isEmpty() && trade.symbol != symbol)
                             continue;
                         if (trade.unlisted > 0)
                             --trade.unlisted;
                         else
                             trades.append(tradeJson(trade));
                     }
                     return Reply::json(QJsonObject{{QStringLiteral("trades"), trades}});
                 });
    onConnection(standIn, "POST", QStringLiteral("/positions/tpsl"),
                 [&data](const RecordedRequest &request, DemoConnection &connection) {
                     return setTpSl(data, request, connection);
                 });
    onConnection(
        standIn, "GET", QStringLiteral("/position-history"),
        [&data](const RecordedRequest &, DemoConnection &connection) {
            QJsonArray positions;
            // Open positions come first, valued at the present mark, then the closed ones in their
            // stored order, newest first. The `status` field tells them apart.
            for (const DemoPosition &open : std::as_const(connection.positions)) {
                const double mark = data.priceUsd(open.symbol.chopped(kUsdt.size()));
                positions.append(QJsonObject{
                    {QStringLiteral("tradeId"), open.tradeId},
                    {QStringLiteral("symbol"), open.symbol},
                    {QStringLiteral("side"), open.isLong ? QStringLiteral("LONG") : QStringLiteral("SHORT")},
                    {QStringLiteral("size"), open.size},
                    {QStringLiteral("entryPrice"), open.entryPrice},
                    {QStringLiteral("markPrice"), mark},
                    {QStringLiteral("leverage"), open.leverage},
                    {QStringLiteral("pnl"), unrealizedPnl(open, mark)},
                    {QStringLiteral("status"), QStringLiteral("open")},
                    {QStringLiteral("openedAt"), isoTime(open.openedAt)},
                });
            }
            for (const DemoClosedPosition &closed : std::as_const(connection.history))
                positions.append(closedJson(closed));
            return Reply::json(QJsonObject{{QStringLiteral("positions"), positions}});
        });
    onConnection(standIn, "GET", QStringLiteral("/pnl-calendar"),
                 [](const RecordedRequest &request, DemoConnection &connection) {
                     // The window includes today: 7 days asked for on the 10th start on the 4th. A
                     // missing or unreadable number converts to 0 and is raised to 1, so only
                     // today is left; values above 366 are cut to 366. Nothing is refused here,
                     // unlike in the leaderboard's window.
                     const QDate today = ServiceClock::now().date();
                     const QDate from =
                         today.addDays(1 - qBound(1, query(request, QStringLiteral("days")).toInt(), 366));
                     QJsonArray days;
                     for (const DemoPnlDay &day : ExchangeData::pnlDays(connection)) {
                         if (day.date >= from)
                             days.append(dayJson(day));
                     }
                     return Reply::json(QJsonObject{{QStringLiteral("days"), days}});
                 });
}

// The traders of the leaderboard: the seeded ones and every account whose connections closed positions.
QList<DemoTrader> everyone(DemoData &data)
{
    // A copy, so the accounts appended below join only this result and are not added to the stored
    // traders again with each request.
    QList<DemoTrader> traders = data.exchange.traders;
    for (const DemoAccount &account : std::as_const(data.auth.accounts)) {
        // Days are merged across an account's connections, so two connections with profits of 30
        // and -10 on one date count as a single day of 20. The map keeps its dates sorted, which
        // makes days.values() come out oldest first, as a trader's daily list has to be.
        QMap<QDate, DemoPnlDay> days;
        for (const DemoConnection &connection : std::as_const(data.exchange.connections)) {
            if (connection.accountId != account.id)
                continue;
            for (const DemoPnlDay &day : ExchangeData::pnlDays(connection)) {
                // The index operator creates an empty day on the first use of a date, so the first
                // and later connections are added in the same way.
                DemoPnlDay &slot = days[day.date];
                slot.date = day.date;
                slot.pnl += day.pnl;
                slot.trades += day.trades;
            }
        }
        // An account without closed positions does not appear on the leaderboard at all. For the
        // others the capital and the follower count are fixed figures, while the number of
        // followed traders is read from the user data on each call.
        if (!days.isEmpty())
            traders.append({account.username,
                            data.user.profiles.value(account.id).avatar,
                            10000,
                            37,
                            int(data.user.following.value(account.id).size()),
                            days.values(),
                            {}});
    }
    return traders;
}

// A trader's figures over the last `days` UTC days.
struct Standing
{
    // A full copy, so the row stays usable after the temporary list it was taken from is gone. Its
    // `daily` covers all known days, not just the window.
    DemoTrader trader;
    double pnl = 0;
    // Days with a profit above zero. A day ending at exactly 0 counts neither here nor as a loss,
    // but is still a traded day, so the two counts may add up to less than the length of `daily`.
    int profitDays = 0;
    int lossDays = 0;
    // The days inside the window, which the profile lists and `tradedDays` counts.
    QList<DemoPnlDay> daily;
};

QList<Standing> standings(DemoData &data, int days)
{
    // The first day that counts, with today included: a window of 1 day is today alone. Traders
    // without a day in the window still get a row, with zeros.
    const QDate from = ServiceClock::now().date().addDays(1 - days);
    QList<Standing> rows;
    for (const DemoTrader &trader : everyone(data)) {
        Standing row{trader, 0, 0, 0, {}};
        for (const DemoPnlDay &day : trader.daily) {
            if (day.date < from)
                continue;
            row.daily.append(day);
            row.pnl += day.pnl;
            row.profitDays += day.pnl > 0 ? 1 : 0;
            row.lossDays += day.pnl < 0 ? 1 : 0;
        }
        rows.append(row);
    }
    // Highest profit first. The stable sort leaves traders with equal profit in the order
    // everyone() gave them, seeded traders before accounts, so their ranks do not swap between two
    // requests with the same data.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Standing &a, const Standing &b) { return a.pnl > b.pnl; });
    return rows;
}

// The rank is the caller's to give, since it depends on the position in the sorted list. The
// percentage is the profit against the trader's capital, to two places: 250 on 10000 is 0.025,
// times 10000 is 250, divided by 100 gives 2.5. The capital must not be zero.
QJsonObject standingJson(const Standing &row, int rank)
{
    return {
        {QStringLiteral("rank"), rank},
        {QStringLiteral("username"), row.trader.username},
        {QStringLiteral("avatar"), row.trader.avatar},
        {QStringLiteral("pnl"), std::round(row.pnl * 100) / 100},
        {QStringLiteral("pnlPercent"), std::round(row.pnl / row.trader.capital * 10000) / 100},
        {QStringLiteral("profitDays"), row.profitDays},
        {QStringLiteral("lossDays"), row.lossDays},
        {QStringLiteral("tradedDays"), row.daily.size()},
    };
}

// The window of a leaderboard request, or 0 when it is not one.
int windowDays(const RecordedRequest &request)
{
    // A missing or unreadable number converts to 0 and so falls outside the range like any other
    // wrong value. Both callers answer 0 with a 400.
    const int days = query(request, QStringLiteral("days")).toInt();
    return days >= 1 && days <= 365 ? days : 0;
}

void installRanking(StandIn &standIn)
{
    // Takes the whole data and not just the exchange part, because ranking also needs the
    // accounts, their profiles and who follows whom.
    DemoData &data = standIn.data();
    standIn.authed("GET", kExchange + QStringLiteral("/leaderboard"),
                   [&data](const RecordedRequest &request, DemoAccount &) {
                       const int days = windowDays(request);
                       if (days == 0)
                           return badRequest(QStringLiteral("days must be between 1 and 365"));
                       QJsonArray entries;
                       const QList<Standing> rows = standings(data, days);
                       // Ranks are positions counted from 1, so traders with equal profit get
                       // different, consecutive ranks.
                       for (qsizetype i = 0; i < rows.size(); ++i)
                           entries.append(standingJson(rows.at(i), int(i + 1)));
                       return Reply::json(
                           QJsonObject{{QStringLiteral("days"), days}, {QStringLiteral("entries"), entries}});
                   });
    standIn.authed("GET", kExchange + QStringLiteral("/leaderboard/user/:username"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const int days = windowDays(request);
                       if (days == 0)
                           return badRequest(QStringLiteral("days must be between 1 and 365"));
                       const QString username = request.param(QStringLiteral("username"));
                       // Ranks all traders even though one is asked for, because the rank in the
                       // profile depends on the others. It matches the leaderboard for the same
                       // window.
                       const QList<Standing> rows = standings(data, days);
                       for (qsizetype i = 0; i < rows.size(); ++i) {
                           const Standing &row = rows.at(i);
                           if (row.trader.username != username)
                               continue;
                           const bool following = data.user.following.value(account.id).contains(username);
                           QJsonObject profile = standingJson(row, int(i + 1));
                           QJsonArray daily;
                           for (const DemoPnlDay &day : row.daily)
                               daily.append(dayJson(day));
                           QJsonArray ideas;
                           for (const DemoIdea &idea : row.trader.ideas) {
                               QJsonObject item{{QStringLiteral("id"), idea.id},
                                                {QStringLiteral("title"), idea.title},
                                                {QStringLiteral("category"), idea.category},
                                                {QStringLiteral("upvotes"), idea.upvotes},
                                                {QStringLiteral("downvotes"), idea.downvotes},
                                                {QStringLiteral("createdAt"), isoTime(idea.createdAt)}};
                               // Left out entirely when the idea names no asset, so a reader tests
                               // for the field and not for an empty text.
                               if (!idea.assetSymbol.isEmpty())
                                   item.insert(QStringLiteral("assetSymbol"), idea.assetSymbol);
                               ideas.append(item);
                           }
                           profile.insert(QStringLiteral("daily"), daily);
                           // The stored count does not include the caller, who is added while
                           // following: a trader stored with 12 followers shows 13 to an account
                           // that follows and 12 to one that does not.
                           profile.insert(QStringLiteral("followersCount"),
                                          row.trader.followers + (following ? 1 : 0));
                           profile.insert(QStringLiteral("followingCount"), row.trader.following);
                           profile.insert(QStringLiteral("isFollowing"), following);
                           profile.insert(QStringLiteral("isSelf"), username == account.username);
                           profile.insert(QStringLiteral("recentIdeas"), ideas);
                           return Reply::json(profile);
                       }
                       // Reached as well for an existing account that has no closed positions,
                       // since everyone() leaves it out.
                       return Reply::message(404, QStringLiteral("Trader not found."));
                   });
}

QJsonObject prefsJson(const DemoAlertPrefs &prefs)
{
    return {
        {QStringLiteral("positionOpen"), prefs.positionOpen},
        {QStringLiteral("positionClose"), prefs.positionClose},
        {QStringLiteral("pnlMoves"), prefs.pnlMoves},
        {QStringLiteral("pnlStepPct"), prefs.pnlStepPct},
        {QStringLiteral("autoBreakeven"), prefs.autoBreakeven},
        {QStringLiteral("breakevenTriggerPct"), prefs.breakevenTriggerPct},
    };
}

// The members a save may change; a member left out keeps its value.
std::optional<QString> applyPrefs(const QJsonObject &body, DemoAlertPrefs &prefs)
{
    // Each JSON name is paired with the member it sets, and the loop writes through the pointer.
    // Returns the text of the first error, or nothing on success. Members set before an error keep
    // their new values, so the caller passes a copy and drops it on failure.
    const QList<QPair<QString, bool *>> flags{
        {QStringLiteral("positionOpen"), &prefs.positionOpen},
        {QStringLiteral("positionClose"), &prefs.positionClose},
        {QStringLiteral("pnlMoves"), &prefs.pnlMoves},
        {QStringLiteral("autoBreakeven"), &prefs.autoBreakeven},
    };
    for (const auto &[key, slot] : flags) {
        const QJsonValue value = body.value(key);
        // Undefined means the name is absent from the body. An explicit JSON null is not undefined
        // and is refused by the type check.
        if (value.isUndefined())
            continue;
        if (!value.isBool())
            return QStringLiteral("%1 must be a boolean").arg(key);
        *slot = value.toBool();
    }
    // A number setting with the range it may take, both ends included.
    struct Percent
    {
        QString key;
        double *slot;
        double low;
        double high;
    };
    const QList<Percent> percents{
        {QStringLiteral("pnlStepPct"), &prefs.pnlStepPct, 0.5, 100},
        {QStringLiteral("breakevenTriggerPct"), &prefs.breakevenTriggerPct, 0.1, 100},
    };
    for (const Percent &percent : percents) {
        const QJsonValue value = body.value(percent.key);
        if (value.isUndefined())
            continue;
        // The type is tested first, so a text is refused and not read as 0. For the step, 0.5 and
        // 100 are accepted while 0.4 is refused, and the message names the bounds of the setting
        // concerned.
        if (!value.isDouble() || value.toDouble() < percent.low || value.toDouble() > percent.high)
            return QStringLiteral("%1 must be a number from %2 to %3")
                .arg(percent.key, QString::number(percent.low), QString::number(percent.high));
        *percent.slot = value.toDouble();
    }
    return std::nullopt;
}

// Both answer 200 with the stored preferences: the only status a save counts as stored.
void installAlertPrefs(StandIn &standIn)
{
    ExchangeData &data = standIn.data().exchange;
    // Lies where a connection's id would stand in the path. In this code only a DELETE is
    // registered on the bare id, so GET and PUT here do not compete with it.
    const QString path = kConnections + QStringLiteral("/alert-prefs");
    standIn.authed("GET", path, [&data](const RecordedRequest &, DemoAccount &account) {
        // An account that has saved nothing gets a default-constructed set, and reading it does
        // not create an entry.
        return Reply::json(prefsJson(data.alertPrefs.value(account.id)));
    });
    standIn.authed("PUT", path, [&data](const RecordedRequest &request, DemoAccount &account) {
        if (!request.body.isObject())
            return badRequest(QStringLiteral("The preferences must be an object."));
        // Works on a copy that is stored only once the whole body has passed. A request with one
        // valid and one wrong member therefore changes nothing.
        DemoAlertPrefs prefs = data.alertPrefs.value(account.id);
        if (const std::optional<QString> error = applyPrefs(request.body.toObject(), prefs))
            return badRequest(*error);
        data.alertPrefs.insert(account.id, prefs);
        return Reply::json(prefsJson(prefs));
    });
}

QJsonObject journalJson(const QString &tradeId, const DemoJournalEntry &entry)
{
    return {{QStringLiteral("tradeId"), tradeId},
            {QStringLiteral("note"), entry.note},
            {QStringLiteral("tags"), QJsonArray::fromStringList(entry.tags)}};
}

// A trade's note and tags: the whole journal of a connection is read at once, one trade's entry written. An
// entry written blank leaves the journal.
void installJournal(StandIn &standIn)
{
    onConnection(standIn, "GET", QStringLiteral("/journal"),
                 [](const RecordedRequest &, DemoConnection &connection) {
                     QJsonArray entries;
                     // A hash has no fixed order, so the entries come out in no particular one.
                     // Each carries its trade id for matching.
                     for (auto it = connection.journal.cbegin(); it != connection.journal.cend(); ++it)
                         entries.append(journalJson(it.key(), it.value()));
                     return Reply::json(QJsonObject{{QStringLiteral("entries"), entries}});
                 });
    onConnection(standIn, "PUT", QStringLiteral("/journal"),
                 [](const RecordedRequest &request, DemoConnection &connection) {
                     const QJsonObject body = request.body.toObject();
                     const QString tradeId = body.value(QStringLiteral("tradeId")).toString();
                     const QJsonValue note = body.value(QStringLiteral("note"));
                     const QJsonValue tags = body.value(QStringLiteral("tags"));
                     // All three fields are required, even to clear an entry: an empty note and an
                     // empty list are valid, missing ones are not. The trade id is only tested for
                     // being present, not looked up among the trades.
                     if (tradeId.isEmpty() || !note.isString() || !tags.isArray())
                         return badRequest(QStringLiteral("tradeId, note and tags are required."));
                     DemoJournalEntry entry{note.toString(), {}};
                     // Counts UTF-16 units, as QString does: 2000 are accepted, 2001 are not.
                     if (entry.note.size() > 2000)
                         return badRequest(QStringLiteral("The note is too long."));
                     for (const QJsonValue &tag : tags.toArray()) {
                         if (!tag.isString())
                             return badRequest(QStringLiteral("Tags must be texts."));
                         entry.tags.append(tag.toString());
                     }
                     // A note of spaces alone counts as blank, but one tag is enough to keep the
                     // entry. Removing a trade that has no entry does nothing. The note is stored
                     // as sent, since the trimming serves only this test.
                     if (entry.note.trimmed().isEmpty() && entry.tags.isEmpty())
                         connection.journal.remove(tradeId);
                     else
                         connection.journal.insert(tradeId, entry);
                     // Echoes what was sent, in the same form whether the entry was stored or
                     // removed.
                     return Reply::json(journalJson(tradeId, entry));
                 });
}
} // namespace

void installExchangeRoutes(StandIn &standIn)
{
    standIn.data().exchange.seed(standIn.data().user);
    installConnections(standIn);
    installAccount(standIn);
    installDeposits(standIn);
    installNetworth(standIn);
    installTrading(standIn);
    installJournal(standIn);
    installRanking(standIn);
    installAlertPrefs(standIn);
}

} // namespace talvix::standin
