// Google sign-in of AuthService: the browser signs in on the service, which sends it back with the tokens
// to the loopback page.

#include "auth.service.h"

#include <QDebug>

#include <QCoro/QCoroSignal>

#include "core/errors.h"
#include "services/account/loopback-page.h"
#include "services/api-client.h"
#include "state/open-url.h"

#include <memory>

namespace talvix {

std::chrono::milliseconds AuthService::googleWait{300000};

namespace {
const ApiPath kGooglePath{"auth", "google"};
} // namespace

QCoro::Task<std::optional<SessionTokens>> AuthService::_waitForTokens(LoopbackPage &page,
                                                                      std::chrono::milliseconds limit)
{
    const auto handedOver = co_await qCoro(&page, &LoopbackPage::handedOver, limit);
    if (!handedOver)
        throw TimeoutError("no sign-in came back from the browser in time");
    co_return std::optional<SessionTokens>(page.tokens());
}

QCoro::Task<bool> AuthService::loginWithGoogle()
{
    const auto page = std::make_unique<LoopbackPage>(kGooglePort);
    if (page->listen() == LoopbackPage::Bind::busy) {
        qWarning().noquote() << "❌ Port" << kGooglePort << "is busy — another sign-in running?";
        co_return false;
    }
    qInfo().noquote()
        << QStringLiteral("🌐 Waiting for the Google sign-in on http://127.0.0.1:%1 ...").arg(kGooglePort);
    try {
        const ApiRequest start = ApiRequest::get(kGooglePath);
        const QString address = ApiClient::account().url(start).toString();
        co_await openUrl(address);
        const std::optional<SessionTokens> tokens = co_await _waitForTokens(*page, googleWait);
        if (!tokens) {
            page->close();
            co_return false;
        }
        co_await storeSession(tokens->accessToken, tokens->refreshToken, true);
        qInfo().noquote() << "✅ Google login successful, token saved";
    } catch (...) {
        page->close();
        throw;
    }
    page->close();
    co_return true;
}

} // namespace talvix
