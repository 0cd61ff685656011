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
    std::optional<QString> password = co_await OwnerPasswordPrompt::ask(reason, user);
    if (!password)
        co_return false;
    QByteArray secret = password->toUtf8();
    password->fill(QLatin1Char('\0'));
    // Moved, not copied: the check scrubs the one copy of the bytes, and nothing is left here.
    QCoro::Task<bool> checking = OwnerPasswordCheck::check(user, std::move(secret));
    const bool ok = co_await std::move(checking);
    co_return ok;
}

} // namespace talvix
