/*
 * Serves a local HTTP and WebSocket service from tables of handlers and keeps a record of the
 * requests it receives. An HTTP request is copied into a RecordedRequest, matched against the
 * overrides and then the normal routes, and its Reply is written at once, after a delay, or not at
 * all. After-work entries come into play once the chosen handler has run, so they change the
 * answer but not the handler's effects. The constructor installs the routes, while listen() has to
 * succeed before origin() gives a usable address.
 */
#include "stand-in.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include "routes.h"

#include <algorithm>
#include <exception>

namespace talvix::standin {

namespace {

// The enum key is mixed case, "Get" for instance, while routes are registered as "GET"; without
// toUpper() no route would match.
QByteArray methodName(QHttpServerRequest::Method method)
{
    return QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method))).toUpper();
}

// Segments are split before decoding, so an id holding an encoded "/" stays one segment.
QStringList decodedSegments(const QUrl &url)
{
    // A path "/a/b" splits into "", "a" and "b". Patterns are split the same way, so the empty
    // first segment matches on both sides and counts as a literal.
    QStringList segments;
    for (const QString &segment : url.path(QUrl::FullyEncoded).split(QLatin1Char('/')))
        segments << QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

RecordedRequest record(const QHttpServerRequest &request)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path();
    recorded.query = request.query();
    for (const auto &[name, value] : request.headers()) {
        // Names are stored in lower case so that header() finds them in any spelling. A repeated
        // header is joined with ", " instead of overwriting the earlier value.
        QByteArray &slot = recorded.headers[name.toLower()];
        slot = slot.isEmpty() ? value : slot + ", " + value;
    }
    recorded.rawBody = request.body();
    // A body that is not a JSON object or array leaves the parsed body unset without an error; the
    // bytes remain in rawBody.
    const QJsonDocument doc = QJsonDocument::fromJson(recorded.rawBody);
    if (doc.isObject())
        recorded.body = doc.object();
    else if (doc.isArray())
        recorded.body = doc.array();
    return recorded;
}

void write(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    // The length is written by hand for the raw body that follows: on a connection that stays open
    // the client could not otherwise tell where the body ends.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("upgrade", Qt::CaseInsensitive) == 0 &&
            value.compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// How many literal segments the pattern matched, or -1 when it does not match; params collects the rest.
int match(const QStringList &pattern, const QStringList &path, QMap<QString, QString> &params)
{
    if (pattern.size() != path.size())
        return -1;
    // Collected apart from params, so that a mismatch halfway through leaves the caller's map
    // untouched.
    QMap<QString, QString> found;
    int literals = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A parameter needs a non-empty segment. "/alerts/:id" matches "/alerts/7" with two
        // literals, the leading empty segment and "alerts", and id = "7"; "/alerts/" does not
        // match.
        if (pattern[i].startsWith(QLatin1Char(':')) && !path[i].isEmpty())
            found.insert(pattern[i].mid(1), path[i]);
        else if (pattern[i] == path[i])
            ++literals;
        else
            return -1;
    }
    params = std::move(found);
    return literals;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    return headers.value(name.toLower());
}

