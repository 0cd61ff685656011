#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/errors.h"
#include "core/in-worker.h"
#include "core/intent.h"
#include "core/json-reader.h"
#include "core/record-page.h"
#include "core/text-pool.h"
#include "services/shared-texts.h"

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace talvix {

// A path below a service base, one item per segment. Each item is percent-encoded on its own, so a "/",
// "?" or "%" inside an id stays inside its segment.
using ApiPath = QStringList;

// One call to a service base, built as a value before it is awaited (GCC 12 mishandles a request built
// inside a co_await expression). By default it carries the signed-in user's bearer token.
class ApiRequest
{
public:
    enum class Method
    {
        get,
        post,
        put,
        patch,
        remove, // DELETE
    };

    // Deadlines fitted to what a call carries (tests shorten them). A request that names none has
    // HttpClient::standardDeadline (30 s): a record, a page, a send.
    // A figure polled every few seconds (an order book, open orders): 10 s, so that a view that says it is
    // live stops saying so soon after its polls stop answering.
    static std::chrono::milliseconds liveDeadline;
    // A history that grows with the user's data (closed positions, past orders, transfers, a chart's range,
    // every market of an exchange): 120 s.
    static std::chrono::milliseconds historyDeadline;

    static ApiRequest get(ApiPath path) { return ApiRequest(Method::get, std::move(path)); }
    static ApiRequest post(ApiPath path) { return ApiRequest(Method::post, std::move(path)); }
    static ApiRequest put(ApiPath path) { return ApiRequest(Method::put, std::move(path)); }
    static ApiRequest patch(ApiPath path) { return ApiRequest(Method::patch, std::move(path)); }
    static ApiRequest remove(ApiPath path) { return ApiRequest(Method::remove, std::move(path)); }

    // The builders below change this request and return it, for chains such as
    // `const ApiRequest request = ApiRequest::post(path).body(body).deadline(AuthService::timeout);`
    // (a copy in a local: a reference to the temporary would dangle).

    // Appends a query item; name and value are percent-encoded.
    ApiRequest &query(const QString &name, const QString &value);
    // A JSON body, sent with Content-Type application/json.
    ApiRequest &body(const QJsonObject &body);
    ApiRequest &body(const QJsonArray &body);
    // A JSON body too long to hold, written into the file at `path` (off the UI thread) and sent from it;
    // the file must stay until the call ends, which may send it twice (after a renewal).
    ApiRequest &bodyFile(QString path);
    // The reply's body goes into the file at `path`, which must exist, as it arrives, and the reply's body
    // stays empty: for a reply that is only saved.
    ApiRequest &replyInto(QString path);
    ApiRequest &header(const QByteArray &name, const QByteArray &value);
    // A time limit for the whole exchange, in place of the standard one; past it the call throws
    // NetworkError.
    ApiRequest &deadline(std::chrono::milliseconds deadline);
    // Sent without any bearer token (sign-in, registration, uploads).
    ApiRequest &noAuth();
    // Sent with this token instead of the one AuthService holds (sign-out with the token it ends).
    ApiRequest &bearer(const QString &token);
    // When the token must be refreshed and the refresh is refused, the session stays as it is instead of
    // ending (getValidToken's triggerOnExpiry false): the call then finds no token.
    ApiRequest &keepSessionOnExpiry();
    // What a refused renewal met by a call does to the session. Work outside the window (desktop banners,
    // the tray's total) keeps it and leaves the end to the calls the user makes and the session's watch.
    enum class OnRefusedRenewal
    {
        endSession,
        keepSession, // as keepSessionOnExpiry()
    };
    // The query is written the way a web form writes it: a space becomes "+" instead of "%20".
    ApiRequest &formQuery();
    // Carries the user's bearer token when there is one, and goes out without it otherwise; a refused
    // refresh leaves the session as it is.
    ApiRequest &tokenIfAny();

    // False when a path segment is empty, "." or "..", which would name another resource: such a
    // request is never sent, and the caller gives its own answer instead.
    bool isValid() const;

    QByteArray methodName() const;
    const ApiPath &path() const { return _path; }
    const QList<QPair<QString, QString>> &queryItems() const { return _query; }
    const std::optional<QJsonDocument> &jsonBody() const { return _body; }
    const std::optional<QString> &bodyFile() const { return _bodyFile; }
    const std::optional<QString> &replyFile() const { return _replyFile; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return _headers; }
    std::optional<std::chrono::milliseconds> deadline() const { return _deadline; }

    enum class Auth
    {
        session, // AuthService::getValidToken
        none,
        token,    // the token given to bearer()
        optional, // the session's token when there is one, else none
    };
    Auth auth() const { return _auth; }
    const QString &token() const { return _token; }
    bool endsSessionOnExpiry() const { return _endsSessionOnExpiry; }
    bool isFormQuery() const { return _formQuery; }

private:
    ApiRequest(Method method, ApiPath path) : _method(method), _path(std::move(path)) {}

    Method _method;
    ApiPath _path;
    QList<QPair<QString, QString>> _query;
    std::optional<QJsonDocument> _body;
    std::optional<QString> _bodyFile;
    std::optional<QString> _replyFile;
    QList<QPair<QByteArray, QByteArray>> _headers;
    std::optional<std::chrono::milliseconds> _deadline;
    Auth _auth = Auth::session;
    QString _token;
    bool _endsSessionOnExpiry = true;
    bool _formQuery = false;
};

// How much of a refused reply goes to the log.
enum class LoggedBody
{
    whole,
    // Only the service's message: replies of the sign-in, registration and refresh calls are not for
    // the log.
    messageOnly,
};

// The answer to one ApiRequest: any HTTP reply, whatever its status, or "not sent" while signed out.
// The readers throw JsonTypeError when the reply has not the shape they require, and NetworkError when it
// was cut short (json()).
struct ApiReply
{
    int status = 0;
    QByteArray body;
    // The request wanted the user's token and there was none: nothing was sent, status is 0. Also set on
    // a 401 to the session's token when that session was signed out or replaced while the call ran, or
    // could not be renewed (the refresh was refused).
    bool signedOut = false;
    // See HttpResponse::lengthAnnounced.
    bool lengthAnnounced = false;

    // 200 or 201.
    bool ok() const { return status == 200 || status == 201; }

    // The body parsed, once for all the readers below (the body is not changed after the first); missing
    // when it is no JSON. A body whose length was not announced and that ends before its JSON does (nothing
    // at all, or the start of a JSON text: JsonValue::endsEarly) lost its end on the way, which Qt does not
    // always tell of a chunked or close-delimited reply: it throws NetworkError, as a reply cut short does.
    const JsonValue &json() const;
    // The body's `data` member; missing when it has none or the body is no JSON object.
    JsonValue data() const;
    // The body, which must be a JSON object.
    JsonReader bodyObject() const;
    // `data`, which must be an object.
    JsonReader dataObject() const;
    // `data`, which must be a list.
    JsonValue dataList() const;
    // `data`, or the whole body (object or list) when `data` is missing or null.
    JsonValue dataOrBody() const;
    // dataOrBody, which must be an object.
    JsonReader payload() const;

    // The body's `message` when it is a text (even an empty one), or a list whose items are joined with
    // line feeds; otherwise, and for a body that is empty or no JSON object, the fallback. Messages are
    // shown, so they are cut to a paragraph (JsonReader::shown). A refusal may come without a body, so an
    // empty one is not taken for a cut reply here.
    QString message(const QString &fallback) const;
    // The same, but an empty text gives the fallback too.
    QString nonEmptyMessage(const QString &fallback) const;
    // The body's `message` when it is a text, or the first item of a list; the fallback for an empty text or
    // list, or when there is none.
    QString firstLine(const QString &fallback) const;
    // The body's `message` when it is a text; none otherwise.
    std::optional<QString> messageText() const;

    // "❌ <what> failed: <status> <body>"; with messageOnly the service's message stands for the body (none
    // when the body was cut).
    void logRefused(const QString &what, LoggedBody logged = LoggedBody::whole) const;

    mutable std::optional<JsonValue> parsed{}; // json(), once asked for
    mutable bool cutShort = false;             // what json() found with it

private:
    JsonValue messageValue() const;
};

// "❌ <what> error: <error>", for a call that turns a thrown failure into its own answer.
void logCallError(const QString &what, const std::exception &error);

struct CallTexts;
namespace detail {
// The failure of a call that got no reply, or one cut short (`error`, logged).
ApiFailure noReply(const CallTexts &texts, const std::exception &error);
} // namespace detail

// What a call is named in the log, and what each of its failures reads as. Keep one as a constant or a
// named local: never build it inside a co_await expression (GCC 12 destroys it twice).
struct CallTexts
{
    // How a refusal's text is found.
    enum class Message
    {
        shown,            // the reply's `message` (a text, or a list of lines), else `refused`
        shownUnlessEmpty, // the same, but an empty message gives `refused`
        firstLine,        // the reply's `message`, or the first item of a list; an empty one gives `refused`
        ignored,          // always `refused`
    };

    QString what{}; // "❌ <what> failed: <status> <body>", "❌ <what> error: <error>"
    QString refused{};
    Message message = Message::shown;
    // Statuses whose refusal reads as a text of its own, whatever the reply says (such as 404).
    QList<QPair<int, QString>> statusTexts{};
    QString signedOut = kSessionExpiredSignInText;
    QString noReply = kConnectionErrorText;
    LoggedBody logged = LoggedBody::whole;

    // The text of a refusal by `reply`.
    QString refusal(const ApiReply &reply) const;
};

// Which statuses a call takes as success.
enum class Accepts
{
    ok,          // 200
    okOrCreated, // 200 or 201
};

class ApiClient;

namespace detail {
QCoro::Task<ApiResult<ApiReply>> call(ApiClient client, ApiRequest request, CallTexts texts, Accepts accepts);
template <typename T, typename Read>
QCoro::Task<ApiResult<T>> read(ApiClient client, ApiRequest request, CallTexts texts, Read read,
                               Accepts accepts);
} // namespace detail

// The requests of one service base (the service origin followed by /api/30xx), named by area.
class ApiClient
{
public:
    // Accounts, user, goal and export.
    static constexpr ApiClient account() { return ApiClient(3001); }
    static constexpr ApiClient files() { return ApiClient(3002); }
    static constexpr ApiClient notifications() { return ApiClient(3003); }
    // Markets and price alerts.
    static constexpr ApiClient markets() { return ApiClient(3004); }
    static constexpr ApiClient wallets() { return ApiClient(3005); }
    // Exchange connections, trading, leaderboard and journal.
    static constexpr ApiClient exchange() { return ApiClient(3006); }
    static constexpr ApiClient telegram() { return ApiClient(3007); }
    static constexpr ApiClient support() { return ApiClient(3008); }
    // The idea hub.
    static constexpr ApiClient hub() { return ApiClient(3010); }

    // A reply of at least this many bytes is read into its records off the UI thread, which only takes them;
    // a shorter one costs the UI thread less than handing it over would.
    static inline qsizetype workerReadBytes = 64 * 1024;

    // The same requests, under `rule` when one meets a refused renewal of the session: what runs outside the
    // window (the tray's total, desktop banners) asks with keepSession, so that no poll of theirs ends it.
    constexpr ApiClient onRefusedRenewal(ApiRequest::OnRefusedRenewal rule) const
    {
        ApiClient client = *this;
        client._onRefusedRenewal = rule;
        return client;
    }

    QString base() const;
    // The full address of a request (path and query); empty for an invalid one. For links that are
    // opened or downloaded elsewhere, such as an image of the file service.
    QUrl url(const ApiRequest &request) const;

    // Sends the request: with its bearer token unless it asks for none, its JSON body and deadline.
    // Signed out (no token for a request that wants one): nothing is sent, the reply says signedOut.
    // A 401 to the session's token renews the session (one refresh for all the calls refused together)
    // and sends the call once more with the new token, whatever its method: a 401 means the service did
    // nothing. A refused refresh ends the session (unless the request keeps it) and the reply says
    // signedOut. A request with its own token (bearer) or without one is never sent again.
    // No HTTP reply at all throws NetworkError, and so does a call whose session needs a renewal that met
    // passing trouble (the session stays), and so do the readers of a reply that lost its end
    // (ApiReply::json); an invalid request throws std::invalid_argument, and a body or reply file that
    // cannot be read or written FileError.
    // Not a coroutine: it takes the request by reference, so callers await it without a temporary.
    QCoro::Task<ApiReply> send(const ApiRequest &request) const;

    // The calls below give one ApiResult and throw nothing of the network or of a reply's shape: no reply
    // (or one whose body was cut short) is ApiFailureKind::noReply, a refusal (logged) reads as `texts` say,
    // a reply that cannot be read is the wrong shape; an invalid request is not sent and reads as a refusal.
    // A long reply is read in a worker (workerReadBytes), so `read` reads nothing but the reply; texts that
    // repeat across its records can be kept once (TextPool::shared).

    // The reply of an accepted call.
    QCoro::Task<ApiResult<ApiReply>> call(const ApiRequest &request, const CallTexts &texts,
                                          Accepts accepts = Accepts::ok) const
    {
        return detail::call(*this, request, texts, accepts);
    }
    // What `read` makes of an accepted reply; it throws JsonTypeError on a reply it cannot read.
    template <typename Read, typename T = std::invoke_result_t<Read, const ApiReply &>>
    QCoro::Task<ApiResult<T>> read(const ApiRequest &request, const CallTexts &texts, Read read,
                                   Accepts accepts = Accepts::ok) const
    {
        return detail::read<T>(*this, request, texts, std::move(read), accepts);
    }
    // `data`, an object, read as one Record.
    template <typename Record>
    QCoro::Task<ApiResult<Record>> object(const ApiRequest &request, const CallTexts &texts) const
    {
        return read(request, texts, [](const ApiReply &reply) { return Record::read(reply.dataObject()); });
    }
    // `data`, a list of objects, each read as a Record.
    template <typename Record>
    QCoro::Task<ApiResult<QList<Record>>> list(const ApiRequest &request, const CallTexts &texts) const
    {
        return read(request, texts, [](const ApiReply &reply) {
            return JsonReader::readObjectList(reply.dataList(), Record::read, true);
        });
    }
    // One page of a paged list: the body holds `data`, `total`, `page` and `pages`.
    template <typename Record>
    QCoro::Task<ApiResult<RecordPage<Record>>> page(const ApiRequest &request, const CallTexts &texts,
                                                    int page) const
    {
        return read(request, texts, [page](const ApiReply &reply) {
            return RecordPage<Record>::read(reply.bodyObject(), page);
        });
    }
    // A change whose reply carries nothing the caller reads.
    QCoro::Task<ApiResult<>> change(const ApiRequest &request, const CallTexts &texts,
                                    Accepts accepts = Accepts::okOrCreated) const
    {
        return read(
            request, texts, [](const ApiReply &) { return Accepted(); }, accepts);
    }

    // A send that makes, moves or removes something, its accepted reply read by `read`: built here, sent
    // only by a Submit (state/submit.h), which reconciles it when its outcome is not known.
    template <typename Read, typename T = std::invoke_result_t<Read, const ApiReply &>>
    Intent<T> intent(const ApiRequest &request, const CallTexts &texts, Read read,
                     Accepts accepts = Accepts::okOrCreated) const
    {
        return Intent<T>([client = *this, request, texts, read, accepts] {
            return detail::read<T>(client, request, texts, read, accepts);
        });
    }
    // The same, for a send whose reply carries nothing the caller reads.
    Intent<> changeIntent(const ApiRequest &request, const CallTexts &texts,
                          Accepts accepts = Accepts::okOrCreated) const
    {
        return intent(
            request, texts, [](const ApiReply &) { return Accepted(); }, accepts);
    }

private:
    constexpr explicit ApiClient(int service) : _service(service) {}

    int _service;
    ApiRequest::OnRefusedRenewal _onRefusedRenewal = ApiRequest::OnRefusedRenewal::endSession;
};

namespace detail {
template <typename T, typename Read> T readPooled(const Read &read, const ApiReply &reply)
{
    const TextPool pool;
    return read(reply);
}

template <typename T, typename Read>
QCoro::Task<ApiResult<T>> read(ApiClient client, ApiRequest request, CallTexts texts, Read read,
                               Accepts accepts)
{
    const ApiResult<ApiReply> reply = co_await call(client, request, texts, accepts);
    if (!reply)
        co_return reply.failure();
    try {
        if (reply->body.size() < ApiClient::workerReadBytes) {
            T value = readPooled<T>(read, *reply);
            co_return value;
        }
        auto job = [read, answer = *reply] { return readPooled<T>(read, answer); };
        QCoro::Task<T> reading = inWorker(std::move(job));
        T value = co_await std::move(reading);
        co_return value;
    } catch (const JsonTypeError &e) {
        logCallError(texts.what, e);
    } catch (const NetworkError &e) {
        // The reply lost its end on the way: as good as none.
        ApiFailure unanswered = noReply(texts, e);
        co_return unanswered;
    }
    // Whatever the call, a reply it cannot read says so: not the connection, nor the service's refusal.
    ApiFailure failure{ApiFailureKind::wrongShape, kUnexpectedResponseText, reply->status};
    co_return failure;
}
} // namespace detail

} // namespace talvix
