#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "services/account/auth-models.h"
#include "state/token-provider.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace talvix {

class LoopbackPage;

// The signed-in user's token state, shared by the whole process, and the account calls that create it.
// Every call made for the signed-in user takes its bearer token from getValidToken. The token state is
// static; an instance carries only the sign-in, registration and password-reset calls and holds nothing.
class AuthService
{
public:
    // The secure-store items of a remembered session (never the preferences).
    static inline const QString kAccessTokenItem = QStringLiteral("access_token");
    static inline const QString kRefreshTokenItem = QStringLiteral("refresh_token");

    // The deadline of every account call but the follow and session ones: 30 s (tests shorten it). A
    // service that does not answer in time fails the call like one that cannot be reached.
    static std::chrono::milliseconds timeout;

    // Run once per stored session when that session ends by itself (installed at start-up).
    static void setOnSessionExpired(std::function<void()> handler);
    static const std::function<void()> &onSessionExpired();

    // The access token held, loading a remembered session first when none is held.
    static QCoro::Task<std::optional<QString>> getToken();
    // An access token that is good for at least 30 s more and that the service has not refused, refreshed
    // first when needed; none when signed out or when the refresh fails. A refresh that gets no answer, an
    // answer past its deadline, a 5xx, 408 or 429, or an accepted answer that cannot be read (cut or garbled)
    // keeps the session for the next try; any other status, or an accepted answer that reads but holds no
    // token, is a refusal, which ends the session when `triggerOnExpiry` is set.
    static QCoro::Task<std::optional<QString>> getValidToken(bool triggerOnExpiry = true);

    // After the service answered 401 to `token`, sent for the session of `epoch`: renews that session (one
    // refresh for every caller that meets the refusal at the same time) and gives the token to repeat the
    // call with. A refused refresh ends the session as getValidToken does, when `triggerOnExpiry` is set;
    // one that gets no answer gives neither a token nor an end, and the token is refreshed before it is
    // given out again.
    static QCoro::Task<TokenProvider::Renewal> renewRefusedToken(QString token, quint64 epoch,
                                                                 bool triggerOnExpiry);
    // Whether a session is held that was not refused: one whose renewal met passing trouble counts.
    static QCoro::Task<bool> isLoggedIn();
    // A session is held, but its last renewal met passing trouble: calls made for it cannot go yet.
    static bool renewalStalled();
    // Forgets the session everywhere at once and tells the service in the background (when the token
    // names its session), with the token it ends. Completes without waiting for the service.
    static QCoro::Task<> logout();
    // Remembers the current session across restarts; false when there is none or nothing could keep it.
    static QCoro::Task<bool> persistCurrentSession();
    static std::optional<QString> currentSessionId();
    // Whom the session's token names (its subject); none when signed out.
    static std::optional<QString> currentUserId();
    // Changes whenever a session is signed in or ended, not when its tokens are renewed: a reply to a call
    // made before then is not the current session's.
    static quint64 sessionEpoch();
    static std::optional<std::chrono::seconds> sessionRemaining();
    // 1.0 for a fresh access token, falling to 0.0 at its expiry.
    static std::optional<double> sessionProgress();

    static QCoro::Task<> storeSession(QString accessToken, QString refreshToken, bool rememberMe);
    // Signs out and runs the session-expired hook, at most once per stored session.
    static QCoro::Task<> expireSession();

    // How often the signed-in session is checked (15 s; tests shorten it).
    static void setSessionWatchInterval(std::chrono::milliseconds interval);

    // Sign-in, second factor, registration, password reset: each gives an ApiResult and throws nothing.
    QCoro::Task<ApiResult<LoginResult>> login(QString username, QString password, bool rememberMe);
    // Stores the session once the service takes the code.
    static QCoro::Task<ApiResult<>> verifyTwoFactor(QString tempToken, QString code);
    QCoro::Task<ApiResult<>> registerAccount(QString username, QString email, QString password);
    QCoro::Task<ApiResult<>> forgotPassword(QString email);
    // The reset token the code stands for.
    QCoro::Task<ApiResult<QString>> verifyResetOtp(QString email, QString otp);
    QCoro::Task<ApiResult<>> resetPassword(QString resetToken, QString newPassword);

    // Google sign-in in the browser: the service sends the browser back with the tokens to a page this app
    // serves on 127.0.0.1:kGooglePort, which stores them as a remembered session. Refused when the port is
    // taken or the hand-over carried no access token; no reply when nothing was handed over within
    // googleWait or the browser could not be opened. Gives an ApiResult, throws nothing.
    QCoro::Task<ApiResult<>> loginWithGoogle();
    // The port the service sends the browser back to.
    static constexpr quint16 kGooglePort = 53131;
    // How long a Google sign-in waits for the browser: 300 s (tests shorten it).
    static std::chrono::milliseconds googleWait;

    // The second factor of the signed-in account; each gives an ApiResult and throws nothing.
    static QCoro::Task<ApiResult<bool>> twoFactorStatus();
    static QCoro::Task<ApiResult<TwoFactorSetup>> setupTwoFactor();
    // The one-time backup codes once the factor is on.
    static QCoro::Task<ApiResult<QStringList>> enableTwoFactor(QString secret, QString code);
    static QCoro::Task<ApiResult<>> disableTwoFactor(QString password, std::optional<QString> backupCode = {},
                                                     std::optional<QString> code = {});

private:
    struct Refresh
    {
        std::optional<QString> token; // the new access token
        bool refused = false;         // the session cannot be renewed: it ends
    };

    static std::optional<QJsonObject> _decodeClaims(const QString &token);
    // A text claim of the session's access token; none without one.
    static std::optional<QString> _accessClaim(const QString &name);
    static bool _isExpired(const QString &token);
    static QCoro::Task<Refresh> _refresh();
    static QCoro::Task<Refresh> _doRefresh();
    // Stores a session; `renewal`: the refreshed tokens of the session held, which stays the same session.
    static QCoro::Task<> _store(QString accessToken, QString refreshToken, bool rememberMe, bool renewal);
    static void _ensureSessionWatch();
    static void _stopSessionWatch();
    // (start, expiry) of a token in seconds since the epoch.
    static std::optional<std::pair<qint64, qint64>> _window(const std::optional<QString> &token);
    // Listens on the loopback page and stores the tokens it receives. Every failure, a failed listen
    // included, comes back as the result: the button waiting on it must not wait for good.
    static QCoro::Task<ApiResult<>> _signInThrough(LoopbackPage &page);
};

} // namespace talvix
