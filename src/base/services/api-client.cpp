/*
 * Builds service requests, sends them with the right authorization and turns replies into results
 * or failure texts. ApiRequest gathers the parts; ApiClient::send() forms the address and passes
 * both to sendRequest(), which fetches the session's token, sends, and after a 401 renews the
 * session and repeats the call once. detail::call() wraps this: it turns a NetworkError, a
 * signed-out reply or a refused status into an ApiFailure and returns an accepted ApiReply, whose
 * readers parse the body on first use. Readers may therefore throw NetworkError long after the
 * reply came.
 */
#include "api-client.h"

#include <QDebug>

#include "core/errors.h"
#include "core/http-client.h"
#include "state/api-config.h"
#include "state/token-provider.h"

#include <algorithm>
#include <stdexcept>

namespace talvix {

namespace {

QPair<QByteArray, QByteArray> bearerHeader(const QString &token)
{
    return {"Authorization", "Bearer " + token.toUtf8()};
}

// Takes its arguments by value because it is suspended several times, and a reference could
// outlive what the caller passed.
QCoro::Task<ApiReply> sendRequest(QUrl url, ApiRequest request)
{
    // Raised before anything is sent. detail::call() checks isValid() itself beforehand, so its
    // callers get a refusal instead of this exception.
    if (!request.isValid())
        throw std::invalid_argument("a path segment is empty, \".\" or \"..\"");
    HttpRequest http;
    http.method = request.methodName();
    http.url = url;
    // A body from a file is announced as JSON just like one built in memory.
    if (request.jsonBody() || request.bodyFile()) {
        http.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        if (request.jsonBody())
            http.body = request.jsonBody()->toJson(QJsonDocument::Compact);
        http.bodyFile = request.bodyFile();
    }
    http.replyFile = request.replyFile();
    http.headers += request.headers();
    http.deadline = request.deadline();
    // A token given by the caller leaves sessionToken empty, so a 401 to it is handed back as it
    // is, without renewal or repeat.
    if (request.auth() == ApiRequest::Auth::token)
        http.headers.append(bearerHeader(request.token()));
    // The session's token that went out, and that session by its epoch.
    std::optional<QString> sessionToken;
    quint64 session = 0;
    if (request.auth() == ApiRequest::Auth::session || request.auth() == ApiRequest::Auth::optional) {
        const std::optional<QString> token =
            co_await TokenProvider::instance().validToken(request.endsSessionOnExpiry());
        // The order of the next checks matters. A stalled renewal comes first, so that a call with
        // an optional token fails too instead of going out as an anonymous one. Then a call that
        // needs the session ends unsent, while an optional one goes on without a token.
        const bool none = !token || token->isEmpty();
        // Passing trouble kept the session from being renewed: it stays, and the call reads as unanswered.
        if (none && TokenProvider::instance().renewalStalled())
            throw NetworkError("the session could not be renewed: the service did not answer");
        if (none && request.auth() == ApiRequest::Auth::session) {
            ApiReply notSent;
            notSent.signedOut = true;
            co_return notSent;
        }
        if (!none) {
            sessionToken = token;
            // Read right after the token with no suspension in between, so that both belong to the
            // same session.
            session = TokenProvider::instance().sessionEpoch();
        }
    }
    // http itself stays without the session's header, since the repeat below starts from it again
    // and would otherwise carry two Authorization headers.
    HttpRequest first = http;
    if (sessionToken)
        first.headers.append(bearerHeader(*sessionToken));
    HttpResponse response = co_await HttpClient::send(first);
    bool signedOut = false;
    // A 401 to the session's token: the service did nothing with the call. The session is renewed once and
    // the call goes once more with the new token; a session signed out, replaced or not renewable meanwhile
    // makes the call one of a signed-out user, and the refusal says nothing of a session held now.
    if (response.status == 401 && sessionToken) {
        const TokenProvider::Renewal renewal = co_await TokenProvider::instance().renewRefused(
            *sessionToken, session, request.endsSessionOnExpiry());
        if (renewal.token) {
            HttpRequest again = http;
            again.headers.append(bearerHeader(*renewal.token));
            session = TokenProvider::instance().sessionEpoch();
            const HttpResponse repeated = co_await HttpClient::send(again);
            response = repeated;
            // The epoch was read again after the renewal, as the repeat belongs to that state. If
            // it was 5 before the repeat and is 5 afterwards, a second 401 is an ordinary refusal;
            // if it is 6 by then, the session changed on the way and the call counts as signed
            // out.
            signedOut = response.status == 401 && session != TokenProvider::instance().sessionEpoch();
        } else if (renewal.sessionGone) {
            signedOut = true;
        } else {
            // Passing trouble met the renewal: the service did nothing with the call, and the session stays.
            throw NetworkError("the session could not be renewed: the service did not answer");
        }
    }
    ApiReply reply;
    reply.status = response.status;
    reply.body = response.body;
    reply.lengthAnnounced = response.lengthAnnounced;
    reply.signedOut = signedOut;
    co_return reply;
}

} // namespace

std::chrono::milliseconds ApiRequest::liveDeadline{10000};
std::chrono::milliseconds ApiRequest::historyDeadline{120000};

ApiRequest &ApiRequest::query(const QString &name, const QString &value)
{
    // Items keep their order, and a repeated name is kept as a second item; encoding waits until
    // ApiClient::url().
    _query.append({name, value});
    return *this;
}

ApiRequest &ApiRequest::body(const QJsonObject &body)
{
    _body = QJsonDocument(body);
    return *this;
}

ApiRequest &ApiRequest::body(const QJsonArray &body)
{
    _body = QJsonDocument(body);
    return *this;
}

ApiRequest &ApiRequest::bodyFile(QString path)
{
    _bodyFile = std::move(path);
    return *this;
}

ApiRequest &ApiRequest::replyInto(QString path)
{
    _replyFile = std::move(path);
    return *this;
}

ApiRequest &ApiRequest::header(const QByteArray &name, const QByteArray &value)
{
    _headers.append({name, value});
    return *this;
}

ApiRequest &ApiRequest::deadline(std::chrono::milliseconds deadline)
{
    _deadline = deadline;
    return *this;
}

ApiRequest &ApiRequest::noAuth()
{
    // noAuth(), bearer() and tokenIfAny() all set the same field, so the last one called decides.
    _auth = Auth::none;
    return *this;
}

ApiRequest &ApiRequest::bearer(const QString &token)
{
    _auth = Auth::token;
    _token = token;
    return *this;
}

ApiRequest &ApiRequest::keepSessionOnExpiry()
{
    _endsSessionOnExpiry = false;
    return *this;
}

ApiRequest &ApiRequest::formQuery()
{
    _formQuery = true;
    return *this;
}

ApiRequest &ApiRequest::tokenIfAny()
{
    _auth = Auth::optional;
    // A call that can do without a token must not end the session when its renewal is refused.
    _endsSessionOnExpiry = false;
    return *this;
}

bool ApiRequest::isValid() const
{
    // Percent-encoding leaves dots as they are, so ".." could climb to another path, and an empty
    // segment would leave a double slash. "..." passes, and so does a path without segments.
    for (const QString &segment : _path) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QByteArray ApiRequest::methodName() const
{
    switch (_method) {
    case Method::get:
        return "GET";
    case Method::post:
        return "POST";
    case Method::put:
        return "PUT";
    case Method::patch:
        return "PATCH";
    case Method::remove:
        return "DELETE";
    }
    return {};
}

const JsonValue &ApiReply::json() const
{
    // Parses once and keeps both outcomes, so later calls neither parse again nor miss the cut: a
    // shortened body throws on each call.
    if (!parsed) {
        parsed = JsonValue::parse(body);
        // A cut is assumed only when no length was announced, nothing could be parsed and the text
        // stops in the middle, as {"data":[1,2 does. Other unreadable bodies just give a missing
        // value.
        cutShort =
            !lengthAnnounced && parsed->type() == JsonValue::Type::missing && JsonValue::endsEarly(body);
    }
    if (cutShort)
        throw NetworkError("reply cut short: its JSON ends before its text does");
    return *parsed;
}

JsonValue ApiReply::messageValue() const
{
    // A blank body is answered before json() is asked, which could take it for a cut reply and
    // throw. A refusal without a body thus stays a refusal with its status.
    const bool empty = std::all_of(body.begin(), body.end(),
                                   [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    return empty ? JsonValue() : json().toObject().value(QStringLiteral("message"));
}

JsonValue ApiReply::data() const
{
    return json().toObject().value(QStringLiteral("data"));
}

JsonReader ApiReply::bodyObject() const
{
    if (!json().isObject())
        JsonReader::throwTypeError(QStringLiteral("reply"), QStringLiteral("an object"));
    return json().toObject();
}

JsonReader ApiReply::dataObject() const
{
    const JsonValue value = data();
    if (!value.isObject())
        JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("an object"));
    return value.toObject();
}

JsonValue ApiReply::dataList() const
{
    JsonValue value = data();
    if (!value.isList())
        JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("a list"));
    return value;
}

JsonValue ApiReply::dataOrBody() const
{
    // A present data value wins whatever its type: {"data":5} gives 5, and {"sessions":[]} gives
    // the whole object. A body that is neither object nor list gives the missing value.
    const JsonValue value = data();
    if (value.isPresent() || !(json().isObject() || json().isList()))
        return value;
    return json();
}

JsonReader ApiReply::payload() const
{
    const JsonValue value = dataOrBody();
    if (!value.isObject())
        JsonReader::throwTypeError(QStringLiteral("data"), QStringLiteral("an object"));
    return value.toObject();
}

QString ApiReply::message(const QString &fallback) const
{
    // A text is given even when it is empty, a list such as ["a","b"] becomes two lines, and
    // anything else gives the fallback. nonEmptyMessage() is the variant that replaces an empty
    // text.
    const JsonValue value = messageValue();
    if (value.isText())
        return JsonReader::shown(value.toString(), JsonReader::kParagraphLength);
    if (!value.isList())
        return fallback;
    QStringList lines;
    for (const JsonValue &item : value.items())
        lines << item.toText();
    return JsonReader::shown(lines.join(QLatin1Char('\n')), JsonReader::kParagraphLength);
}

QString ApiReply::nonEmptyMessage(const QString &fallback) const
{
    const std::optional<QString> text = messageText();
    return text && text->isEmpty() ? fallback : message(fallback);
}

QString ApiReply::firstLine(const QString &fallback) const
{
    // Picks the first entry of a list, but gives a text message whole up to the length limit, even
    // with several lines. An empty text or list ends at the fallback.
    const JsonValue value = messageValue();
    if (value.isText() && !value.toString().isEmpty())
        return JsonReader::shown(value.toString(), JsonReader::kParagraphLength);
    const QList<JsonValue> lines = value.items();
    if (!lines.isEmpty())
        return JsonReader::shown(lines.first().toText(), JsonReader::kParagraphLength);
    return fallback;
}

std::optional<QString> ApiReply::messageText() const
{
    const JsonValue value = messageValue();
    if (!value.isText())
        return std::nullopt;
    return JsonReader::shown(value.toString(), JsonReader::kParagraphLength);
}

void ApiReply::logRefused(const QString &what, LoggedBody logged) const
{
    QString shown;
    if (logged == LoggedBody::whole) {
        shown = QString::fromUtf8(body);
    } else {
        try {
            shown = message(QString());
        } catch (const NetworkError &) {
            // A refusal read by its status alone may have lost the end of its body: no message then.
        }
    }
    // All three values are filled in by one arg() call, so a "%1" inside the service's message is
    // printed and not replaced.
    qWarning().noquote() << QStringLiteral("❌ %1 failed: %2 %3").arg(what, QString::number(status), shown);
}

void logCallError(const QString &what, const std::exception &error)
{
    qWarning().noquote() << QStringLiteral("❌ %1 error: %2").arg(what, QString::fromUtf8(error.what()));
}

QString CallTexts::refusal(const ApiReply &reply) const
{
    // A text set for the status wins over the message mode, so the service's own words are not
    // read for it, and a cut body cannot throw here.
    for (const auto &[status, text] : statusTexts) {
        if (status == reply.status)
            return text;
    }
    switch (message) {
    case Message::shown:
        return reply.message(refused);
    case Message::shownUnlessEmpty:
        return reply.nonEmptyMessage(refused);
    case Message::firstLine:
        return reply.firstLine(refused);
    case Message::ignored:
        break;
    }
    return refused;
}

namespace detail {
ApiFailure noReply(const CallTexts &texts, const std::exception &error)
{
    logCallError(texts.what, error);
    return {ApiFailureKind::noReply, texts.noReply};
}

QCoro::Task<ApiResult<ApiReply>> call(ApiClient client, ApiRequest request, CallTexts texts, Accepts accepts)
{
    if (!request.isValid()) {
        ApiFailure notSent{ApiFailureKind::refused, texts.refused};
        co_return notSent;
    }
    ApiReply reply;
    // Only NetworkError becomes a failure without reply; other exceptions pass on to the caller.
    try {
        reply = co_await client.send(request);
    } catch (const NetworkError &e) {
        ApiFailure unanswered = noReply(texts, e);
        co_return unanswered;
    }
    // Must come before the status check: a call that was never sent has no real status, and one
    // refused after a change of session still carries its 401.
    if (reply.signedOut) {
        ApiFailure signedOut{ApiFailureKind::signedOut, texts.signedOut};
        co_return signedOut;
    }
    if (reply.status == 200 || (accepts == Accepts::okOrCreated && reply.status == 201))
        co_return reply;
    QString refusal;
    try {
        refusal = texts.refusal(reply);
    } catch (const NetworkError &e) {
        // The refusal's message was cut short with the reply: as after any status whose body did not come.
        ApiFailure unanswered = noReply(texts, e);
        co_return unanswered;
    }
    reply.logRefused(texts.what, texts.logged);
    // The status travels with the failure so that callers can react to it, as
    // UserService::fetchMe() does to 401.
    ApiFailure refused{ApiFailureKind::refused, refusal, reply.status};
    co_return refused;
}
} // namespace detail

QString ApiClient::base() const
{
    return ApiConfig::service(_service);
}

QUrl ApiClient::url(const ApiRequest &request) const
{
    // An invalid request gives an empty address, which UserService::avatarUrl() relies on for an
    // empty id.
    if (!request.isValid())
        return {};
    QString text = base();
    // Encoding each segment by itself turns a slash inside it into %2F, so a value cannot add path
    // levels.
    for (const QString &segment : request.path())
        text += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    const auto encoded = [&request](const QString &text) {
        QByteArray bytes = QUrl::toPercentEncoding(text);
        // A real plus is already %2B at this point, so the two stay distinct: "a b+c" becomes
        // "a+b%2Bc" in form style and "a%20b%2Bc" otherwise.
        return request.isFormQuery() ? bytes.replace("%20", "+") : bytes;
    };
    QStringList items;
    for (const auto &[name, value] : request.queryItems())
        items << QString::fromLatin1(encoded(name) + '=' + encoded(value));
    if (!items.isEmpty())
        text += QLatin1Char('?') + items.join(QLatin1Char('&'));
    // Strict mode takes the text as it was encoded above and gives an invalid address for a
    // malformed one instead of repairing it.
    return QUrl(text, QUrl::StrictMode);
}

QCoro::Task<ApiReply> ApiClient::send(const ApiRequest &request) const
{
    // The request goes out unchanged here, so its own keepSessionOnExpiry() still holds; otherwise
    // a copy is made to keep the session, and the caller's request stays as it was.
    if (_onRefusedRenewal == ApiRequest::OnRefusedRenewal::endSession)
        return sendRequest(url(request), request);
    ApiRequest kept = request;
    kept.keepSessionOnExpiry();
    // Formed in a statement of its own because the order in which arguments are evaluated is not
    // fixed, and the move could otherwise empty the request before its address is read.
    const QUrl address = url(kept);
    return sendRequest(address, std::move(kept));
}

} // namespace talvix
