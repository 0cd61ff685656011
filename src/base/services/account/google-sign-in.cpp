// Google sign-in of AuthService: the browser signs in on the service, which sends it back with the tokens
// to the loopback page.

#include "auth.service.h"

#include <QDebug>

#include <QCoro/QCoroSignal>

#include "services/account/loopback-page.h"
#include "services/api-client.h"
#include "services/shared-texts.h"
#include "state/open-url.h"

#include <memory>

namespace talvix {

// Five minutes, counted from the moment openUrl has finished, because _signInThrough passes it to
// the wait for the page's signal.
std::chrono::milliseconds AuthService::googleWait{300000};

namespace {
const ApiPath kGooglePath{"auth", "google"};
const QString kGoogleFailedText = QStringLiteral("Google sign-in failed. Please try again.");
const QString kGoogleTimedOutText = QStringLiteral("Google sign-in timed out. Please try again.");
} // namespace

QCoro::Task<ApiResult<>> AuthService::loginWithGoogle()
{
    // The page is owned here and lent by reference, so it outlives the whole awaited sign-in. A
    // failure derived from std::exception comes back as a result, so close() also releases the
    // port after a refusal or a timeout.
    const auto page = std::make_unique<LoopbackPage>(kGooglePort);
    const ApiResult<> signedIn = co_await _signInThrough(*page);
    page->close();
    co_return signedIn;
}

QCoro::Task<ApiResult<>> AuthService::_signInThrough(LoopbackPage &page)
{
    try {
        // Listening comes before the browser is opened, so that the port already answers when the
        // service sends the browser back.
        if (page.listen() == LoopbackPage::Bind::busy) {
            qWarning().noquote() << "❌ Port" << kGooglePort << "is busy — another sign-in running?";
            co_return ApiFailure{ApiFailureKind::refused, kGoogleFailedText};
        }
        qInfo().noquote()
            << QStringLiteral("🌐 Waiting for the Google sign-in on http://127.0.0.1:%1 ...").arg(kGooglePort);
        const ApiRequest start = ApiRequest::get(kGooglePath);
        const QString address = ApiClient::account().url(start).toString();
        co_await openUrl(address);
        const auto handedOver = co_await qCoro(&page, &LoopbackPage::handedOver, googleWait);
        // An empty result means that googleWait ran out before the signal came.
        if (!handedOver)
            co_return ApiFailure{ApiFailureKind::noReply, kGoogleTimedOutText};
        // The signal also comes when the page posted no access token, so its arrival alone does
        // not mean success.
        const std::optional<SessionTokens> tokens(page.tokens());
        if (!tokens)
            co_return ApiFailure{ApiFailureKind::refused, kGoogleFailedText};
        co_await storeSession(tokens->accessToken, tokens->refreshToken, true);
    } catch (const std::exception &e) {
        // The page could not listen, the browser could not be opened, or the session not stored.
        qWarning().noquote() << "❌ Google login error:" << e.what();
        co_return ApiFailure{ApiFailureKind::noReply, kConnectionErrorText};
    }
    qInfo().noquote() << "✅ Google login successful, token saved";
    co_return Accepted{};
}

} // namespace talvix
