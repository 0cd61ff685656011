#include "telegram.service.h"

#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

std::chrono::milliseconds TelegramService::timeout{12000};

namespace {
const ApiPath kLinkPath{"telegram", "link"};
const ApiPath kStatusPath{"telegram", "link", "status"};

const QString kUnlinkFailedText = QStringLiteral("Failed to unlink Telegram.");

// A call that gives a record: the `data` object of a reply it accepts (200, and 201 when `createdCounts`),
// read as T; none for any other reply and, logged, on any failure.
template <typename T>
QCoro::Task<std::optional<T>> fetch(ApiRequest request, QString what, bool createdCounts)
{
    try {
        const ApiReply reply = co_await ApiClient::telegram().send(request);
        const QJsonValue data = reply.data();
        const bool accepted = reply.status == 200 || (createdCounts && reply.status == 201);
        if (accepted && data.isObject()) {
            const T record = T::read(JsonReader(data.toObject()));
            co_return record;
        }
    } catch (const std::exception &e) {
        logCallError(what, e);
    }
    co_return std::nullopt;
}
} // namespace

QCoro::Task<std::optional<TelegramLinkStatus>> TelegramService::status()
{
    const ApiRequest request = ApiRequest::get(kStatusPath).deadline(timeout);
    return fetch<TelegramLinkStatus>(request, QStringLiteral("telegram status"), false);
}

QCoro::Task<std::optional<TelegramLinkRequest>> TelegramService::generateLink()
{
    const ApiRequest request = ApiRequest::post(kLinkPath).deadline(timeout);
    return fetch<TelegramLinkRequest>(request, QStringLiteral("telegram generateLink"), true);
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
