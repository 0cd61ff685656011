/*
 * Works out whether a wallet send with an unknown outcome reached the chain. reconcile() bundles a
 * search of the wallet's transactions, a sync to run as refresh, the wording for the user and the
 * send itself as JSON. The restorers registered at program start turn that JSON back into a
 * WalletSend and call reconcile() again, so the kind names and JSON keys must match on both sides.
 */
#include "wallet-send.h"

#include "core/number-text.h"
#include "services/wallets/wallet.service.h"
#include "state/submit.h"

namespace talvix {

namespace {
// Must stand above the registrations below: objects of one file are initialised from top to
// bottom, and theirs already reads this text.
const QString kTransfer = QStringLiteral("transfer");

QString kindOf(const QString &what)
{
    return QStringLiteral("wallet-") + what;
}

// What the service answers a send with: its hash and where it went.
std::optional<QJsonObject> replyOf(const WalletTransaction &tx)
{
    return QJsonObject{{QStringLiteral("txHash"), tx.txHash}, {QStringLiteral("to"), tx.to}};
}

// Has the service fetch the wallet's new transfers from the chain; what a look then finds tells the rest.
QCoro::Task<> syncWallet(QString walletId)
{
    // The id is a parameter by value because a coroutine can outlive the caller's string once it
    // suspends.
    QCoro::Task<ApiResult<QJsonObject>> syncing = WalletService().sync(walletId);
    co_await std::move(syncing);
}

// Sends kept on disk from an earlier session are looked for again at the next sign-in.
[[maybe_unused]] const bool kRestoresTransfers = Submit::restores<QJsonObject>(
    kindOf(kTransfer), [](const QJsonObject &sent) { return WalletSend::fromJson(sent).reconcile(); });
[[maybe_unused]] const bool kRestoresWithdrawals =
    Submit::restores<QJsonObject>(kindOf(QStringLiteral("withdrawal")), [](const QJsonObject &sent) {
        return WalletSend::fromJson(sent).reconcile();
    });
} // namespace

Reconcile<QJsonObject> WalletSend::reconcile() const
{
    // The lambdas work on a copy because they can run after this object is gone; the restorers
    // call reconcile() on a temporary.
    const WalletSend sent = *this;
    const auto look = [sent]() {
        const auto key = [](const WalletTransaction &tx) { return tx.txHash.toLower(); };
        const auto match = [sent](const WalletTransaction &tx) -> std::optional<QJsonObject> {
            // The same choice of field as in amountValue(), so that the number and its count of
            // decimal places come from one text.
            const QString decimal = tx.valueDecimal.isEmpty() ? tx.value : tx.valueDecimal;
            if (tx.isIncoming() || tx.to.compare(sent.to, Qt::CaseInsensitive) != 0 ||
                tx.tokenSymbol.compare(sent.symbol, Qt::CaseInsensitive) != 0 ||
                !sameAtPlaces(tx.amountValue(), sent.amount, placesOf(decimal)))
                return std::nullopt;
            return replyOf(tx);
        };
        const auto list = [](const WalletTransactionPage &page) { return page.data; };
        return lookInPage<QJsonObject>(WalletService().transactions(sent.walletId, 1), Extent::part, list,
                                       key, match);
    };
    Reconcile<QJsonObject> reconcile;
    reconcile.what = what;
    reconcile.named = QStringLiteral("%1 of %2 %3").arg(what, amountText, symbol);
    reconcile.look = look;
    // The look reads the first page alone, and a transfer may not have been synced yet, so finding
    // no match does not show that the send failed.
    reconcile.absence = Absence::provesNothing;
    reconcile.lookAt = QStringLiteral("Check the wallet's transactions after a sync.");
    reconcile.risk = QStringLiteral("If the first %1 went through, this sends %2 %3 a second time.")
                         .arg(what, amountText, symbol);
    reconcile.refresh = [walletId = walletId] { return syncWallet(walletId); };
    reconcile.kind = kindOf(what);
    reconcile.sent = toJson();
    return reconcile;
}

QJsonObject WalletSend::toJson() const
{
    // The amount is stored twice: the number is for matching transfers, the text for the messages.
    return {{QStringLiteral("what"), what},     {QStringLiteral("walletId"), walletId},
            {QStringLiteral("to"), to},         {QStringLiteral("amount"), amount},
            {QStringLiteral("symbol"), symbol}, {QStringLiteral("amountText"), amountText}};
}

WalletSend WalletSend::fromJson(const QJsonObject &json)
{
    // Read first because it serves twice, as the amount and as the source of a missing amountText.
    // It is 0 when absent or not a number.
    const double amount = json.value(QLatin1String("amount")).toDouble();
    // A send kept by an earlier version has no text of its amount.
    return {json.value(QLatin1String("what")).toString(),
            json.value(QLatin1String("walletId")).toString(),
            json.value(QLatin1String("to")).toString(),
            amount,
            json.value(QLatin1String("symbol")).toString(),
            json.value(QLatin1String("amountText")).toString(plainNumberText(amount))};
}

} // namespace talvix
