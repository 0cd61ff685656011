// The wallet service: stored wallets, their balances, transfers and value history, and sends from deposit
// wallets. Demo data is described with WalletData (wallet-data.h).

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "routes.h"
#include "service-clock.h"
#include "stand-in.h"

#include <algorithm>

namespace talvix::standin {

namespace {
// Common prefix of the wallet routes; a ":id" segment added to it reaches the handlers through
// request.param("id"). No GET is registered for the bare "/:id", so fixed names such as
// "/balances" and "/summary" do not compete with a wallet id.
const QString kWallets = QStringLiteral("/api/3005/web3/wallets");

Reply notFound()
{
    return Reply::message(404, QStringLiteral("Wallet not found"));
}

// Tests the form of an address for its network. A network that is not EVM is matched against the
// TRON form, so the route that adds a wallet rejects unsupported networks before it gets here.
bool validAddress(const QString &network, const QString &address)
{
    // Anchoring makes the whole string match: "0x" and exactly 40 hex digits, with nothing before
    // or after. Both patterns are static, so they are built once and shared by later calls.
    static const QRegularExpression evm(
        QRegularExpression::anchoredPattern(QStringLiteral("0x[a-fA-F0-9]{40}")));
    static const QRegularExpression tron(
        QRegularExpression::anchoredPattern(QStringLiteral("T[1-9A-HJ-NP-Za-km-z]{33}")));
    return (WalletData::isEvm(network) ? evm : tron).match(address).hasMatch();
}

// The comparison is case-sensitive, so callers bring the name to upper case first.
bool supported(const QString &network)
{
    for (const QJsonValue &info : WalletData::networks()) {
        if (info[QStringLiteral("network")].toString() == network)
            return true;
    }
    return false;
}

// A missing, null or non-string label gives no value, while an empty string counts as a label.
// Callers can therefore tell "not given" from "given but empty".
std::optional<QString> labelOf(const QJsonObject &body)
{
    const QJsonValue label = body.value(QStringLiteral("label"));
    if (!label.isString())
        return std::nullopt;
    return label.toString();
}

// The form in which a wallet is listed, created and renamed. An unset label becomes JSON null,
// unlike in the "/balances" reply, where it becomes an empty string. The sync time is the service
// clock at the moment of the reply and is not stored in the wallet.
QJsonObject walletJson(const DemoWallet &wallet)
{
    return {{QStringLiteral("_id"), wallet.id},
            {QStringLiteral("network"), wallet.network},
            {QStringLiteral("address"), wallet.address},
            {QStringLiteral("label"), wallet.label ? QJsonValue(*wallet.label) : QJsonValue()},
            {QStringLiteral("origin"), wallet.origin},
            {QStringLiteral("lastSyncedAt"), ServiceClock::now().toString(Qt::ISODateWithMs)}};
}

// Every token held by the account's wallets, summed, highest value first.
struct Held
{
    QString symbol;
    // Sum over the wallets, in units of the token.
    double amount = 0;
    double valueUsd = 0;
    // Networks of the wallets that list the token, each once, in the order they were first met.
    QStringList networks;
};

QList<Held> heldOf(const WalletData &data, const QList<DemoWallet> &wallets)
{
    // Merges by symbol alone, so the same token on two networks is one entry: 2 in one wallet and
    // 3 in another give an amount of 5 and both networks.
    QMap<QString, Held> bySymbol;
    for (const DemoWallet &wallet : wallets) {
        for (const DemoWalletHolding &holding : wallet.holdings) {
            // The first access to a symbol creates an entry with zero sums, which is why the
            // symbol is filled in here and the sums can simply be added to.
            Held &held = bySymbol[holding.symbol];
            held.symbol = holding.symbol;
            held.amount += holding.amount;
            held.valueUsd += data.valueOf(holding);
            if (!held.networks.contains(wallet.network))
                held.networks << wallet.network;
        }
    }
    QList<Held> held = bySymbol.values();
    // A token sent away completely stays in its wallet with an amount of 0, because debit() lowers
    // the holding and does not remove it. Filtering after the summing drops such a token, yet
    // keeps it if another wallet still has some.
    held.removeIf([](const Held &entry) { return entry.amount <= 0; });
    // The allocation route relies on this order to keep the largest tokens as segments. Tokens of
    // equal value may come in either order.
    std::sort(held.begin(), held.end(), [](const Held &a, const Held &b) { return a.valueUsd > b.valueUsd; });
    return held;
}

double totalOf(const WalletData &data, const QList<DemoWallet> &wallets)
{
    double total = 0;
    for (const DemoWallet &wallet : wallets)
        total += data.valueOf(wallet);
    return total;
}

// The routes here leave the wallets as they are. They take the account's list with value(), which
// gives an empty list for an unknown account without adding an entry to the hash.
void installReads(StandIn &standIn)
{
    // The handlers keep this reference after the function has returned. They work on the live
    // data, so changes made by the other routes show in the next reply, and the StandIn has to
    // outlive them.
    WalletData &data = standIn.data().wallets;
    standIn.authed("GET", kWallets, [&data](const RecordedRequest &, DemoAccount &account) {
        QJsonArray list;
        for (const DemoWallet &wallet : data.wallets.value(account.id))
            list.append(walletJson(wallet));
        return Reply::json(list);
    });
    standIn.authed("GET", kWallets + QStringLiteral("/balances"),
                   [&data](const RecordedRequest &, DemoAccount &account) {
                       const QList<DemoWallet> wallets = data.wallets.value(account.id);
                       QJsonArray list;
                       for (const DemoWallet &wallet : wallets) {
                           QJsonArray balances;
                           for (const DemoWalletHolding &holding : wallet.holdings)
                               balances.append(data.balanceJson(holding));
                           list.append(
                               QJsonObject{{QStringLiteral("walletId"), wallet.id},
                                           {QStringLiteral("label"), wallet.label.value_or(QString())},
                                           {QStringLiteral("network"), wallet.network},
                                           {QStringLiteral("address"), wallet.address},
                                           {QStringLiteral("totalUsd"), data.valueOf(wallet)},
                                           {QStringLiteral("balances"), balances}});
                       }
                       return Reply::json(QJsonObject{{QStringLiteral("totalUsd"), totalOf(data, wallets)},
                                                      {QStringLiteral("wallets"), list}});
                   });
    standIn.authed(
        "GET", kWallets + QStringLiteral("/summary"), [&data](const RecordedRequest &, DemoAccount &account) {
            const QList<DemoWallet> wallets = data.wallets.value(account.id);
            const QList<Held> held = heldOf(data, wallets);
            const double total = totalOf(data, wallets);
            const QJsonArray day = data.history(wallets, QStringLiteral("24h"));
            // The day's change is measured from the first point of the 24h history. With no points
            // the current total stands in, which makes the change 0. With a first point of 100 and
            // a total of 110, the change is 10 USD and 10 percent.
            const double first = day.isEmpty() ? total : day.first()[QStringLiteral("usd")].toDouble();
            double stable = 0;
            QSet<QString> networks;
            for (const Held &entry : held) {
                // Stablecoins are recognized by symbol. Their share is taken from the same total
                // as the rest: 25 of 100 USD gives 25 percent.
                if (entry.symbol == QLatin1String("USDT") || entry.symbol == QLatin1String("USDC"))
                    stable += entry.valueUsd;
            }
            // Counted from the wallets and not from the holdings, so a network whose wallets are
            // empty still counts, while the asset count above leaves out tokens with no amount.
            for (const DemoWallet &wallet : wallets)
                networks.insert(wallet.network);
            // Both percentages are guarded against a zero divisor, so an account without wallets
            // or value gets 0 instead of a NaN, which JSON cannot carry.
            return Reply::json(QJsonObject{
                {QStringLiteral("totalUsd"), total},
                {QStringLiteral("change24hUsd"), total - first},
                {QStringLiteral("change24hPercent"), first > 0 ? (total - first) / first * 100 : 0},
                {QStringLiteral("assetCount"), held.size()},
                {QStringLiteral("walletCount"), wallets.size()},
                {QStringLiteral("networkCount"), networks.size()},
                {QStringLiteral("stableUsd"), stable},
                {QStringLiteral("stablePercent"), total > 0 ? stable / total * 100 : 0}});
        });
    standIn.authed(
        "GET", kWallets + QStringLiteral("/assets"), [&data](const RecordedRequest &, DemoAccount &account) {
            const QList<DemoWallet> wallets = data.wallets.value(account.id);
            const double total = totalOf(data, wallets);
            QJsonArray assets;
            for (const Held &entry : heldOf(data, wallets)) {
                // A symbol missing from the token table yields a default token, with an empty name
                // and a price of 0, so the row is still sent.
                const DemoToken token = data.tokens.value(entry.symbol);
                assets.append(
                    QJsonObject{{QStringLiteral("symbol"), entry.symbol},
                                {QStringLiteral("name"), token.name},
                                {QStringLiteral("amount"), entry.amount},
                                {QStringLiteral("priceUsd"), token.priceUsd},
                                {QStringLiteral("change24hPercent"), token.change24hPercent},
                                {QStringLiteral("valueUsd"), entry.valueUsd},
                                {QStringLiteral("percent"), total > 0 ? entry.valueUsd / total * 100 : 0},
                                {QStringLiteral("networks"), QJsonArray::fromStringList(entry.networks)},
                                {QStringLiteral("icon"), QString()},
                                {QStringLiteral("color"), token.color}});
            }
            return Reply::json(
                QJsonObject{{QStringLiteral("totalUsd"), total}, {QStringLiteral("assets"), assets}});
        });
    standIn.authed("GET", kWallets + QStringLiteral("/history"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const QString type = request.query.queryItemValue(QStringLiteral("type"));
                       QList<DemoWallet> wallets = data.wallets.value(account.id);
                       // The presence of the parameter decides, not its value. An id that matches
                       // no wallet leaves an empty list and is answered with the history of no
                       // wallets, not with a 404.
                       if (request.query.hasQueryItem(QStringLiteral("walletId"))) {
                           const QString id = request.query.queryItemValue(QStringLiteral("walletId"));
                           wallets.removeIf([&id](const DemoWallet &wallet) { return wallet.id != id; });
                       }
                       return Reply::json(
                           QJsonObject{{QStringLiteral("type"), type},
                                       {QStringLiteral("syncing"), false},
                                       {QStringLiteral("points"), data.history(wallets, type)}});
                   });
    standIn.authed("GET", kWallets + QStringLiteral("/allocation"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const QList<DemoWallet> wallets = data.wallets.value(account.id);
                       // A missing or unreadable limit parses as 0 and is raised to 1; values
                       // above 50 are cut to 50.
                       const int limit =
                           std::clamp(request.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 50);
                       const double total = totalOf(data, wallets);
                       QJsonArray segments;
                       double dust = 0;
                       int dustCount = 0;
                       for (const Held &entry : heldOf(data, wallets)) {
                           // Tokens worth less than 1 USD, and those left when the segments are
                           // full, are gathered into one remainder. With a limit of 2 and values
                           // of 500, 300, 40 and 0.5, the segments are 500 and 300, and the dust
                           // is 40.5 USD from 2 tokens. As the entries come highest first, a token
                           // that goes to dust is not worth more than a shown one.
                           if (entry.valueUsd < 1 || segments.size() >= limit) {
                               dust += entry.valueUsd;
                               ++dustCount;
                               continue;
                           }
                           const DemoToken token = data.tokens.value(entry.symbol);
                           segments.append(QJsonObject{
                               {QStringLiteral("symbol"), entry.symbol},
                               {QStringLiteral("name"), token.name},
                               {QStringLiteral("amount"), entry.amount},
                               {QStringLiteral("valueUsd"), entry.valueUsd},
                               {QStringLiteral("percent"), total > 0 ? entry.valueUsd / total * 100 : 0},
                               {QStringLiteral("icon"), QString()},
                               {QStringLiteral("color"), token.color}});
                       }
                       return Reply::json(QJsonObject{{QStringLiteral("totalUsd"), total},
                                                      {QStringLiteral("walletCount"), wallets.size()},
                                                      {QStringLiteral("segments"), segments},
                                                      {QStringLiteral("dustUsd"), dust},
                                                      {QStringLiteral("dustCount"), dustCount}});
                   });
    standIn.authed(
        "GET", kWallets + QStringLiteral("/meta/networks"),
        [](const RecordedRequest &, DemoAccount &) { return Reply::json(WalletData::networks()); });
    standIn.authed(
        "GET", kWallets + QStringLiteral("/meta/assets"),
        [](const RecordedRequest &, DemoAccount &) { return Reply::json(WalletData::sendAssets()); });
    standIn.authed("GET", kWallets + QStringLiteral("/:id/transactions"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const DemoWallet *wallet =
                           data.wallet(account.id, request.param(QStringLiteral("id")));
                       if (!wallet)
                           return notFound();
                       // As in the allocation route, a missing limit becomes 1, here with a
                       // ceiling of 100. It cannot be 0, which the page division below depends on.
                       const int limit =
                           std::clamp(request.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 100);
                       // Pages count from 1. Zero, a negative number or unreadable text gives the
                       // first page.
                       const int page = qMax(1, request.query.queryItemValue(QStringLiteral("page")).toInt());
                       QJsonArray rows;
                       // Page 3 with a limit of 20 starts at index 40. The cast comes before the
                       // multiplication, so a huge page number does not overflow an int. A page
                       // past the end gives no rows, with the true total still reported.
                       for (qsizetype i = qsizetype(page - 1) * limit;
                            i < wallet->transfers.size() && rows.size() < limit; ++i)
                           rows.append(WalletData::transferJson(wallet->transfers.at(i)));
                       const qsizetype total = wallet->transfers.size();
                       // The page count rounds up: 45 transfers at 20 a page give (45 + 19) / 20 =
                       // 3. An empty wallet still reports one page.
                       return Reply::json(QJsonObject{
                           {QStringLiteral("data"), rows},
                           {QStringLiteral("total"), total},
                           {QStringLiteral("page"), page},
                           {QStringLiteral("pages"), qMax<qsizetype>(1, (total + limit - 1) / limit)}});
                   });
    standIn.authed("GET", kWallets + QStringLiteral("/:id/balances"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const DemoWallet *wallet =
                           data.wallet(account.id, request.param(QStringLiteral("id")));
                       if (!wallet)
                           return notFound();
                       QJsonArray balances;
                       for (const DemoWalletHolding &holding : wallet->holdings)
                           balances.append(data.balanceJson(holding));
                       return Reply::json(QJsonObject{{QStringLiteral("walletId"), wallet->id},
                                                      {QStringLiteral("balances"), balances}});
                   });
}

void installChanges(StandIn &standIn)
{
    WalletData &data = standIn.data().wallets;
    standIn.authed("POST", kWallets, [&data](const RecordedRequest &request, DemoAccount &account) {
        const QJsonObject body = request.body.toObject();
        // Upper case lets clients send the network in any case and is also the form that gets
        // stored, so later comparisons can be exact.
        const QString network = body.value(QStringLiteral("network")).toString().toUpper();
        const QString address = body.value(QStringLiteral("address")).toString().trimmed();
        if (!supported(network))
            return Reply::message(400, QStringLiteral("Unsupported network"));
        if (!validAddress(network, address))
            return Reply::message(400, QStringLiteral("Invalid %1 address").arg(network));
        // Hex addresses may differ in letter case and still mean the same wallet, so case is
        // ignored. The network has to match as well, because one EVM address can be watched on
        // several networks. This runs before add(), so a refused request leaves nothing behind.
        for (const DemoWallet &wallet : data.wallets.value(account.id)) {
            if (wallet.network == network && wallet.address.compare(address, Qt::CaseInsensitive) == 0)
                return Reply::message(409, QStringLiteral("This wallet is already added."));
        }
        DemoWallet &wallet = data.add(account.id, network, address, labelOf(body), false);
        const QString native = WalletData::nativeOf(network);
        // A watched wallet starts with 1.5 of the network's native coin, so balances and totals
        // have something to show, and the first sync has a token to pay in.
        wallet.holdings = {{native, 1.5}};
        return Reply::json(walletJson(wallet), 201);
    });
    standIn.authed("POST", kWallets + QStringLiteral("/generate"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const QJsonObject body = request.body.toObject();
                       const QString network = body.value(QStringLiteral("network")).toString().toUpper();
                       if (!supported(network))
                           return Reply::message(400, QStringLiteral("Unsupported network"));
                       // The address is passed empty because add() makes one for a generated
                       // wallet. Unlike the route above, no holding is set here.
                       const DemoWallet &wallet =
                           data.add(account.id, network, QString(), labelOf(body), true);
                       return Reply::json(walletJson(wallet), 201);
                   });
    standIn.authed("PATCH", kWallets + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       DemoWallet *wallet = data.wallet(account.id, request.param(QStringLiteral("id")));
                       if (!wallet)
                           return notFound();
                       // A body without a string label clears the label to an empty string, so the
                       // reply then carries "" and not null.
                       wallet->label = labelOf(request.body.toObject()).value_or(QString());
                       return Reply::json(walletJson(*wallet));
                   });
    standIn.authed("DELETE", kWallets + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const QString id = request.param(QStringLiteral("id"));
                       // Uses operator[] and not value(), since the removal has to act on the
                       // stored list and not on a copy. The number removed tells whether the id
                       // existed in this account's list.
                       if (data.wallets[account.id].removeIf(
                               [&id](const DemoWallet &wallet) { return wallet.id == id; }) == 0)
                           return notFound();
                       return Reply::message(200, QStringLiteral("Wallet deleted"));
                   });
    standIn.authed("POST", kWallets + QStringLiteral("/:id/sync"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       DemoWallet *wallet = data.wallet(account.id, request.param(QStringLiteral("id")));
                       if (!wallet)
                           return notFound();
                       // Each sync finds the sends not fetched yet, and one new transfer of the wallet's
                       // first token.
                       int inserted = int(wallet->unsynced.size());
                       // The waiting sends are stored oldest first, so putting them in front one
                       // by one leaves the newest on top: A then B becomes B, A. They get the time
                       // of this sync as block time and keep their empty block number. Balances
                       // stay as they are, since debit() already took the amounts when the sends
                       // were made.
                       for (DemoWalletTransfer &sent : wallet->unsynced) {
                           sent.blockTimestamp = ServiceClock::secsSinceEpoch();
                           wallet->transfers.prepend(sent);
                       }
                       wallet->unsynced.clear();
                       // A wallet without holdings has no token to receive, so it gets no new
                       // transfer, but the sync still counts.
                       if (!wallet->holdings.isEmpty()) {
                           const QString other = WalletData::randomAddress(wallet->network);
                           // The block number grows with the sync count, starting at 19860000 and
                           // then 19860001, so later transfers carry higher blocks. The amount in
                           // the text has to match what is added to the holding below.
                           wallet->transfers.prepend(
                               {WalletData::randomHash(), other, wallet->address, QStringLiteral("0.050000"),
                                QStringLiteral("in"), wallet->holdings.first().symbol,
                                19860000 + wallet->syncs, ServiceClock::secsSinceEpoch()});
                           wallet->holdings.first().amount += 0.05;
                           ++inserted;
                       }
                       ++wallet->syncs;
                       return Reply::json(QJsonObject{{QStringLiteral("fetched"), inserted + 2},
                                                      {QStringLiteral("inserted"), inserted}},
                                          201);
                   });
}

