#include "notification.service.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include "services/account/auth.service.h"
#include "services/shell/api-config.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace talvix {

namespace {
// Built outside the coroutines: GCC 12 mishandles literals in co_return expressions.
HttpClient::Headers bearerHeaders(const QString &token)
{
    return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
}
} // namespace

void UnreadCount::setValue(int value)
{
    if (value == _value)
        return;
    _value = value;
    emit changed(value);
}

UnreadCount &NotificationService::unreadCount()
{
    static UnreadCount count;
    return count;
}

QString NotificationService::_baseUrl()
{
    return ApiConfig::service(3003);
}

QCoro::Task<std::optional<HttpClient::Headers>> NotificationService::_authHeaders()
{
    const std::optional<QString> token = co_await AuthService::getValidToken();
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return bearerHeaders(*token);
}

QCoro::Task<> NotificationService::refreshUnreadCount()
{
    try {
        const auto headers = co_await _authHeaders();
        if (!headers)
            co_return;
        const QUrl target(_baseUrl() + QStringLiteral("/notifications/unread-count"));
        const HttpResponse response = co_await HttpClient::get(target, *headers);
        if (response.status != 200)
            co_return;
        QJsonParseError error;
        const QJsonDocument reply = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError)
            throw std::runtime_error(error.errorString().toStdString());
        const QJsonValue count =
            reply.object().value(QLatin1String("data")).toObject().value(QLatin1String("count"));
        if (count.isDouble())
            unreadCount().setValue(int(std::clamp(count.toDouble(), double(INT_MIN), double(INT_MAX))));
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Unread count error: " + QString::fromUtf8(e.what());
    }
}

} // namespace talvix
