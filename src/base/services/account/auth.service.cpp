#include "auth.service.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include "core/app-scoped.h"
#include "core/detach.h"
#include "core/errors.h"
#include "core/json-reader.h"
#include "platform/platform.h"
#include "platform/secure-store.h"
#include "services/api-client.h"
#include "state/session.h"
#include "state/settings.h"

#include <memory>
#include <utility>

namespace talvix {

std::chrono::milliseconds AuthService::timeout{30000};

namespace {

const ApiPath kRefreshPath{"auth", "refresh"};
const ApiPath kLogoutPath{"auth", "logout"};

// A refresh answered with one of these may succeed on the next try: the session stays. Every other answer
// that is not an accepted reply with a readable token is a refusal, which ends it.
bool isPassingTrouble(int status)
{
    return (status >= 500 && status < 600) || status == 408 || status == 429;
}

// The one refresh request in progress; every caller that meets an expired token waits for it.
class RefreshFlight : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::optional<QString> token;
    bool refused = false;
    quint64 epoch = 0; // the session it was started for

signals:
    void finished();
};

// Announces the end of the last removal from the secure store that was running.
class StoreGate : public QObject
{
    Q_OBJECT
signals:
    void idle();
};

struct TokenState
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    bool rememberMe = false;
    bool expiredAlready = false;
    // The service answered 401 to the access token held: it is renewed before it is given out again.
    bool accessRefused = false;
    // The last renewal met passing trouble: the session stays, but its calls cannot go until one gets
    // through.
    bool renewalStalled = false;
    std::unique_ptr<QTimer> watch;
    std::chrono::milliseconds watchInterval{15000};
    std::shared_ptr<RefreshFlight> inFlight;
    std::function<void()> onSessionExpired;
    // Changes whenever a session is signed in or ended (not when its tokens are renewed), so that an answer
    // meant for an older session (a late refresh, a slow read of the secure store, a 401) is recognised and
    // dropped.
    quint64 epoch = 0;
    // Removals from the secure store still running; until they finish the store may hold a dead session.
    int clearing = 0;
    StoreGate storeGate;
};

TokenState &state()
{
    static AppScoped<TokenState> instance([] { return new TokenState; });
    return instance.get();
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

qint64 nowSeconds()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000;
}

void removeLegacyKeys()
{
    Settings::legacyAccessToken.remove();
    Settings::legacyRefreshToken.remove();
}

struct PersistedSession
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
};

QCoro::Task<bool> writePersisted(QString accessToken, QString refreshToken)
{
    // A sign-out's removal still running would delete what is written now.
    TokenState &s = state();
    while (s.clearing > 0)
        co_await qCoro(&s.storeGate, &StoreGate::idle);
    SecureStore &store = Platform::secureStore();
    bool written = co_await store.write(AuthService::kAccessTokenItem, accessToken);
    if (written)
        written = co_await store.write(AuthService::kRefreshTokenItem, refreshToken);
    if (!written) {
        qWarning().noquote() << "⚠️ No secret service answered — the session lasts for this run only.";
        co_await store.remove(AuthService::kAccessTokenItem);
        co_await store.remove(AuthService::kRefreshTokenItem);
    }
    co_return written;
}

QCoro::Task<> removePersisted()
{
    TokenState &s = state();
    ++s.clearing;
    co_await Platform::secureStore().remove(AuthService::kAccessTokenItem);
    co_await Platform::secureStore().remove(AuthService::kRefreshTokenItem);
    if (--s.clearing == 0)
        emit s.storeGate.idle();
}

// The remembered session: the secure store, else the preference keys of older versions, which are moved
// into the secure store and removed, so that no token stays in the preferences.
QCoro::Task<PersistedSession> loadPersisted()
{
    SecureStore &store = Platform::secureStore();
    const std::optional<QString> stored = co_await store.read(AuthService::kAccessTokenItem);
    if (hasText(stored)) {
        const auto storedRefresh = co_await store.read(AuthService::kRefreshTokenItem);
        co_return PersistedSession{stored, storedRefresh};
    }

    const std::optional<QString> access = Settings::legacyAccessToken.stored();
    const std::optional<QString> refresh = Settings::legacyRefreshToken.stored();
    if (!access && !refresh)
        co_return PersistedSession{};
    removeLegacyKeys();
    if (!hasText(access))
        co_return PersistedSession{};
    const QString refreshToken = refresh.value_or(QString());
    co_await writePersisted(*access, refreshToken);
    co_return PersistedSession{access, refresh};
}

