/*
 * Sends the calls that read, begin and end the linking of a Telegram account, and vets deep links.
 * Each request takes the shared deadline when it is built, so a changed timeout applies from the
 * next call. generateLink() returns its link unchecked; a caller passes it through safeLink()
 * before opening it.
 */
#include "telegram.service.h"

#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

std::chrono::milliseconds TelegramService::timeout{12000};

namespace {
const ApiPath kLinkPath{"telegram", "link"};
const ApiPath kStatusPath{"telegram", "link", "status"};
} // namespace

QCoro::Task<ApiResult<TelegramLinkStatus>> TelegramService::status()
{
    static const CallTexts texts{.what = QStringLiteral("telegram status")};
    const ApiRequest request = ApiRequest::get(kStatusPath).deadline(timeout);
    return ApiClient::telegram().object<TelegramLinkStatus>(request, texts);
}

QCoro::Task<ApiResult<TelegramLinkRequest>> TelegramService::generateLink()
{
    static const CallTexts texts{.what = QStringLiteral("telegram generateLink")};
    const ApiRequest request = ApiRequest::post(kLinkPath).deadline(timeout);
    return ApiClient::telegram().read(
        request, texts, [](const ApiReply &reply) { return TelegramLinkRequest::read(reply.dataObject()); },
        Accepts::okOrCreated);
}

QCoro::Task<ApiResult<>> TelegramService::unlink()
{
    static const CallTexts texts{.what = QStringLiteral("telegram unlink"),
                                 .refused = QStringLiteral("Failed to unlink Telegram."),
                                 .message = CallTexts::Message::ignored,
                                 .signedOut = kSessionExpiredText,
                                 .noReply = kConnectionErrorBriefText};
    const ApiRequest request = ApiRequest::remove(kLinkPath).deadline(timeout);
    return ApiClient::telegram().change(request, texts, Accepts::ok);
}

std::optional<QUrl> TelegramService::safeLink(const QString &deepLink)
{
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(deepLink, QUrl::StrictMode);
    // User info is refused because it can mislead: in "a@b" the host is b, although the text
    // begins with a.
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