QString RecordedRequest::formValue(const QString &name) const
{
    // The value stays encoded until each "+" has become "%20"; decoding first would make a real
    // plus sign look like a space. "a+b%2Bc" turns into "a%20b%2Bc" and then "a b+c".
    QString encoded = query.queryItemValue(name, QUrl::FullyEncoded);
    encoded.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

Reply Reply::json(const QJsonValue &envelopeData, int status)
{
    return {
        status,
        QJsonDocument(QJsonObject{{QStringLiteral("data"), envelopeData}}).toJson(QJsonDocument::Compact)};
}

Reply Reply::message(int status, const QString &text)
{
    return {status,
            QJsonDocument(QJsonObject{{QStringLiteral("message"), text}}).toJson(QJsonDocument::Compact)};
}

// QHttpServer 6.4 has no catch-all route, so requests are taken before any routing.
class StandIn::Server : public QAbstractHttpServer
{
public:
    explicit Server(StandIn &owner) : _owner(owner)
    {
        // While this signal has a receiver, an accepted upgrade request becomes a WebSocket.
        connect(this, &QAbstractHttpServer::newWebSocketConnection, this, [this] {
            while (hasPendingWebSocketConnections())
                _owner.accept(nextPendingWebSocketConnection().release());
        });
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Qt asks here before it hands an upgrade to its WebSocket server: yes, without an answer, for a
        // path with a socket handler; the handshake is recorded once the socket is open.
        if (isWebSocketUpgrade(request))
            return _owner._sockets.contains(request.url().path());
        RecordedRequest recorded = record(request);
        const Reply reply = _owner.answer(recorded, decodedSegments(request.url()));
        // The handler has already run by now, so its changes stand although the client sees only a
        // broken connection.
        if (reply.dropped) {
            socket->abort();
            return true;
        }
        if (reply.delay <= std::chrono::milliseconds::zero()) {
            QHttpServerResponder responder = makeResponder(request, socket);
            write(responder, reply);
            return true;
        }
        // The responder holds a bare socket pointer, and the client may hang up before the delay ends.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        // The timer is tied to this server, so a pending reply is cancelled if the server goes
        // away first. The shared pointer lets the lambda hold the responder, which can be moved
        // but not copied.
        QTimer::singleShot(reply.delay, this, [responder, reply, watched = QPointer(socket)] {
            if (watched && watched->state() == QAbstractSocket::ConnectedState)
                write(*responder, reply);
        });
        return true;
    }

    // Never called: handleRequest answers every request.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    StandIn &_owner;
};

// The order of these calls matters only where areas overlap: the same method and pattern
// registered again replaces the earlier handler, and between equally specific patterns the earlier
// one wins.
StandIn::StandIn(QObject *parent) : QObject(parent), _server(std::make_unique<Server>(*this))
{
    installMarketRoutes(*this);
    installAuthRoutes(*this);
    installUserRoutes(*this);
    installNotificationRoutes(*this);
    installExchangeRoutes(*this);
    installWalletRoutes(*this);
    installExportRoutes(*this);
    installTelegramRoutes(*this);
    installHubRoutes(*this);
    installSupportRoutes(*this);
    installGoalRoutes(*this);
}

StandIn::~StandIn() = default;

// Port 0 lets the system choose a free port, and the chosen one is returned and kept. On failure
// the result is 0 and the previous port stays.
quint16 StandIn::listen(quint16 port)
{
    const quint16 bound = _server->listen(QHostAddress::LocalHost, port);
    if (bound != 0)
        _port = bound;
    return bound;
}

QUrl StandIn::origin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(_port);
    return url;
}

void StandIn::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    add(_routes, method, pattern, std::move(handler));
}

void StandIn::authed(const QByteArray &method, const QString &pattern, AuthedHandler handler, TokenAge age)
{
    // The token is looked up on every request, and the handler runs only with an account. The
    // check is part of the stored handler, so an override of the same route replaces the check
    // too.
    route(method, pattern, [this, handler = std::move(handler), age](const RecordedRequest &request) {
        DemoAccount *account = _data.auth.bearer(request, age);
        if (!account)
            return Reply::message(401, QStringLiteral("Unauthorized"));
        return handler(request, *account);
    });
}

void StandIn::override(const QByteArray &method, const QString &pattern, Reply reply)
{
    // The reply is captured by value and copied out for each request, so it can serve any number
    // of them.
    add(_overrides, method, pattern, [reply](const RecordedRequest &) { return reply; });
}

void StandIn::override(const QByteArray &method, const QString &pattern, Handler handler)
{
    add(_overrides, method, pattern, std::move(handler));
}

// Unlike an override, this lets the real handler do its work first, which imitates a connection
// lost after the server has acted.
void StandIn::dropReplies(const QByteArray &method, const QString &pattern)
{
    answerAfterWork(method, pattern, Reply{.dropped = true});
}

void StandIn::answerAfterWork(const QByteArray &method, const QString &pattern, Reply reply)
{
    answerAfterWork(method, pattern, [reply](const RecordedRequest &) { return reply; });
}