// Tells the service that the session of `token` ended. The local session is gone already, so a failure
// changes nothing.
QCoro::Task<> sendLogout(QString token, QString sessionId)
{
    static const CallTexts texts{.what = QStringLiteral("Logout")};
    const QJsonObject body{{QStringLiteral("sessionId"), sessionId}};
    const ApiRequest request =
        ApiRequest::post(kLogoutPath).bearer(token).body(body).deadline(AuthService::timeout);
    [[maybe_unused]] const ApiResult<ApiReply> ended = co_await ApiClient::account().call(request, texts);
}

} // namespace

void AuthService::setOnSessionExpired(std::function<void()> handler)
{
    state().onSessionExpired = std::move(handler);
}

const std::function<void()> &AuthService::onSessionExpired()
{
    return state().onSessionExpired;
}

void AuthService::setSessionWatchInterval(std::chrono::milliseconds interval)
{
    TokenState &s = state();
    s.watchInterval = interval;
    if (s.watch)
        s.watch->setInterval(interval);
}

std::optional<QJsonObject> AuthService::_decodeClaims(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray payload = parts[1].toLatin1();
    payload.append(QByteArray((4 - payload.size() % 4) % 4, '='));
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool AuthService::_isExpired(const QString &token)
{
    const std::optional<QJsonObject> claims = _decodeClaims(token);
    const QJsonValue exp = claims ? claims->value(QLatin1String("exp")) : QJsonValue();
    const std::optional<qint64> end = exp.isDouble() ? JsonReader::wholeNumber(exp.toDouble()) : std::nullopt;
    return !end || nowSeconds() >= *end - 30;
}

std::optional<std::pair<qint64, qint64>> AuthService::_window(const std::optional<QString> &token)
{
    if (!hasText(token))
        return std::nullopt;
    const std::optional<QJsonObject> claims = _decodeClaims(*token);
    if (!claims)
        return std::nullopt;
    const QJsonValue exp = claims->value(QLatin1String("exp"));
    const std::optional<qint64> end = exp.isDouble() ? JsonReader::wholeNumber(exp.toDouble()) : std::nullopt;
    if (!end || *end == 0)
        return std::nullopt;
    const QJsonValue iat = claims->value(QLatin1String("iat"));
    const std::optional<qint64> start =
        iat.isDouble() ? JsonReader::wholeNumber(iat.toDouble()) : std::nullopt;
    return std::pair{start.value_or(*end - 300), *end};
}

std::optional<std::chrono::seconds> AuthService::sessionRemaining()
{
    const auto window = _window(state().accessToken);
    if (!window)
        return std::nullopt;
    return std::chrono::seconds(qMax<qint64>(0, window->second - nowSeconds()));
}

std::optional<double> AuthService::sessionProgress()
{
    const auto window = _window(state().accessToken);
    if (!window)
        return std::nullopt;
    const auto [start, end] = *window;
    if (end - start <= 0)
        return 0.0;
    const double left = double(end) - double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return qBound(0.0, left / double(end - start), 1.0);
}

quint64 AuthService::sessionEpoch()
{
    return state().epoch;
}

std::optional<QString> AuthService::_accessClaim(const QString &name)
{
    const TokenState &s = state();
    if (!hasText(s.accessToken))
        return std::nullopt;
    const std::optional<QJsonObject> claims = _decodeClaims(*s.accessToken);
    const QJsonValue claim = claims ? claims->value(name) : QJsonValue();
    if (!claim.isString())
        return std::nullopt;
    return claim.toString();
}

std::optional<QString> AuthService::currentUserId()
{
    const std::optional<QString> id = _accessClaim(QStringLiteral("sub"));
    return id && !id->isEmpty() ? id : std::nullopt;
}

std::optional<QString> AuthService::currentSessionId()
{
    return _accessClaim(QStringLiteral("session_state"));
}

QCoro::Task<std::optional<QString>> AuthService::getToken()
{
    TokenState &s = state();
    if (!hasText(s.accessToken) && s.clearing == 0) {
        const quint64 epoch = s.epoch;
        const PersistedSession found = co_await loadPersisted();
        if (s.epoch == epoch && !hasText(s.accessToken) && hasText(found.accessToken)) {
            s.accessToken = found.accessToken;
            s.refreshToken = found.refreshToken;
            s.rememberMe = true;
        }
    }
    if (hasText(s.accessToken)) {
        _ensureSessionWatch();
        Session::instance().setSignedIn(true);
    }
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return std::optional<QString>(s.accessToken);
}

QCoro::Task<std::optional<QString>> AuthService::getValidToken(bool triggerOnExpiry)
{
    const std::optional<QString> token = co_await getToken();
    if (!hasText(token))
        co_return std::nullopt;
    if (!_isExpired(*token) && !state().accessRefused)
        co_return token;
    const quint64 epoch = state().epoch;
    const Refresh refreshed = co_await _refresh();
    // A session signed out or replaced while the refresh ran is not this caller's to end.
    if (refreshed.refused && triggerOnExpiry && state().epoch == epoch)
        co_await expireSession();
    co_return std::optional<QString>(refreshed.token);
}

QCoro::Task<bool> AuthService::isLoggedIn()
{
    const std::optional<QString> token = co_await getToken();
    if (!hasText(token))
        co_return false;
    if (!_isExpired(*token) && !state().accessRefused)
        co_return true;
    // A renewal that meets passing trouble leaves the session signed in: its calls say the service cannot
    // be reached until the watch renews it.
    const Refresh refreshed = co_await _refresh();
    co_return !refreshed.refused && hasText(state().accessToken);
}

bool AuthService::renewalStalled()
{
    const TokenState &s = state();
    return s.renewalStalled && hasText(s.accessToken);
}

QCoro::Task<AuthService::Refresh> AuthService::_refresh()
{
    TokenState &s = state();
    // A refresh started for an earlier session is not this session's to share.
    if (std::shared_ptr<RefreshFlight> flight = s.inFlight; flight && flight->epoch == s.epoch) {
        if (!flight->done)
            co_await qCoro(flight.get(), &RefreshFlight::finished);
        Refresh shared;
        shared.token = flight->token;
        shared.refused = flight->refused;
        co_return shared;
    }
    auto flight = std::make_shared<RefreshFlight>();
    flight->epoch = s.epoch;
    s.inFlight = flight;
    const Refresh result = co_await _doRefresh();
    flight->token = result.token;
    flight->refused = result.refused;
    flight->done = true;
    if (s.inFlight == flight)
        s.inFlight.reset();
    emit flight->finished();
    co_return Refresh(result);
}

QCoro::Task<AuthService::Refresh> AuthService::_doRefresh()
{
    TokenState &s = state();
    Refresh outcome;
    const std::optional<QString> refreshToken = s.refreshToken;
    if (!hasText(refreshToken)) {
        outcome.refused = true; // nothing to renew the session with
        co_return outcome;
    }
    qInfo().noquote() << "🔄 Access token expired — refreshing...";
    const quint64 epoch = s.epoch;
    const QJsonObject body{{QStringLiteral("refreshToken"), *refreshToken}};
    const ApiRequest request = ApiRequest::post(kRefreshPath).noAuth().body(body).deadline(timeout);
    static const CallTexts texts{.what = QStringLiteral("Refresh"), .logged = LoggedBody::messageOnly};
    // A body that is no JSON object was garbled on the way, and fails the read; one that reads but holds no
    // token is the service's answer.
    const auto readTokens = [](const ApiReply &reply) -> std::optional<SessionTokens> {
        [[maybe_unused]] const JsonReader readable = reply.bodyObject();
        try {
            return SessionTokens::read(reply.dataObject());
        } catch (const JsonTypeError &) {
            return std::nullopt;
        }
    };
    const ApiResult<std::optional<SessionTokens>> tokens =
        co_await ApiClient::account().read(request, texts, readTokens, Accepts::okOrCreated);
    // No reply, none within the deadline, one that cannot be read, or a passing trouble: the session stays
    // for the next try.
    if (!tokens) {
        outcome.refused =
            tokens.failedWith(ApiFailureKind::refused) && !isPassingTrouble(tokens.failure().status);
        if (!outcome.refused && s.epoch == epoch)
            s.renewalStalled = true;
        co_return outcome;
    }
    if (s.epoch != epoch) {
        qInfo().noquote() << "🔄 Refresh answered after the session ended; its tokens are dropped.";
        co_return outcome;
    }
    if (!*tokens) {
        // Accepted, but without a token to go on with: the session cannot be renewed.
        outcome.refused = true;
        co_return outcome;
    }
    const SessionTokens renewed = **tokens;
    co_await _store(renewed.accessToken, renewed.refreshToken, s.rememberMe, true);
    qInfo().noquote() << "✅ Token refreshed";
    outcome.token = renewed.accessToken;
    co_return outcome;
}

QCoro::Task<TokenProvider::Renewal> AuthService::renewRefusedToken(QString token, quint64 epoch,
                                                                   bool triggerOnExpiry)
{
    TokenState &s = state();
    TokenProvider::Renewal renewal;
    if (s.epoch != epoch || !hasText(s.accessToken)) {
        renewal.sessionGone = true; // signed out or replaced since the call went out
        co_return renewal;
    }
    if (*s.accessToken != token) {
        // Renewed since the call went out: it goes again with the new token.
        renewal.token = s.accessToken;
        co_return renewal;
    }
    qInfo().noquote() << "🔄 The service refused the access token — renewing the session...";
    s.accessRefused = true;
    const Refresh refreshed = co_await _refresh();
    if (s.epoch != epoch) {
        renewal.sessionGone = true;
        co_return renewal;
    }
    if (refreshed.refused) {
        if (triggerOnExpiry)
            co_await expireSession();
        renewal.sessionGone = true;
        co_return renewal;
    }
    renewal.token = refreshed.token; // none when the refresh got no answer
    co_return renewal;
}

QCoro::Task<> AuthService::storeSession(QString accessToken, QString refreshToken, bool rememberMe)
{
    return _store(std::move(accessToken), std::move(refreshToken), rememberMe, false);
}

QCoro::Task<> AuthService::_store(QString accessToken, QString refreshToken, bool rememberMe, bool renewal)
{
    TokenState &s = state();
    s.accessToken = accessToken;
    s.refreshToken = refreshToken;
    s.rememberMe = rememberMe;
    s.expiredAlready = false;
    s.accessRefused = false;
    const bool wasStalled = std::exchange(s.renewalStalled, false);
    const quint64 epoch = renewal ? s.epoch : ++s.epoch;
    Session::instance().setSignedIn(true);
    if (renewal && wasStalled)
        Session::instance().reportRenewed();
    removeLegacyKeys();
    if (rememberMe) {
        co_await writePersisted(accessToken, refreshToken);
        if (s.epoch != epoch && !hasText(s.accessToken))
            co_await removePersisted(); // signed out while writing
    } else {
        co_await removePersisted();
    }
    _ensureSessionWatch();
}

QCoro::Task<bool> AuthService::persistCurrentSession()
{
    TokenState &s = state();
    if (!hasText(s.accessToken) || !s.refreshToken)
        co_return false;
    s.rememberMe = true;
    removeLegacyKeys();
    co_return co_await writePersisted(*s.accessToken, *s.refreshToken);
}

void AuthService::_ensureSessionWatch()
{
    TokenState &s = state();
    if (s.watch || !hasText(s.refreshToken))
        return;
    s.watch = std::make_unique<QTimer>();
    s.watch->setInterval(s.watchInterval);
    QObject::connect(s.watch.get(), &QTimer::timeout, [] { detach(getValidToken(true)); });
    s.watch->start();
}

void AuthService::_stopSessionWatch()
{
    TokenState &s = state();
    s.watch.reset();
}

QCoro::Task<> AuthService::logout()
{
    TokenState &s = state();
    const std::optional<QString> sessionId = currentSessionId();
    const std::optional<QString> token = s.accessToken;
    _stopSessionWatch();
    s.accessToken.reset();
    s.refreshToken.reset();
    s.rememberMe = false;
    s.accessRefused = false;
    s.renewalStalled = false;
    ++s.epoch;
    removeLegacyKeys();
    detach(removePersisted());
    if (sessionId && hasText(token))
        detach(sendLogout(*token, *sessionId));
    Session::instance().setSignedIn(false);
    co_return;
}

QCoro::Task<> AuthService::expireSession()
{
    co_await logout();
    TokenState &s = state();
    if (s.expiredAlready)
        co_return;
    s.expiredAlready = true;
    qInfo().noquote() << "🔒 Session expired — logging out.";
    Session::instance().reportExpired();
    if (s.onSessionExpired)
        s.onSessionExpired();
}

namespace {
// The request helper and the app lock sit below the account area and reach the tokens through this.
class AuthTokens final : public TokenProvider
{
public:
    QCoro::Task<std::optional<QString>> validToken(bool endSessionOnRefusal) override
    {
        return AuthService::getValidToken(endSessionOnRefusal);
    }
    QCoro::Task<Renewal> renewRefused(QString token, quint64 epoch, bool endSessionOnRefusal) override
    {
        return AuthService::renewRefusedToken(std::move(token), epoch, endSessionOnRefusal);
    }
    quint64 sessionEpoch() const override { return AuthService::sessionEpoch(); }
    bool renewalStalled() const override { return AuthService::renewalStalled(); }
    QCoro::Task<bool> keepSession() override { return AuthService::persistCurrentSession(); }
    QString userId() const override { return AuthService::currentUserId().value_or(QString()); }
};

// When the library loads, before any request can be sent.
void provideTokens()
{
    static AuthTokens tokens;
    TokenProvider::install(tokens);
}
Q_CONSTRUCTOR_FUNCTION(provideTokens)
} // namespace

} // namespace talvix

#include "auth.service.moc"