// Tells deposit wallets from watched ones. Both send routes ask this before they read the body, so
// a watched wallet gets the 403 even when the rest of the request is invalid.
bool sendsFunds(const DemoWallet &wallet)
{
    return wallet.origin == QLatin1String("GENERATED");
}

Reply onlyDepositWallets()
{
    return Reply::message(403, QStringLiteral("Only deposit wallets can send funds."));
}

// Takes `amount` of `symbol` out of a wallet; the error reply when it cannot.
std::optional<Reply> debit(DemoWallet &wallet, const QString &symbol, double amount)
{
    // Written as a negation so that NaN is refused too. A missing amount, or one sent as a string,
    // reads as 0 and ends here as well.
    if (!(amount > 0))
        return Reply::message(400, QStringLiteral("Amount must be greater than zero."));
    for (DemoWalletHolding &holding : wallet.holdings) {
        if (holding.symbol != symbol)
            continue;
        // Too small a balance leaves the loop and shares the reply below with a token the wallet
        // does not hold. Sending exactly the balance is allowed and leaves the holding at 0.
        if (holding.amount < amount)
            break;
        holding.amount -= amount;
        // An empty result means success; the caller returns the reply if there is one. On refusal
        // no holding has been changed.
        return std::nullopt;
    }
    return Reply::message(400, QStringLiteral("Insufficient %1 balance.").arg(symbol));
}

