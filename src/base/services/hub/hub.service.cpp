/*
 * Sends the calls of the feedback board: listing, posting, editing, deleting and voting on ideas.
 * Each method builds a request and its failure texts; hubRequest then adds the token, the deadline
 * and the content type just before sending. Listing and deleting go straight to ApiClient::hub(),
 * while the calls answered with one idea share sendForIdea. Posting and editing wrap that send in
 * an Intent, so the request is complete before anything goes out.
 */
#include "hub.service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/json-reader.h"
#include "services/api-client.h"

namespace talvix {

// Twelve seconds. hubRequest reads it for each request, so a new value applies to requests
// prepared after the change.
std::chrono::milliseconds HubService::timeout{12000};

namespace {
const QString kIdeas = QStringLiteral("ideas");
const QString kNetworkErrorText = QStringLiteral("Network error. Please try again.");
const QString kLoadFailedText = QStringLiteral("Could not load ideas.");
const QString kPostFailedText = QStringLiteral("Could not post your idea.");
const QString kSaveFailedText = QStringLiteral("Could not save your changes.");
const QString kDeleteFailedText = QStringLiteral("Could not delete your idea.");
const QString kVoteFailedText = QStringLiteral("Could not update your vote.");

// Works on its own copy, so the caller's request stays as it was. Requests without a body, such as
// a list, a delete or a vote, get the JSON content type here as well.
ApiRequest hubRequest(ApiRequest request)
{
    request.tokenIfAny().deadline(HubService::timeout);
    if (!request.jsonBody())
        request.header("Content-Type", "application/json");
    return request;
}

// A call whose answer is one idea. An accepted reply in JSON that holds none reads as the service's message,
// as a refusal does; the service may have done what was asked all the same.
QCoro::Task<ApiResult<Idea>> sendForIdea(ApiRequest request, CallTexts texts)
{
    // Runs on accepted replies only. A 201 whose "data" is a list, for example, becomes a
    // wrongShape failure that keeps the status 201; an object is read as the idea.
    const auto read = [refused = texts.refused](const ApiReply &reply) -> ApiResult<Idea> {
        if (reply.json().type() != JsonValue::Type::missing && !reply.data().isObject()) {
            ApiFailure noIdea{ApiFailureKind::wrongShape, reply.message(refused), reply.status};
            return noIdea;
        }
        return Idea::read(reply.dataObject());
    };
    // Kept in a local of the coroutine, so it lives until the answer is in.
    const ApiRequest sent = hubRequest(request);
    // Started outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    QCoro::Task<ApiResult<ApiResult<Idea>>> calling =
        ApiClient::hub().read(sent, texts, read, Accepts::okOrCreated);
    const ApiResult<ApiResult<Idea>> answer = co_await std::move(calling);
    // There are two layers of result. The outer one fails when the call itself did; the inner one,
    // returned below, holds the idea or the failure made by the lambda above.
    if (!answer)
        co_return answer.failure();
    co_return answer.value();
}

// The texts of a call whose failures without a reply read as a network error.
CallTexts hubTexts(const QString &what, const QString &refused)
{
    return {.what = what, .refused = refused, .noReply = kNetworkErrorText};
}

// Both members are always written, even when empty, and neither is trimmed.
QJsonObject ideaBody(const QString &title, const QString &description)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("description"), description}};
}
} // namespace

QCoro::Task<ApiResult<IdeaPage>> HubService::list(QString sort, QString search, bool mine, int page)
{
    // Static, so the texts are built on the first call and stay valid while the task runs on.
    static const CallTexts texts = hubTexts(QStringLiteral("Ideas"), kLoadFailedText);
    ApiRequest request = ApiRequest::get({"hub", kIdeas})
                             .formQuery()
                             .query(QStringLiteral("sort"), sort)
                             .query(QStringLiteral("page"), QString::number(page))
                             .query(QStringLiteral("limit"), QStringLiteral("20"));
    // A search of "  btc " is sent as "btc"; one of blanks only leaves "q" out.
    if (!search.trimmed().isEmpty())
        request.query(QStringLiteral("q"), search.trimmed());
    // False is expressed by leaving the parameter out, not by sending "false".
    if (mine)
        request.query(QStringLiteral("mine"), QStringLiteral("true"));
    const ApiRequest sent = hubRequest(request);
    return ApiClient::hub().read(sent, texts,
                                 [](const ApiReply &reply) { return IdeaPage::read(reply.dataObject()); });
}

Intent<Idea> HubService::create(QString title, QString description, std::optional<QString> imageToken,
                                std::optional<QString> assetSymbol)
{
    static const CallTexts texts = hubTexts(QStringLiteral("Idea post"), kPostFailedText);
    QJsonObject body = ideaBody(title, description);
    body.insert(QStringLiteral("category"), wire(IdeaCategory::feature));
    // A new idea has nothing to replace, so an empty token or symbol is left out like an absent
    // one.
    if (imageToken && !imageToken->isEmpty())
        body.insert(QStringLiteral("imageToken"), *imageToken);
    if (assetSymbol && !assetSymbol->isEmpty())
        body.insert(QStringLiteral("assetSymbol"), *assetSymbol);
    const ApiRequest request = ApiRequest::post({"hub", kIdeas}).body(body);
    // The intent can outlive this call, so it holds its own copy of the request. The texts need no
    // capture only because they are static.
    return Intent<Idea>([request] { return sendForIdea(request, texts); });
}

Intent<Idea> HubService::update(QString id, QString title, QString description,
                                std::optional<QString> imageToken, std::optional<QString> assetSymbol)
{
    static const CallTexts texts = hubTexts(QStringLiteral("Idea save"), kSaveFailedText);
    QJsonObject body = ideaBody(title, description);
    // Unlike in create, an empty text is sent: nullopt leaves the key out, "" writes it with an
    // empty value. An edit can thus tell "not mentioned" from "empty".
    if (imageToken)
        body.insert(QStringLiteral("imageToken"), *imageToken);
    if (assetSymbol)
        body.insert(QStringLiteral("assetSymbol"), *assetSymbol);
    const ApiRequest request = ApiRequest::patch({"hub", kIdeas, id}).body(body);
    return Intent<Idea>([request] { return sendForIdea(request, texts); });
}

// No idea is expected back, so this skips sendForIdea and has to call hubRequest itself.
QCoro::Task<ApiResult<>> HubService::remove(QString id)
{
    static const CallTexts texts = hubTexts(QStringLiteral("Idea delete"), kDeleteFailedText);
    const ApiRequest request = hubRequest(ApiRequest::remove({"hub", kIdeas, id}));
    return ApiClient::hub().change(request, texts);
}

// The path names the idea and the kind of vote, not the state wanted, so a repeated call is
// another toggle and not a harmless resend. Take the new counts from the idea returned.
QCoro::Task<ApiResult<Idea>> HubService::toggleUpvote(QString id)
{
    static const CallTexts texts = hubTexts(QStringLiteral("Upvote"), kVoteFailedText);
    const ApiRequest request = ApiRequest::post({"hub", kIdeas, id, "upvote"});
    return sendForIdea(request, texts);
}

// Differs from toggleUpvote in the path and the name of the call; the failure text is shared.
QCoro::Task<ApiResult<Idea>> HubService::toggleDownvote(QString id)
{
    static const CallTexts texts = hubTexts(QStringLiteral("Downvote"), kVoteFailedText);
    const ApiRequest request = ApiRequest::post({"hub", kIdeas, id, "downvote"});
    return sendForIdea(request, texts);
}

} // namespace talvix
