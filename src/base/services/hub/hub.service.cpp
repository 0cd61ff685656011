#include "hub.service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/json-reader.h"
#include "services/api-client.h"

namespace talvix {

std::chrono::milliseconds HubService::timeout{12000};

namespace {
const QString kIdeas = QStringLiteral("ideas");
const QString kNetworkErrorText = QStringLiteral("Network error. Please try again.");
const QString kLoadFailedText = QStringLiteral("Could not load ideas.");
const QString kPostFailedText = QStringLiteral("Could not post your idea.");
const QString kSaveFailedText = QStringLiteral("Could not save your changes.");
const QString kDeleteFailedText = QStringLiteral("Could not delete your idea.");
const QString kVoteFailedText = QStringLiteral("Could not update your vote.");

ApiRequest hubRequest(ApiRequest request)
{
    request.tokenIfAny().deadline(HubService::timeout);
    if (!request.jsonBody())
        request.header("Content-Type", "application/json");
    return request;
}

bool isJson(const QByteArray &body)
{
    QJsonParseError error{};
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

// A call whose answer is one idea. An id that would name no idea sends nothing.
QCoro::Task<ValueOrError<Idea>> ideaCall(ApiRequest request, QString fallback)
{
    if (!request.isValid())
        co_return ValueOrError<Idea>{std::nullopt, fallback};
    try {
        const ApiRequest sent = hubRequest(request);
        const ApiReply reply = co_await ApiClient::hub().send(sent);
        if (reply.ok() && !isJson(reply.body))
            co_return ValueOrError<Idea>{std::nullopt, kNetworkErrorText, true};
        const QJsonValue data = reply.data();
        if (!reply.ok() || !data.isObject())
            co_return ValueOrError<Idea>{std::nullopt, reply.message(fallback), reply.ok()};
        const Idea idea = Idea::read(JsonReader(data.toObject()));
        co_return ValueOrError<Idea>{idea, std::nullopt};
    } catch (const std::exception &) {
        // No reply, past the deadline, or an idea that cannot be read.
    }
    co_return ValueOrError<Idea>{std::nullopt, kNetworkErrorText, true};
}

QJsonObject ideaBody(const QString &title, const QString &description)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("description"), description}};
}
} // namespace

QCoro::Task<ValueOrError<IdeaPage>> HubService::list(QString sort, QString search, bool mine)
{
    ApiRequest request = ApiRequest::get({"hub", kIdeas})
                             .formQuery()
                             .query(QStringLiteral("sort"), sort)
                             .query(QStringLiteral("page"), QStringLiteral("1"))
                             .query(QStringLiteral("limit"), QStringLiteral("20"));
    if (!search.trimmed().isEmpty())
        request.query(QStringLiteral("q"), search.trimmed());
    if (mine)
        request.query(QStringLiteral("mine"), QStringLiteral("true"));
    try {
        const ApiRequest sent = hubRequest(request);
        const ApiReply reply = co_await ApiClient::hub().send(sent);
        if (reply.status != 200)
            co_return ValueOrError<IdeaPage>{std::nullopt, reply.message(kLoadFailedText)};
        const IdeaPage page = IdeaPage::read(reply.dataObject());
        co_return ValueOrError<IdeaPage>{page, std::nullopt};
    } catch (const std::exception &) {
        // No reply, past the deadline, or a page that cannot be read.
    }
    co_return ValueOrError<IdeaPage>{std::nullopt, kNetworkErrorText};
}

QCoro::Task<ValueOrError<Idea>> HubService::create(QString title, QString description,
                                                   std::optional<QString> imageToken,
                                                   std::optional<QString> assetSymbol)
{
    QJsonObject body = ideaBody(title, description);
    body.insert(QStringLiteral("category"), wire(IdeaCategory::feature));
    if (imageToken && !imageToken->isEmpty())
        body.insert(QStringLiteral("imageToken"), *imageToken);
    if (assetSymbol && !assetSymbol->isEmpty())
        body.insert(QStringLiteral("assetSymbol"), *assetSymbol);
    const ApiRequest request = ApiRequest::post({"hub", kIdeas}).body(body);
    return ideaCall(request, kPostFailedText);
}

QCoro::Task<ValueOrError<Idea>> HubService::update(QString id, QString title, QString description,
                                                   std::optional<QString> imageToken,
                                                   std::optional<QString> assetSymbol)
{
    QJsonObject body = ideaBody(title, description);
    if (imageToken)
        body.insert(QStringLiteral("imageToken"), *imageToken);
    if (assetSymbol)
        body.insert(QStringLiteral("assetSymbol"), *assetSymbol);
    const ApiRequest request = ApiRequest::patch({"hub", kIdeas, id}).body(body);
    return ideaCall(request, kSaveFailedText);
}

QCoro::Task<std::optional<QString>> HubService::remove(QString id)
{
    const ApiRequest request = ApiRequest::remove({"hub", kIdeas, id});
    if (!request.isValid())
        co_return kDeleteFailedText;
    try {
        const ApiRequest sent = hubRequest(request);
        const ApiReply reply = co_await ApiClient::hub().send(sent);
        if (reply.ok())
            co_return std::nullopt;
        co_return reply.message(kDeleteFailedText);
    } catch (const std::exception &) {
        // No reply, or past the deadline.
    }
    co_return kNetworkErrorText;
}

QCoro::Task<ValueOrError<Idea>> HubService::toggleUpvote(QString id)
{
    const ApiRequest request = ApiRequest::post({"hub", kIdeas, id, "upvote"});
    return ideaCall(request, kVoteFailedText);
}

QCoro::Task<ValueOrError<Idea>> HubService::toggleDownvote(QString id)
{
    const ApiRequest request = ApiRequest::post({"hub", kIdeas, id, "downvote"});
    return ideaCall(request, kVoteFailedText);
}

} // namespace talvix