// Counterpart of debit() for the receiving wallet. A token it does not hold yet is appended as a
// new holding, so this cannot fail and may follow a successful debit without any undo.
void credit(DemoWallet &wallet, const QString &symbol, double amount)
{
    for (DemoWalletHolding &holding : wallet.holdings) {
        if (holding.symbol == symbol) {
            holding.amount += amount;
            return;
        }
    }
    wallet.holdings.append({symbol, amount});
}

// An outgoing transfer, just sent.
DemoWalletTransfer sent(const DemoWallet &from, const QString &to, const QString &symbol, double amount)
{
    // The amount becomes text with six decimals, so 0.5 is stored as "0.500000". There is no block
    // number, but the time is set; list() clears it in its own copy for a pending send.
    return {WalletData::randomHash(), from.address, to,           QString::number(amount, 'f', 6),
            QStringLiteral("out"),    symbol,       std::nullopt, ServiceClock::secsSinceEpoch()};
}

// A send out of `wallet`, listed as the chain shows it to the service.
void list(const WalletData &data, DemoWallet &wallet, DemoWalletTransfer transfer)
{
    switch (data.sendListing) {
    case SendListing::atOnce:
        wallet.transfers.prepend(transfer);
        return;
    case SendListing::pending:
        // Without a time or a block number the transfer counts as pending, though it already
        // stands first in the list.
        transfer.blockTimestamp.reset();
        wallet.transfers.prepend(transfer);
        return;
    case SendListing::afterSync:
        // Appended, not prepended: the sync route moves these over oldest first, which ends with
        // the newest on top.
        wallet.unsynced.append(transfer);
        return;
    }
}

