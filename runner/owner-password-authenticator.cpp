/*
 * The three capability answers rest on one fact, whether the process's user id resolves to an
 * account name. authenticate() passes that name and a checking callback to the prompt, whose
 * answer becomes its own.
 */
#include "owner-password-authenticator.h"

#include "owner-password-check.h"
#include "screens/shell/owner-password-prompt.h"

namespace talvix {

QCoro::Task<bool> OwnerPasswordAuthenticator::isDeviceSupported()
{
    co_return !OwnerPasswordCheck::currentUserName().isEmpty();
}

QCoro::Task<bool> OwnerPasswordAuthenticator::canCheckBiometrics()
{
    co_return !OwnerPasswordCheck::currentUserName().isEmpty();
}

QCoro::Task<QStringList> OwnerPasswordAuthenticator::availableBiometrics()
{
    QStringList kinds;
    if (!OwnerPasswordCheck::currentUserName().isEmpty())
        kinds << QStringLiteral("password");
    co_return kinds;
}

QCoro::Task<bool> OwnerPasswordAuthenticator::authenticate(QString reason)
{
    const QString user = OwnerPasswordCheck::currentUserName();
    // The prompt checks each password itself, so that a wrong one can be typed again.
    const OwnerPasswordPrompt::Check check = [user](QByteArray password) {
        // Moved on, not copied: a second array left here would keep scrub() from zeroing the
        // bytes.
        return OwnerPasswordCheck::check(user, std::move(password));
    };
    return OwnerPasswordPrompt::ask(std::move(reason), user, check);
}

} // namespace talvix
