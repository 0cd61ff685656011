#include "telegram.service.h"

#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

std::chrono::milliseconds TelegramService::timeout{12000};

namespace {
const ApiPath kLinkPath{"telegram", "link"};
const ApiPath kStatusPath{"telegram", "link", "status"};

const QString kUnlinkFailedText = QStringLiteral("Failed to unlink Telegram.");

// The `data` object of an accepted reply, read as T; none for any other reply.
template <typename T> std::optional<T> recordOf(const ApiReply &reply, bool createdCounts)
{
    if (reply.status != 200 && !(createdCounts && reply.status == 201))
        return std::nullopt;
    const QJsonValue data = reply.data();
    if (!data.isObject())
        return std::nullopt;
    return T::read(JsonReader(data.toObject()));
}
} // namespace

QCoro::Task<std::optional<TelegramLinkStatus>> TelegramService::status()
{
    try {
        const ApiRequest request = ApiRequest::get(kStatusPath).deadline(timeout);
        const ApiReply reply = co_await ApiClient::telegram().send(request);
        co_return recordOf<TelegramLinkStatus>(reply, false);
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("telegram status"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<TelegramLinkRequest>> TelegramService::generateLink()
{
    try {
        const ApiRequest request = ApiRequest::post(kLinkPath).deadline(timeout);
        const ApiReply reply = co_await ApiClient::telegram().send(request);
        co_return recordOf<TelegramLinkRequest>(reply, true);
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("telegram generateLink"), e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> TelegramService::unlink()
{
    try {
        const ApiRequest request = ApiRequest::remove(kLinkPath).deadline(timeout);
        const ApiReply reply = co_await ApiClient::telegram().send(request);
        if (reply.signedOut)
            co_return kSessionExpiredText;
        if (reply.status != 200)
            co_return kUnlinkFailedText;
        co_return std::nullopt;
    } catch (const std::exception &e) {
        logCallError(QStringLiteral("telegram unlink"), e);
    }
    co_return kConnectionErrorBriefText;
}

std::optional<QUrl> TelegramService::safeLink(const QString &deepLink)
{
    const QUrl url(deepLink, QUrl::StrictMode);
    if (deepLink.startsWith(QLatin1Char('-')) || !url.isValid() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") && !url.host().isEmpty())
        return url;
    if (scheme == QLatin1String("tg") && !url.host().isEmpty())
        return url;
    return std::nullopt;
}

} // namespace talvix
