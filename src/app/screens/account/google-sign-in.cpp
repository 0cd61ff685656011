/*
 * Runs one Google sign-in through an AuthService of its own, and keeps the button busy until the
 * answer is there.
 */
#include "google-sign-in.h"

#include <QPointer>

#include "services/account/auth.service.h"
#include "widgets/social-button.h"

namespace talvix {

QCoro::Task<std::optional<QString>> signInWithGoogle(SocialButton *button)
{
    QPointer waiting(button);
    button->setBusy(true);
    AuthService auth;
    const ApiResult<> signedIn = co_await auth.loginWithGoogle();
    // The button may have been destroyed during the wait.
    if (waiting)
        waiting->setBusy(false);
    co_return signedIn.error();
}

} // namespace talvix