void installSends(StandIn &standIn)
{
    WalletData &data = standIn.data().wallets;
    standIn.authed(
        "POST", kWallets + QStringLiteral("/:id/withdraw"),
        [&data](const RecordedRequest &request, DemoAccount &account) {
            DemoWallet *wallet = data.wallet(account.id, request.param(QStringLiteral("id")));
            if (!wallet)
                return notFound();
            if (!sendsFunds(*wallet))
                return onlyDepositWallets();
            const QJsonObject body = request.body.toObject();
            const QString to = body.value(QStringLiteral("toAddress")).toString();
            // A request without an asset sends the network's native coin.
            const QString symbol =
                body.value(QStringLiteral("asset")).toString(WalletData::nativeOf(wallet->network));
            const double amount = body.value(QStringLiteral("amount")).toDouble();
            if (!validAddress(wallet->network, to))
                return Reply::message(
                    400, QStringLiteral("Invalid destination address for %1.").arg(wallet->network));
            // The last check, because it is also the step that takes the money: whatever is
            // refused up to here leaves the wallet unchanged. No other wallet is credited, even if
            // the address belongs to one.
            if (const std::optional<Reply> refused = debit(*wallet, symbol, amount))
                return *refused;
            const DemoWalletTransfer transfer = sent(*wallet, to, symbol, amount);
            list(data, *wallet, transfer);
            return Reply::json(QJsonObject{{QStringLiteral("txHash"), transfer.txHash},
                                           {QStringLiteral("status"), QStringLiteral("submitted")}},
                               201);
        });
    standIn.authed(
        "POST", kWallets + QStringLiteral("/:id/transfer"),
        [&data](const RecordedRequest &request, DemoAccount &account) {
            DemoWallet *wallet = data.wallet(account.id, request.param(QStringLiteral("id")));
            if (!wallet)
                return notFound();
            if (!sendsFunds(*wallet))
                return onlyDepositWallets();
            const QJsonObject body = request.body.toObject();
            DemoWallet *target = data.wallet(account.id, body.value(QStringLiteral("toWalletId")).toString());
            // The target is looked up among the same account's wallets. Sending to the source
            // itself or across networks is refused before any balance moves.
            if (!target || target == wallet || target->network != wallet->network)
                return Reply::message(400, QStringLiteral("Choose another wallet on the same network."));
            const QString symbol =
                body.value(QStringLiteral("asset")).toString(WalletData::nativeOf(wallet->network));
            const double amount = body.value(QStringLiteral("amount")).toDouble();
            if (const std::optional<Reply> refused = debit(*wallet, symbol, amount))
                return *refused;
            // Follows the successful debit, so a refused transfer never adds funds to the target.
            credit(*target, symbol, amount);
            DemoWalletTransfer transfer = sent(*wallet, target->address, symbol, amount);
            list(data, *wallet, transfer);
            // Changed after list() has stored its "out" copy. Both wallets then show the same
            // hash, one as outgoing and one as incoming.
            transfer.direction = QStringLiteral("in");
            // The receiving side is listed at once with its time in every listing mode; the mode
            // delays just the sender's entry.
            target->transfers.prepend(transfer);
            return Reply::json(QJsonObject{{QStringLiteral("txHash"), transfer.txHash},
                                           {QStringLiteral("status"), QStringLiteral("submitted")}},
                               201);
        });
}
} // namespace

void installWalletRoutes(StandIn &standIn)
{
    // Fills the demo wallets before the handlers that read them are registered.
    standIn.data().wallets.seed();
    installReads(standIn);
    installChanges(standIn);
    installSends(standIn);
}

} // namespace talvix::standin
