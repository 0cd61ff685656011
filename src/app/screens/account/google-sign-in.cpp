#include "google-sign-in.h"

#include <QDebug>
#include <QPointer>

#include "core/errors.h"
#include "services/account/auth.service.h"
#include "services/shared-texts.h"
#include "widgets/social-button.h"

namespace talvix {

namespace {
const QString kFailedText = QStringLiteral("Google sign-in failed. Please try again.");
const QString kTimedOutText = QStringLiteral("Google sign-in timed out. Please try again.");
} // namespace

QCoro::Task<std::optional<QString>> signInWithGoogle(SocialButton *button)
{
    QPointer waiting(button);
    button->setBusy(true);
    std::optional<QString> error = kConnectionErrorText;
    try {
        AuthService auth;
        const bool signedIn = co_await auth.loginWithGoogle();
        error = signedIn ? std::nullopt : std::optional<QString>(kFailedText);
    } catch (const TimeoutError &) {
        error = kTimedOutText;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Google login error:" << e.what();
    }
    if (waiting)
        waiting->setBusy(false);
    co_return error;
}

} // namespace talvix
