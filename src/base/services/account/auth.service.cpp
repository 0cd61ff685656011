#include "auth.service.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QObject>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include "core/detach.h"
#include "core/error-text.h"
#include "core/http-client.h"
#include "core/json-reader.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/secure-store.h"
#include "services/shell/api-config.h"

#include <cmath>
#include <memory>

namespace talvix {

namespace {

const QString kRefreshPath = QStringLiteral("/auth/refresh");
const QString kLogoutPath = QStringLiteral("/auth/logout");

// The one refresh request in progress; every caller that meets an expired token waits for it.
class RefreshFlight : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    std::optional<QString> result;
    quint64 epoch = 0; // the session it was started for

signals:
    void finished();
};

struct TokenState
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    bool rememberMe = false;
    bool expiredAlready = false;
    QTimer *watch = nullptr;
    std::chrono::milliseconds watchInterval{15000};
    std::shared_ptr<RefreshFlight> inFlight;
    std::function<void()> onSessionExpired;
    // Changes whenever a session is stored or ended, so that an answer meant for an older session (a
    // late refresh, a slow read of the secure store) is recognised and dropped.
    quint64 epoch = 0;
    // Removals from the secure store still running; until they finish the store may hold a dead session.
    int clearing = 0;
};

TokenState &state()
{
    static TokenState instance;
    return instance;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

qint64 nowSeconds()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000;
}

// Where older versions kept the tokens, in the clear.
const QString kLegacyAccessKey = QStringLiteral("access_token");
const QString kLegacyRefreshKey = QStringLiteral("refresh_token");

void removeLegacyKeys()
{
    Platform::preferences().remove(kLegacyAccessKey);
    Platform::preferences().remove(kLegacyRefreshKey);
}

struct PersistedSession
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
};

QCoro::Task<bool> writePersisted(QString accessToken, QString refreshToken)
{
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
    --s.clearing;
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

    Preferences &preferences = Platform::preferences();
    const std::optional<QString> access = preferences.getString(kLegacyAccessKey);
    const std::optional<QString> refresh = preferences.getString(kLegacyRefreshKey);
    if (!access && !refresh)
        co_return PersistedSession{};
    removeLegacyKeys();
    if (!hasText(access))
        co_return PersistedSession{};
    co_await writePersisted(*access, refresh.value_or(QString()));
    co_return PersistedSession{access, refresh};
}

} // namespace

QString AuthService::_baseUrl()
{
    return ApiConfig::service(3001);
}

const HttpClient::Headers &AuthService::_jsonHeaders()
{
    static const HttpClient::Headers headers{{"Content-Type", "application/json"}};
    return headers;
}

HttpClient::Headers AuthService::_bearerHeaders(const QString &token)
{
    HttpClient::Headers headers = _jsonHeaders();
    headers.append({"Authorization", "Bearer " + token.toUtf8()});
    return headers;
}

QCoro::Task<HttpResponse> AuthService::_post(const QString &path, const QJsonObject &body,
                                             const HttpClient::Headers &headers)
{
    static const QByteArray post = "POST";
    return HttpClient::sendJson(post, QUrl(_baseUrl() + path), body, headers);
}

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
    if (!exp.isDouble())
        return true;
    return nowSeconds() >= static_cast<qint64>(std::trunc(exp.toDouble())) - 30;
}

