/*
 * Finds out whether a withdrawal whose reply was lost went through after all. reconcile() packs a
 * search of the account's transfers, the texts for the user and a JSON copy of the withdrawal into
 * one record. After a restart, the handler registered here turns that copy back into a withdrawal
 * with fromJson() and calls reconcile() again.
 */
#include "exchange-withdrawal.h"

#include "core/number-text.h"
#include "services/exchange/exchange.service.h"
#include "state/submit.h"

namespace talvix {

namespace {
// Ties a kept withdrawal to its restore handler. It must stay above kRestores, which reads it
// during static initialisation.
const QString kKind = QStringLiteral("exchange-withdrawal");

// Transfers carry no id: one is told from another by what it moved and when the exchange stamped it.
QString keyOf(const TransferEntry &transfer)
{
    // Status and hash are left out, so a transfer keeps its key when they change. 17 digits tell
    // any two different doubles apart.
    return QStringList{transfer.type,
                       transfer.asset,
                       transfer.network,
                       transfer.address,
                       QString::number(transfer.amount, 'g', 17),
                       transfer.time ? transfer.time->toString(Qt::ISODateWithMs) : QString()}
        .join(QLatin1Char('|'));
}

// Withdrawals kept on disk from an earlier session are looked for again at the next sign-in.
[[maybe_unused]] const bool kRestores = Submit::restores<Accepted>(
    kKind, [](const QJsonObject &sent) { return ExchangeWithdrawal::fromJson(sent).reconcile(); });
} // namespace

Reconcile<Accepted> ExchangeWithdrawal::reconcile() const
{
    // The search can run after this object is gone, as with the temporary in the restore handler,
    // so the lambdas hold copies.
    const ExchangeWithdrawal sent = *this;
    const auto look = [sent]() {
        const auto match = [sent](const TransferEntry &transfer) -> std::optional<Accepted> {
            // Asset case is ignored; network and address must match exactly. Comparing 8 places
            // lets 0.30000000000000004 match 0.3.
            if (transfer.isDeposit() || transfer.asset.compare(sent.asset, Qt::CaseInsensitive) != 0 ||
                transfer.network != sent.network || transfer.address != sent.address ||
                !sameAtPlaces(transfer.amount, sent.amount, 8))
                return std::nullopt;
            return Accepted();
        };
        return lookIn<Accepted>(ExchangeService().transfers(sent.connectionId), keyOf, match);
    };
    Reconcile<Accepted> reconcile;
    reconcile.what = QStringLiteral("withdrawal");
    reconcile.named = QStringLiteral("withdrawal of %1 %2").arg(amountText, asset);
    reconcile.look = look;
    reconcile.lookAt = QStringLiteral("Check the account's transfers.");
    reconcile.risk = QStringLiteral("If the first withdrawal went through, this sends %1 %2 a second time.")
                         .arg(amountText, asset);
    reconcile.kind = kKind;
    reconcile.sent = toJson();
    return reconcile;
}

QJsonObject ExchangeWithdrawal::toJson() const
{
    // fromJson() reads these same names, also from copies of earlier sessions, so both must change
    // together.
    return {{QStringLiteral("connectionId"), connectionId},
            {QStringLiteral("asset"), asset},
            {QStringLiteral("network"), network},
            {QStringLiteral("address"), address},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("amountText"), amountText}};
}

ExchangeWithdrawal ExchangeWithdrawal::fromJson(const QJsonObject &json)
{
    const double amount = json.value(QLatin1String("amount")).toDouble();
    // A copy without amountText gets its text from the number.
    return {json.value(QLatin1String("connectionId")).toString(),
            json.value(QLatin1String("asset")).toString(),
            json.value(QLatin1String("network")).toString(),
            json.value(QLatin1String("address")).toString(),
            amount,
            json.value(QLatin1String("amountText")).toString(plainNumberText(amount))};
}

} // namespace talvix