void StandIn::answerAfterWork(const QByteArray &method, const QString &pattern, Handler handler)
{
    add(_afterWork, method, pattern, std::move(handler));
}

// Only the tables of exceptions are emptied; the normal routes, the data and the recorded requests
// stay as they are.
void StandIn::clearOverrides()
{
    _overrides.clear();
    _afterWork.clear();
}

// The path is looked up as a whole, so ":name" parameters do not work here. A second handler for
// the same path replaces the first.
void StandIn::socket(const QString &path, SocketHandler handler)
{
    _sockets.insert(path, std::move(handler));
}

void StandIn::accept(QWebSocket *socket)
{
    socket->setParent(this);
    RecordedRequest recorded;
    recorded.method = "GET";
    recorded.path = socket->requestUrl().path();
    recorded.query = QUrlQuery(socket->requestUrl());
    const QNetworkRequest handshake = socket->request();
    for (const QByteArray &name : handshake.rawHeaderList())
        recorded.headers.insert(name.toLower(), handshake.rawHeader(name));
    // Recorded before the handler lookup, so a connection that is turned away appears among the
    // requests too.
    _requests.append(recorded);
    const auto handler = _sockets.constFind(recorded.path);
    if (handler == _sockets.cend()) {
        // Closing takes a handshake with the client, so the socket is deleted only once it has
        // disconnected.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not found"));
        return;
    }
    (*handler)(socket, recorded);
}

QList<RecordedRequest> StandIn::requestsTo(const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : _requests) {
        if (request.path == path)
            matching << request;
    }
    return matching;
}

QList<RecordedRequest> StandIn::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching = requestsTo(path);
    matching.removeIf([&method](const RecordedRequest &request) { return request.method != method; });
    return matching;
}

void StandIn::add(QList<Route> &table, const QByteArray &method, const QString &pattern, Handler handler)
{
    const QStringList segments = pattern.split(QLatin1Char('/'));
    for (Route &existing : table) {
        // Parameter names count in the comparison, so "/x/:id" and "/x/:name" are separate
        // entries. A replaced handler keeps its place in the table, which decides ties.
        if (existing.method == method && existing.segments == segments) {
            existing.handler = std::move(handler);
            return;
        }
    }
    table.append({method, segments, std::move(handler)});
}

Reply StandIn::answer(RecordedRequest &request, const QStringList &segments)
{
    // Copied, because a handler may add routes or overrides while it runs.
    Handler handler;
    for (const QList<Route> *table : {&_overrides, &_routes}) {
        int best = -1;
        for (const Route &route : *table) {
            QMap<QString, QString> params;
            const int literals =
                route.method == request.method ? match(route.segments, segments, params) : -1;
            // The pattern with the most literals wins, and the earliest on a tie. For "/a/b",
            // "/a/:x" scores 2 and "/a/b" scores 3, whichever was added first. The parameters are
            // replaced together with the handler, so they belong to the winner.
            if (literals > best) {
                best = literals;
                handler = route.handler;
                request.params = std::move(params);
            }
        }
        // Any matching override ends the search, even if a normal route would fit the path more
        // closely.
        if (handler)
            break;
    }
    // Recorded once the parameters are known but before the handler runs, so requests that match
    // nothing or whose handler throws are kept as well.
    _requests.append(request);
    if (!handler)
        return Reply::message(404, QStringLiteral("Not found"));
    Reply reply;
    try {
        reply = handler(request);
    } catch (const std::exception &e) {
        // A faulty handler answers like a failing service instead of unwinding through the event loop.
        reply = Reply::message(500, QString::fromUtf8(e.what()));
    }
    QMap<QString, QString> unused;
    // The first match in table order is used here, not the most specific one. Its reply replaces
    // the handler's entirely, including any status, delay or 500 from an exception.
    for (const Route &after : std::as_const(_afterWork)) {
        if (after.method == request.method && match(after.segments, segments, unused) >= 0)
            return after.handler(request);
    }
    return reply;
}

} // namespace talvix::standin
