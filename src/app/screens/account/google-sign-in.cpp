#include "google-sign-in.h"

#include <QDebug>

#include "core/errors.h"
#include "services/account/auth.service.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
const QString kFailedText = QStringLiteral("Google sign-in failed. Please try again.");
const QString kTimedOutText = QStringLiteral("Google sign-in timed out. Please try again.");
} // namespace

QCoro::Task<std::optional<QString>> signInWithGoogle()
{
    try {
        AuthService auth;
        const bool signedIn = co_await auth.loginWithGoogle();
        if (signedIn)
            co_return std::nullopt;
        co_return kFailedText;
    } catch (const TimeoutError &) {
        co_return kTimedOutText;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Google login error:" << e.what();
    }
    co_return kConnectionErrorText;
}

} // namespace talvix