std::optional<std::pair<qint64, qint64>> AuthService::_window(const std::optional<QString> &token)
{
    if (!hasText(token))
        return std::nullopt;
    const std::optional<QJsonObject> claims = _decodeClaims(*token);
    if (!claims)
        return std::nullopt;
    const QJsonValue exp = claims->value(QLatin1String("exp"));
    const qint64 end = exp.isDouble() ? static_cast<qint64>(std::trunc(exp.toDouble())) : 0;
    if (end == 0)
        return std::nullopt;
    const QJsonValue iat = claims->value(QLatin1String("iat"));
    const qint64 start = iat.isDouble() ? static_cast<qint64>(std::trunc(iat.toDouble())) : end - 300;
    return std::pair{start, end};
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

std::optional<QString> AuthService::currentSessionId()
{
    const TokenState &s = state();
    if (!hasText(s.accessToken))
        return std::nullopt;
    const std::optional<QJsonObject> claims = _decodeClaims(*s.accessToken);
    const QJsonValue id = claims ? claims->value(QLatin1String("session_state")) : QJsonValue();
    if (!id.isString())
        return std::nullopt;
    return id.toString();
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
    if (hasText(s.accessToken))
        _ensureSessionWatch();
    // A copy: QCoro 0.8 moves from an lvalue given to co_return.
    co_return std::optional<QString>(s.accessToken);
}

QCoro::Task<std::optional<QString>> AuthService::getValidToken(bool triggerOnExpiry)
{
    const std::optional<QString> token = co_await getToken();
    if (!hasText(token))
        co_return std::nullopt;
    if (!_isExpired(*token))
        co_return token;
    const quint64 epoch = state().epoch;
    std::optional<QString> fresh = co_await _refresh();
    // A session signed out or replaced while the refresh ran is not this caller's to end.
    if (!fresh && triggerOnExpiry && state().epoch == epoch)
        co_await _handleSessionExpired();
    co_return fresh;
}

QCoro::Task<bool> AuthService::isLoggedIn()
{
    co_return hasText(co_await getValidToken(false));
}

QCoro::Task<std::optional<QString>> AuthService::_refresh()
{
    TokenState &s = state();
    // A refresh started for an earlier session is not this session's to share.
    if (std::shared_ptr<RefreshFlight> flight = s.inFlight; flight && flight->epoch == s.epoch) {
        if (!flight->done)
            co_await qCoro(flight.get(), &RefreshFlight::finished);
        co_return std::optional<QString>(flight->result);
    }
    auto flight = std::make_shared<RefreshFlight>();
    flight->epoch = s.epoch;
    s.inFlight = flight;
    flight->result = co_await _doRefresh();
    flight->done = true;
    if (s.inFlight == flight)
        s.inFlight.reset();
    emit flight->finished();
    co_return std::optional<QString>(flight->result);
}

QCoro::Task<std::optional<QString>> AuthService::_doRefresh()
{
    TokenState &s = state();
    const std::optional<QString> refreshToken = s.refreshToken;
    if (!hasText(refreshToken))
        co_return std::nullopt;
    qInfo().noquote() << "🔄 Access token expired — refreshing...";
    const quint64 epoch = s.epoch;
    try {
        const QJsonObject body{{QStringLiteral("refreshToken"), *refreshToken}};
        const HttpResponse reply = co_await _post(kRefreshPath, body);
        if (reply.status != 200 && reply.status != 201) {
            // Only the service's message: the raw body of an auth reply is not for the log.
            qWarning().noquote() << "❌ Refresh failed:" << reply.status << errorMessage(reply.body, {});
            co_return std::nullopt;
        }
        if (s.epoch != epoch) {
            qInfo().noquote() << "🔄 Refresh answered after the session ended; its tokens are dropped.";
            co_return std::nullopt;
        }
        const QJsonValue data = QJsonDocument::fromJson(reply.body).object().value(QLatin1String("data"));
        if (!data.isObject())
            JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("an object"));
        const SessionTokens tokens = SessionTokens::read(JsonReader(data.toObject()));
        co_await _storeSession(tokens.accessToken, tokens.refreshToken, s.rememberMe);
        qInfo().noquote() << "✅ Token refreshed";
        co_return tokens.accessToken;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Refresh error:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<> AuthService::_storeSession(QString accessToken, QString refreshToken, bool rememberMe)
{
    TokenState &s = state();
    s.accessToken = accessToken;
    s.refreshToken = refreshToken;
    s.rememberMe = rememberMe;
    s.expiredAlready = false;
    const quint64 epoch = ++s.epoch;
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
    s.watch = new QTimer;
    s.watch->setInterval(s.watchInterval);
    QObject::connect(s.watch, &QTimer::timeout, [] { detach(getValidToken(true)); });
    s.watch->start();
}

void AuthService::_stopSessionWatch()
{
    TokenState &s = state();
    delete s.watch;
    s.watch = nullptr;
}

QCoro::Task<> AuthService::logout()
{
    TokenState &s = state();
    const std::optional<QString> sessionId = currentSessionId();
    if (sessionId && hasText(s.accessToken)) {
        try {
            const HttpClient::Headers headers = _bearerHeaders(*s.accessToken);
            const QJsonObject body{{QStringLiteral("sessionId"), *sessionId}};
            co_await _post(kLogoutPath, body, headers);
        } catch (const std::exception &) {
            // The local session ends whatever the service says.
        }
    }
    _stopSessionWatch();
    s.accessToken.reset();
    s.refreshToken.reset();
    s.rememberMe = false;
    ++s.epoch;
    removeLegacyKeys();
    co_await removePersisted();
}

QCoro::Task<> AuthService::_handleSessionExpired()
{
    co_await logout();
    TokenState &s = state();
    if (s.expiredAlready)
        co_return;
    s.expiredAlready = true;
    qInfo().noquote() << "🔒 Session expired — logging out.";
    if (s.onSessionExpired)
        s.onSessionExpired();
}

} // namespace talvix

#include "auth.service.moc"
