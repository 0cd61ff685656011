#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "demo-data.h"

#include <chrono>
#include <functional>
#include <memory>

class QWebSocket;

namespace talvix::standin {

// One request as the stand-in received it.
struct RecordedRequest
{
    QByteArray method{};
    QString path{}; // percent-decoded
    QUrlQuery query{};
    QMap<QByteArray, QByteArray> headers{}; // names lower-cased
    QByteArray rawBody{};
    // Undefined when the body is not a JSON object or array.
    QJsonValue body = QJsonValue::Undefined;
    // The ":name" segments of the pattern that answered, decoded.
    QMap<QString, QString> params{};

    QByteArray header(const QByteArray &name) const;
    // A query value as a web form sends it: "+" stands for a space.
    QString formValue(const QString &name) const;
    QString param(const QString &name) const { return params.value(name); }
};

// Every member has an initializer, so a reply may name only some of them, e.g. Reply{.status = 500}.
struct Reply
{
    int status = 200;
    QByteArray body{};
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers{};
    // Answered after this long, without blocking the event loop.
    std::chrono::milliseconds delay{0};
    // The connection drops instead of carrying the reply: the work is done, the client hears nothing.
    bool dropped = false;

    // {"data": envelopeData}
    static Reply json(const QJsonValue &envelopeData, int status = 200);
    // {"message": text}
    static Reply message(int status, const QString &text);
};

using Handler = std::function<Reply(const RecordedRequest &)>;
// The handler of a route for signed-in users: it gets the account the bearer token names.
using AuthedHandler = std::function<Reply(const RecordedRequest &, DemoAccount &)>;
// Takes a WebSocket opened at its path; the socket is the stand-in's child until the handler reparents it.
using SocketHandler = std::function<void(QWebSocket *socket, const RecordedRequest &request)>;

// The web service on 127.0.0.1, seeded with demo data. Every request is recorded; a test can override
// any route with a fixed reply or its own handler.
class StandIn : public QObject
{
    Q_OBJECT

public:
    explicit StandIn(QObject *parent = nullptr);
    ~StandIn() override;

    // 0 picks a free port. Returns the port bound, 0 on failure.
    quint16 listen(quint16 port = 0);
    QUrl origin() const;

    DemoData &data() { return _data; }

    // A pattern is a path whose segments may be ":name", matching any one segment.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // A route for signed-in users: without a bearer token that names an account (see AuthData::bearer)
    // it answers 401 {"message": "Unauthorized"} itself.
    void authed(const QByteArray &method, const QString &pattern, AuthedHandler handler,
                TokenAge age = TokenAge::live);
    // Overrides take precedence over routes; a later one for the same method and pattern replaces it.
    void override(const QByteArray &method, const QString &pattern, Reply reply);
    void override(const QByteArray &method, const QString &pattern, Handler handler);
    // The route does its work, but its connection drops instead of answering (until clearOverrides).
    void dropReplies(const QByteArray &method, const QString &pattern);
    // The route does its work, then answers `reply` instead of its own, as a proxy's 504 would (until
    // clearOverrides).
    void answerAfterWork(const QByteArray &method, const QString &pattern, Reply reply);
    // The same, with what `handler` answers once the work is done.
    void answerAfterWork(const QByteArray &method, const QString &pattern, Handler handler);
    void clearOverrides();
    // A WebSocket endpoint on the same port, at exactly `path`; the handshake is recorded as a GET. An
    // upgrade at any other path is refused.
    void socket(const QString &path, SocketHandler handler);

    QList<RecordedRequest> requests() const { return _requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    // Those of them made with `method`.
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    void clearRequests() { _requests.clear(); }

private:
    struct Route
    {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    class Server;

    static void add(QList<Route> &table, const QByteArray &method, const QString &pattern, Handler handler);
    Reply answer(RecordedRequest &request, const QStringList &segments);
    void accept(QWebSocket *socket);

    std::unique_ptr<Server> _server;
    quint16 _port = 0;
    DemoData _data;
    QList<Route> _routes;
    QList<Route> _overrides;
    QList<Route> _afterWork; // a handler of each gets the reply of the work done
    QMap<QString, SocketHandler> _sockets;
    QList<RecordedRequest> _requests;
};

} // namespace talvix::standin
