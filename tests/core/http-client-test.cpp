/*
 * Drives HttpClient against local servers and checks what a call ends with: a response of any
 * status, NetworkError when no whole reply came, or FileError when a body or reply file cannot be
 * used. Each test, and each row of its `_data` table, gets a fresh StandIn from init(); the test
 * shapes its answers, awaits a call, then reads the recorded requests to see what really went out.
 * Connections that break come from two other servers: DroppingServer hangs up on whole requests,
 * and CutReplyServer sends raw bytes and then hangs up or stalls.
 */
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

#include "core/errors.h"
#include "core/http-client.h"
#include "core/json-reader.h"
#include "fixtures/await.h"
#include "fixtures/cut-reply-server.h"
#include "fixtures/test-run.h"
#include "stand-in.h"

#include <memory>

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;
using standin::StandIn;

namespace {

// Comparing parsed values leaves spacing and key order out of the comparison. Text that is neither
// a JSON object nor an array comes back as an empty object.
QJsonValue parsed(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// A server that reads whole requests and hangs up without a word on those whose place (from 0) is in
// `dropped`; the others get an empty 200 on a kept-alive connection.
class DroppingServer : public QObject
{
public:
    explicit DroppingServer(QList<int> dropped) : _dropped(std::move(dropped))
    {
        // One signal may stand for several waiting connections, so the loop takes them until
        // nextPendingConnection() returns null.
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                // Moves ownership from the QTcpServer to this object, which then deletes the
                // socket with its other children.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            }
        });
    }

    // With no port given the system picks a free one, so url() names a reachable server only after
    // this has succeeded.
    bool listen() { return _server.listen(QHostAddress::LocalHost); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/once").arg(_server.serverPort())); }

    QList<QByteArray> methods; // of every whole request received, in order

private:
    // A readyRead may bring part of a request, or more than one. Bytes gather per socket until a
    // whole request is there; each is then recorded, removed and either answered or dropped, and a
    // remainder waits for the next signal.
    void readFrom(QTcpSocket *socket)
    {
        QByteArray &pending = _pending[socket];
        pending += socket->readAll();
        for (;;) {
            // Negative means that the request is not complete yet, so what has come stays in
            // `pending`.
            const qsizetype whole = testing::wholeRequestSize(pending);
            if (whole < 0)
                return;
            // The request line starts with the method, so the bytes before the first space are its
            // name. This must be read before the request is removed.
            methods << pending.left(pending.indexOf(' '));
            pending.remove(0, whole);
            // The place of the request just recorded, counted over all connections. With {0} the
            // first request is dropped, and if it is sent again on a new connection it has place 1
            // and gets its 200.
            if (_dropped.contains(methods.size() - 1)) {
                socket->abort();
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\n{}");
        }
    }

    QTcpServer _server;
    QList<int> _dropped;
    QHash<QTcpSocket *, QByteArray> _pending;
};

// The call's reply while it is under way.
QNetworkReply *inFlight(const QUrl &url)
{
    // Looks among the manager's child objects and passes over finished replies, so an earlier call
    // to the same address is not mistaken for the one under way. Null when none matches.
    for (QNetworkReply *reply : HttpClient::manager().findChildren<QNetworkReply *>()) {
        if (reply->url() == url && reply->isRunning())
            return reply;
    }
    return nullptr;
}

// Where a redirect points, as seen from the service that sends it. An origin is scheme, host and
// port together, so a change of either port or host name makes another one.
enum class Target
{
    SameOrigin,
    OtherPort,
    OtherHostName
};

} // namespace

// Qt Test pairs a slot with its `_data` slot by name, so the two must be renamed together. init()
// and cleanup() run around every row, not just once for each slot.
class HttpTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void returnsEveryStatusWithItsBody_data();
    void returnsEveryStatusWithItsBody();
    void standInAnswersItsRoutes_data();
    void standInAnswersItsRoutes();
    void overridesAndPathParameters();
    void recordsTheRequestAsSent_data();
    void recordsTheRequestAsSent();
    void noReplyThrowsNetworkError();
    void droppedRequestIsNotSentAgain_data();
    void droppedRequestIsNotSentAgain();
    void droppedSecondRequestOnAKeptConnection_data();
    void droppedSecondRequestOnAKeptConnection();
    void deadline_data();
    void deadline();
    void cutReplyIsNoReply_data();
    void cutReplyIsNoReply();
    void longBodyLeavesRoomToParseInPlace_data();
    void longBodyLeavesRoomToParseInPlace();
    void noRequestWaitsForGood();
    void redirects_data();
    void redirects();
    void bodyAndReplyInFiles_data();
    void bodyAndReplyInFiles();
    void longReplyWaitsToBeTaken_data();
    void longReplyWaitsToBeTaken();
    void filesThatCannotBeUsed_data();
    void filesThatCannotBeUsed();
    void replyFileThatFillsUp();

private:
    // Resolving against the origin supplies scheme, host and port and keeps the path and query as
    // encoded, so "%2F" and "%20" reach the wire unchanged.
    QUrl url(const QString &pathAndQuery) const { return _service->origin().resolved(QUrl(pathAndQuery)); }

    // Replaced for every row, so overrides and recorded requests never carry over and tests can
    // count requests from zero.
    std::unique_ptr<StandIn> _service;
};

void HttpTest::init()
{
    _service = std::make_unique<StandIn>();
    // A failure here makes Qt Test pass over the row's test body, which would otherwise run
    // against a service that is not listening.
    QVERIFY(_service->listen() != 0);
}

void HttpTest::cleanup()
{
    _service.reset();
}

void HttpTest::returnsEveryStatusWithItsBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("200") << 200 << QByteArray("application/json") << QByteArray(R"({"data":{"id":7}})");
    QTest::newRow("201") << 201 << QByteArray("application/json") << QByteArray(R"({"data":{"id":8}})");
    QTest::newRow("404") << 404 << QByteArray("application/json")
                         << QByteArray(R"({"message":"No such order"})");
    QTest::newRow("500, text") << 500 << QByteArray("text/plain") << QByteArray("upstream exploded");
    QTest::newRow("500, empty") << 500 << QByteArray("application/json") << QByteArray();
    // Longer than a piece the network thread hands over: taken in many.
    QByteArray longBody;
    // Running numbers make the body differ from place to place, so a piece lost, repeated or out
    // of order changes the result; a body of one repeated byte would show only a wrong length.
    for (int i = 0; longBody.size() < 3 * 1024 * 1024; ++i)
        longBody += QByteArray::number(i) + ',';
    QTest::newRow("200, long") << 200 << QByteArray("text/plain") << longBody;
    // 300 * 1024 + 1 is 307201 bytes, one past a whole number of KiB, so the end of the body does
    // not fall on a round size.
    QTest::newRow("500, long") << 500 << QByteArray("text/plain") << longBody.left(300 * 1024 + 1);
}

void HttpTest::returnsEveryStatusWithItsBody()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    _service->override("GET", QStringLiteral("/api/3005/orders/7"),
                       Reply{.status = status, .body = body, .contentType = contentType});

    // An error status is a normal result here: 404 and 500 come back with their bodies, and
    // nothing is thrown for them.
    const HttpResponse response = await(HttpClient::get(url(QStringLiteral("/api/3005/orders/7"))));

    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
}

void HttpTest::standInAnswersItsRoutes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("Toman rate") << QByteArray("GET") << QStringLiteral("/api/3004/assets/fiat-rate") << 200
                                << QByteArray(R"({"data":{"tmnPerUsd":61250}})");
    QTest::newRow("unknown path") << QByteArray("GET") << QStringLiteral("/api/3004/assets/fiat-rates") << 404
                                  << QByteArray(R"({"message":"Not found"})");
    QTest::newRow("known path, other method")
        << QByteArray("POST") << QStringLiteral("/api/3004/assets/fiat-rate") << 404
        << QByteArray(R"({"message":"Not found"})");
}

void HttpTest::standInAnswersItsRoutes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const HttpResponse response =
        await(HttpClient::send({method, url(path), {}, std::nullopt, std::nullopt, std::nullopt}));

    QCOMPARE(response.status, status);
    QCOMPARE(parsed(response.body), parsed(body));
    // Requests answered with 404 are recorded as well, whether the path is unknown or only the
    // method is.
    QCOMPARE(_service->requestsTo(path).size(), 1);
}

void HttpTest::overridesAndPathParameters()
{
    const auto echoId = [](const RecordedRequest &request) {
        return Reply::json(request.param(QStringLiteral("id")));
    };
    // A route outlives clearOverrides() and an override does not; the second half of the test
    // rests on this difference.
    _service->route("GET", QStringLiteral("/api/3001/users/:id"), echoId);
    _service->override("GET", QStringLiteral("/api/3001/users/me"), Reply::json(QStringLiteral("me")));
    _service->override("GET", QStringLiteral("/api/3004/assets/fiat-rate"),
                       Reply::message(503, QStringLiteral("down")));

    // An encoded "/" stays inside its segment; a literal segment wins over a parameter.
    QCOMPARE(parsed(await(HttpClient::get(url(QStringLiteral("/api/3001/users/a%2Fb")))).body),
             parsed(R"({"data":"a/b"})"));
    QCOMPARE(parsed(await(HttpClient::get(url(QStringLiteral("/api/3001/users/me")))).body),
             parsed(R"({"data":"me"})"));
    QCOMPARE(await(HttpClient::get(url(QStringLiteral("/api/3004/assets/fiat-rate")))).status, 503);

    // From here "/users/me" falls through to the ":id" route, which echoes "me": the same body as
    // before, but from another source. The rate shows the change plainly, going from 503 back to
    // the 200 of the built-in route.
    _service->clearOverrides();
    QCOMPARE(parsed(await(HttpClient::get(url(QStringLiteral("/api/3001/users/me")))).body),
             parsed(R"({"data":"me"})"));
    QCOMPARE(await(HttpClient::get(url(QStringLiteral("/api/3004/assets/fiat-rate")))).status, 200);
    // Three calls before clearOverrides() and two after it: clearing the overrides leaves the
    // recorded requests in place.
    QCOMPARE(_service->requests().size(), 5);
    // The recorded path is decoded, so the "%2F" of the first call reads as a plain "/" here,
    // although matching kept "a/b" as one segment.
    QCOMPARE(_service->requests().first().path, QStringLiteral("/api/3001/users/a/b"));
}

void HttpTest::recordsTheRequestAsSent_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("withBody");

    QTest::newRow("GET") << QByteArray("GET") << false;
    QTest::newRow("POST") << QByteArray("POST") << true;
    QTest::newRow("PUT") << QByteArray("PUT") << true;
    QTest::newRow("PATCH") << QByteArray("PATCH") << true;
    QTest::newRow("DELETE") << QByteArray("DELETE") << true;
}

void HttpTest::recordsTheRequestAsSent()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, withBody);
    // Mixes a fraction, text outside ASCII, a nested array and object and a null, so that the
    // comparison of the received body covers how each kind is written and encoded.
    const QJsonObject body{{QStringLiteral("amount"), 1.5},
                           {QStringLiteral("note"), QStringLiteral("خرید تتر")},
                           {QStringLiteral("tags"), QJsonArray{QStringLiteral("a"), 2}},
                           {QStringLiteral("meta"), QJsonObject{{QStringLiteral("x"), QJsonValue::Null}}}};
    HttpClient::Headers headers{{"Authorization", "Bearer t0k3n"}, {"X-Client", "talvix"}};
    if (withBody)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    const QUrl target = url(QStringLiteral("/api/3005/orders/42?page=2&q=a%20b"));

    const HttpResponse response =
        await(withBody ? HttpClient::sendJson(method, target, body, headers)
                       : HttpClient::send({method, target, headers, std::nullopt, {}, {}}));

    // Nothing answers this path, hence the 404; the request is still recorded in full, which is
    // all this test needs.
    QCOMPARE(response.status, 404);
    QCOMPARE(_service->requests().size(), 1);
    const RecordedRequest request = _service->requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QStringLiteral("/api/3005/orders/42"));
    QCOMPARE(request.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a b"));
    // Sent as "Authorization" and asked for in capitals: header names are compared without regard
    // to case.
    QCOMPARE(request.header("AUTHORIZATION"), QByteArray("Bearer t0k3n"));
    QCOMPARE(request.headers.value("x-client"), QByteArray("talvix"));
    if (withBody) {
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.body, QJsonValue(body));
    } else {
        // No body at all is told apart from a JSON null: the parsed value is undefined, not null.
        QVERIFY(request.rawBody.isEmpty());
        QVERIFY(request.body.isUndefined());
    }
}

void HttpTest::noReplyThrowsNetworkError()
{
    // Borrows a free port and gives it up again, so that nothing listens there when the call
    // connects. Closing the probe has to come before the call, or the connection would be accepted
    // and left unanswered.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    QUrl closed = _service->origin();
    closed.setPort(probe.serverPort());
    probe.close();

    QVERIFY_THROWS_EXCEPTION(NetworkError, await(HttpClient::get(closed)));
}

void HttpTest::droppedRequestIsNotSentAgain_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("withBody");
    // Which outcome the row expects: true for a single request and a NetworkError, false for a
    // second attempt that gets the 200.
    QTest::addColumn<bool>("atMostOnce");

    QTest::newRow("POST") << QByteArray("POST") << true << true;
    QTest::newRow("POST without body") << QByteArray("POST") << false << true;
    QTest::newRow("PATCH") << QByteArray("PATCH") << true << true;
    QTest::newRow("DELETE") << QByteArray("DELETE") << false << true;
    QTest::newRow("DELETE with body") << QByteArray("DELETE") << true << true;
    // Safe to repeat: the network layer may try again and get the answer.
    QTest::newRow("GET") << QByteArray("GET") << false << false;
    QTest::newRow("PUT") << QByteArray("PUT") << true << false;
}

// The server hangs up after reading the whole request: it may have acted on it, so a request that must
// not run twice fails instead of going out again.
void HttpTest::droppedRequestIsNotSentAgain()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, withBody);
    QFETCH(bool, atMostOnce);
    // Only place 0 is dropped. A repeated request would have place 1 and be answered, so a wrong
    // repeat turns the expected failure into a success.
    DroppingServer server({0});
    QVERIFY(server.listen());
    const QJsonObject body{{QStringLiteral("username"), QStringLiteral("demo")}};
    // A lambda, so that the request starts only in the branch that awaits it.
    const auto call = [&] {
        return withBody
                   ? HttpClient::sendJson(method, server.url(), body)
                   : HttpClient::send({method, server.url(), {}, std::nullopt, std::nullopt, std::nullopt});
    };

    if (atMostOnce) {
        // A re-sent request would be answered, so the call would not fail.
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(call()));
        // The exception alone does not show how often the request went out; the server's own list,
        // with one entry, does.
        QCOMPARE(server.methods, QList<QByteArray>{method});
    } else {
        QCOMPARE(await(call()).status, 200);
        // Two entries for one call: the dropped request and its repetition.
        QCOMPARE(server.methods, (QList<QByteArray>{method, method}));
    }
}

void HttpTest::droppedSecondRequestOnAKeptConnection_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("POST") << QByteArray("POST");
    QTest::newRow("DELETE") << QByteArray("DELETE");
}

void HttpTest::droppedSecondRequestOnAKeptConnection()
{
    QFETCH(QByteArray, method);
    // The second request goes out on the connection the first one kept open.
    DroppingServer server({1});
    QVERIFY(server.listen());
    const QJsonObject body{{QStringLiteral("n"), 1}};
    // Has place 0 and is answered. Its reply must be complete before the next call, so that the
    // connection is idle and can be used again.
    QCOMPARE(await(HttpClient::sendJson(method, server.url(), body)).status, 200);

    // A kept connection that closes can look like one that merely went stale, a case in which HTTP
    // clients often send again. For these methods the call must fail instead.
    QVERIFY_THROWS_EXCEPTION(NetworkError, await(HttpClient::sendJson(method, server.url(), body)));
    // One entry for each of the two calls; a third would be a repeat of the second.
    QCOMPARE(server.methods, (QList<QByteArray>{method, method}));
}

void HttpTest::deadline_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("timesOut");

    // The reply is due at 1200 ms and the deadline at 300 ms, which leaves 900 ms between them to
    // tell the two apart on a slow machine.
    QTest::newRow("reply past the deadline") << 1200 << 300 << true;
    QTest::newRow("reply within the deadline") << 50 << 3000 << false;
}

void HttpTest::deadline()
{
    QFETCH(int, delayMs);
    QFETCH(int, deadlineMs);
    QFETCH(bool, timesOut);
    Reply slow = Reply::json(QStringLiteral("late"));
    slow.delay = std::chrono::milliseconds(delayMs);
    _service->override("GET", QStringLiteral("/slow"), slow);
    const auto call = [&] {
        return HttpClient::get(url(QStringLiteral("/slow")), {}, std::chrono::milliseconds(deadlineMs));
    };

    QElapsedTimer clock;
    clock.start();
    if (!timesOut) {
        QCOMPARE(await(call()).status, 200);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(NetworkError, await(call()));
    // Failing before the reply was due shows that the deadline ended the call, not something that
    // happened when the reply came.
    QVERIFY(clock.elapsed() < delayMs);

    // The late reply meets a closed connection; the stand-in must drop it and keep serving.
    QCOMPARE(_service->requestsTo(QStringLiteral("/slow")).size(), 1);
    // Runs the event loop until 100 ms past the full delay, counted from here, so the late answer
    // falls due while the service is still alive.
    QTest::qWait(delayMs + 100);
    QCOMPARE(await(HttpClient::get(url(QStringLiteral("/api/3004/assets/fiat-rate")))).status, 200);
}

void HttpTest::cutReplyIsNoReply_data()
{
    using testing::CutReplyServer;
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<CutReplyServer::Then>("then");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<int>("status"); // 0: no reply
    QTest::addColumn<QByteArray>("body");

    const auto hangUp = CutReplyServer::Then::hangUp;
    const auto stall = CutReplyServer::Then::stall;
    const int patient = testing::kPatience; // only the cut can end these early
    // Promises 100 bytes, while `part` has only 40: any row that joins the two stops 60 bytes
    // short.
    const QByteArray announced =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n";
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray part(40, 'x');

    QTest::newRow("closed before the status") << QByteArray() << hangUp << patient << 0 << QByteArray();
    QTest::newRow("closed inside the status line")
        << QByteArray("HTTP/1.1 20") << hangUp << patient << 0 << QByteArray();
    QTest::newRow("cut after the headers") << announced << hangUp << patient << 0 << QByteArray();
    QTest::newRow("cut mid-body") << announced + part << hangUp << patient << 0 << QByteArray();
    QTest::newRow("error status cut mid-body")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 100\r\n\r\n") + part << hangUp
        << patient << 0 << QByteArray();
    // Chunk sizes are hexadecimal: 28 is 40, the length of `part`. The first chunk is whole, and
    // the second promises 40 bytes but brings four.
    QTest::newRow("chunked, cut inside a chunk")
        << chunked + "28\r\n" + part + "\r\n28\r\nxxxx" << hangUp << patient << 0 << QByteArray();
    // Every chunk that came is whole, but the closing chunk of size 0 is not there, so the body
    // has no marked end.
    QTest::newRow("chunked, last chunk missing") << chunked + "28\r\n" + part + "\r\n"
                                                 << hangUp << patient << 0 << QByteArray();
    // The server keeps the connection open in the stall rows, so only the 200 ms deadline can end
    // these calls.
    QTest::newRow("stalled before the status") << QByteArray() << stall << 200 << 0 << QByteArray();
    QTest::newRow("stalled mid-body") << announced + part << stall << 200 << 0 << QByteArray();
    QTest::newRow("stalled before the last chunk") << chunked + "28\r\n" + part + "\r\n"
                                                   << stall << 200 << 0 << QByteArray();

    // Whole replies, also those the connection's end completes.
    QTest::newRow("whole, with its length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n") + part << hangUp << patient << 200
        << part;
    QTest::newRow("whole, chunked") << chunked + "28\r\n" + part + "\r\n0\r\n\r\n"
                                    << hangUp << patient << 200 << part;
    // With neither a length nor chunks, the close itself marks the end of the body, so the same
    // hang-up that cuts other rows completes this one.
    QTest::newRow("whole, ended by closing")
        << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + part << hangUp << patient << 200
        << part;
    QTest::newRow("whole error status")
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 40\r\n\r\n") + part << hangUp << patient
        << 404 << part;
}

// A reply is taken only whole: whatever ends it early, the call has no reply.
void HttpTest::cutReplyIsNoReply()
{
    QFETCH(QByteArray, answer);
    QFETCH(testing::CutReplyServer::Then, then);
    QFETCH(int, deadlineMs);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // Passes over just the two rows that hang up within a chunked body. The stalled chunked row
    // still runs, as it ends by the deadline, and so does the whole one, whose status is 200.
    if (status == 0 && then == testing::CutReplyServer::Then::hangUp && answer.contains("chunked"))
        QSKIP("Qt 6.4 may finish a chunked reply whose connection closes as though its last chunk had come, "
              "and no public API tells the two apart");
    testing::CutReplyServer server(answer, then);
    QVERIFY(server.listen());
    const auto call = [&] {
        return HttpClient::get(server.url(), {}, std::chrono::milliseconds(deadlineMs));
    };

    // Status 0 expects an exception even where the server did send a 200 or 500 line: a status
    // that arrived does not make a cut reply count.
    if (status == 0) {
        QVERIFY_THROWS_EXCEPTION(NetworkError, await(call()));
        return;
    }
    const HttpResponse response = await(call());
    QCOMPARE(response.status, status);
    QCOMPARE(response.body, body);
}

void HttpTest::longBodyLeavesRoomToParseInPlace_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("with its length") << false;
    QTest::newRow("chunked") << true;
}

// A long body is parsed where it lies, never copied first: its allocation holds the room the parser reads
// past its end.
void HttpTest::longBodyLeavesRoomToParseInPlace()
{
    QFETCH(bool, chunked);
    // Builds one valid JSON array, [0,1,2,...], of a little over 2 MiB.
    QByteArray body = "[0";
    for (int i = 1; body.size() < 2 * 1024 * 1024; ++i)
        body += ',' + QByteArray::number(i);
    body += ']';
    QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    if (chunked) {
        answer += "Transfer-Encoding: chunked\r\n\r\n";
        // Cuts the body into chunks of 4096 bytes, written as "1000" in hexadecimal. mid() gives a
        // shorter piece at the end, and the size line is taken from the piece itself, so it still
        // fits.
        for (qsizetype at = 0; at < body.size(); at += 4096) {
            const QByteArray chunk = body.mid(at, 4096);
            answer += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        answer += "0\r\n\r\n";
    } else {
        answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    testing::CutReplyServer server(answer, testing::CutReplyServer::Then::hangUp);
    QVERIFY(server.listen());

    const HttpResponse response = await(HttpClient::get(server.url()));

    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, body);
    // Capacity less size is the unused room behind the body. It has to survive the whole way to
    // the caller: a step that squeezes the array or copies it into one of exact size would lose
    // it. The chunked row checks this where no length is announced beforehand.
    QVERIFY2(
        response.body.capacity() - response.body.size() >= JsonValue::kRoomAfter,
        qPrintable(QStringLiteral("%1 bytes of room").arg(response.body.capacity() - response.body.size())));
}

// A request that names no deadline has the standard one.
void HttpTest::noRequestWaitsForGood()
{
    // An empty answer followed by a stall: the connection stays open and nothing is ever sent on
    // it.
    testing::CutReplyServer server(QByteArray(), testing::CutReplyServer::Then::stall);
    QVERIFY(server.listen());
    // The capture takes the old value now, before the line below changes it. The guard also runs
    // when a check fails and returns early; without it, later calls in this process would keep the
    // 200 ms deadline.
    const auto restore =
        qScopeGuard([was = HttpClient::standardDeadline] { HttpClient::standardDeadline = was; });
    HttpClient::standardDeadline = std::chrono::milliseconds(200);

    QVERIFY_THROWS_EXCEPTION(NetworkError, await(HttpClient::get(server.url())));
    // The request did arrive, and only once, so the call failed while waiting for its reply and
    // was not tried again.
    QCOMPARE(server.requests, 1);
}

void HttpTest::redirects_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<Target>("target");

    QTest::newRow("302 same origin") << 302 << QByteArray("GET") << Target::SameOrigin;
    QTest::newRow("307 same origin keeps method and body") << 307 << QByteArray("POST") << Target::SameOrigin;
    QTest::newRow("302 other port") << 302 << QByteArray("GET") << Target::OtherPort;
    QTest::newRow("308 other port") << 308 << QByteArray("POST") << Target::OtherPort;
    // Same server, but another host name is another origin.
    QTest::newRow("302 other host name") << 302 << QByteArray("GET") << Target::OtherHostName;
}

void HttpTest::redirects()
{
    QFETCH(int, status);
    QFETCH(QByteArray, method);
    QFETCH(Target, target);
    // A second service on its own port, which is enough to make it another origin.
    StandIn other;
    QVERIFY(other.listen() != 0);

    QUrl location = target == Target::OtherPort ? other.origin() : _service->origin();
    // Only the host name changes and the port stays, so the address differs from the service's
    // origin by name alone.
    if (target == Target::OtherHostName)
        location.setHost(QStringLiteral("localhost"));
    location.setPath(QStringLiteral("/landing"));
    _service->override(method, QStringLiteral("/start"),
                       Reply{.status = status, .headers = {{"Location", location.toEncoded()}}});
    // Both services have a landing for the method, so a redirect followed by mistake would succeed
    // with 200 and be seen, not end in a 404.
    _service->override(method, QStringLiteral("/landing"), Reply::json(QStringLiteral("landed")));
    other.override(method, QStringLiteral("/landing"), Reply::json(QStringLiteral("landed elsewhere")));
    const QJsonObject body{{QStringLiteral("amount"), 3}};

    const HttpResponse response = await(HttpClient::sendJson(method, url(QStringLiteral("/start")), body,
                                                             {{"Authorization", "Bearer secret"}}));

    // Within its origin the redirect is followed, and the Authorization header goes along with it.
    // Only the 307 row uses POST, so that is the one whose body is compared after the redirect.
    if (target == Target::SameOrigin) {
        QCOMPARE(response.status, 200);
        QCOMPARE(parsed(response.body), parsed(R"({"data":"landed"})"));
        const QList<RecordedRequest> landed = _service->requestsTo(QStringLiteral("/landing"));
        QCOMPARE(landed.size(), 1);
        QCOMPARE(landed.first().method, method);
        QCOMPARE(landed.first().header("Authorization"), QByteArray("Bearer secret"));
        if (method == "POST")
            QCOMPARE(landed.first().body, QJsonValue(body));
    } else {
        // Towards another origin the call returns the redirect's own status, 302 or 308, as its
        // result. No landing request at either service means that neither the body nor the
        // Authorization header was passed on.
        QCOMPARE(response.status, status);
        QVERIFY(other.requests().isEmpty());
        QVERIFY(_service->requestsTo(QStringLiteral("/landing")).isEmpty());
    }
}

void HttpTest::bodyAndReplyInFiles_data()
{
    QTest::addColumn<int>("redirect"); // 0: none

    QTest::newRow("straight") << 0;
    QTest::newRow("after a 307") << 307;
    QTest::newRow("after a 308") << 308;
}

// A body too long to hold goes out from its file whole, again after a redirect that asks for it anew; the
// reply goes into its file, without the redirect's own body, and the response holds none of it.
void HttpTest::bodyAndReplyInFiles()
{
    QFETCH(int, redirect);
    QByteArray sent;
    for (int i = 0; sent.size() < 1024 * 1024; ++i)
        sent += QByteArray::number(i) + ',';
    QTemporaryFile bodyFile;
    QVERIFY(bodyFile.open());
    // close() flushes what was written, so the client finds it when it opens the file by name. The
    // file itself lasts as long as the QTemporaryFile object, which must therefore outlive the
    // call.
    bodyFile.write(sent);
    bodyFile.close();
    QTemporaryFile replyFile;
    QVERIFY(replyFile.open());
    // Old content that must be gone afterwards: the reply has to replace what the file held, not
    // follow it.
    replyFile.write("left from before");
    replyFile.close();
    // Ends in other bytes than the rest, so losing the tail would show in the content as well as
    // in the length.
    const QByteArray answer = QByteArray(600 * 1024, 'w') + "end";
    QString path = QStringLiteral("/landing");
    if (redirect) {
        QUrl location = _service->origin();
        // The location takes the landing path before `path` is changed to "/start"; in the other
        // order the redirect would point at itself.
        location.setPath(path);
        path = QStringLiteral("/start");
        _service->override("POST", path,
                           Reply{.status = redirect,
                                 .body = "moved elsewhere",
                                 .contentType = "text/plain",
                                 .headers = {{"Location", location.toEncoded()}}});
    }
    _service->override("POST", QStringLiteral("/landing"),
                       Reply{.status = 200, .body = answer, .contentType = "application/octet-stream"});
    HttpRequest request;
    request.method = "POST";
    request.url = url(path);
    request.bodyFile = bodyFile.fileName();
    request.replyFile = replyFile.fileName();

    const HttpResponse response = await(HttpClient::send(request));

    QCOMPARE(response.status, 200);
    QVERIFY(response.body.isEmpty());
    const QList<RecordedRequest> landed = _service->requestsTo(QStringLiteral("/landing"));
    QCOMPARE(landed.size(), 1);
    // The body goes out with its full size announced. After a redirect this is the second sending,
    // so the file must have been read from its start again.
    QCOMPARE(landed.first().header("Content-Length"), QByteArray::number(sent.size()));
    QVERIFY(landed.first().rawBody == sent);
    QVERIFY(replyFile.open());
    // The exact content rules out all three wrong outcomes: the old text left in place, the
    // redirect's body written first, or a reply cut short.
    QVERIFY(replyFile.readAll() == answer);
}

void HttpTest::longReplyWaitsToBeTaken_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("inFiles");

    QTest::newRow("GET") << QByteArray("GET") << false;
    QTest::newRow("POST with its body") << QByteArray("POST") << false;
    QTest::newRow("POST from a file, into a file") << QByteArray("POST") << true;
}

// However the request goes out, the network side reads no more of a long reply than one piece ahead of what
// the call has taken, so that a call slow to take it never has all of it held at once; taken, it comes whole.
void HttpTest::longReplyWaitsToBeTaken()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, inFiles);
    QByteArray answer;
    for (int i = 0; answer.size() < 4 * 1024 * 1024; ++i)
        answer += QByteArray::number(i) + ';';
    _service->override(method, QStringLiteral("/long"),
                       Reply{.status = 200, .body = answer, .contentType = "application/octet-stream"});
    QTemporaryFile bodyFile;
    QTemporaryFile replyFile;
    QVERIFY(bodyFile.open() && replyFile.open());
    bodyFile.write(R"({"rows":[1,2,3]})");
    bodyFile.close();
    replyFile.close();
    HttpRequest request;
    request.method = method;
    request.url = url(QStringLiteral("/long"));
    if (method == "POST" && inFiles)
        request.bodyFile = bodyFile.fileName();
    else if (method == "POST")
        request.body = R"({"rows":[1,2,3]})";
    if (inFiles)
        request.replyFile = replyFile.fileName();

    // The task runs up to its first wait as soon as it is made, so the network reply already
    // exists when inFlight() looks for it. Holding the task without awaiting it leaves the call
    // suspended.
    QCoro::Task<HttpResponse> untaken = HttpClient::send(request);
    // A QPointer turns null when the reply is deleted, which lets the checks below ask for it
    // after the call may have ended.
    const QPointer<QNetworkReply> reply = inFlight(request.url);
    QVERIFY(reply);
    const qint64 piece = reply->readBufferSize();
    // A buffer size of 0 would mean no limit in Qt. The bound has to be under a quarter of the
    // answer, about 1 MiB, or a full buffer would prove little about a long reply.
    QVERIFY(piece > 0 && piece < answer.size() / 4);
    QObject::disconnect(reply, &QIODevice::readyRead, nullptr, nullptr); // nothing takes what arrives
    // Waits for any of the possible ends, a full buffer or a reply gone or finished, so that a
    // wrong outcome fails at the next check instead of running into the timeout.
    QTRY_VERIFY(!reply || reply->isFinished() || reply->bytesAvailable() >= piece);
    QVERIFY2(reply && !reply->isFinished(), "the whole reply came in while nothing took it");
    QCOMPARE(reply->bytesAvailable(), piece);
    // Only readyRead was disconnected, so the call still learns that its reply has ended and fails
    // with NetworkError. Awaiting it here finishes the first call before the same request goes out
    // again.
    reply->abort();
    QVERIFY_THROWS_EXCEPTION(NetworkError, await(std::move(untaken)));

    const HttpResponse response = await(HttpClient::send(request));
    QCOMPARE(response.status, 200);
    if (method == "POST")
        QCOMPARE(_service->requestsTo(QStringLiteral("/long")).last().rawBody,
                 QByteArray(R"({"rows":[1,2,3]})"));
    if (inFiles) {
        QVERIFY(replyFile.open());
        // Compared with QVERIFY, since QCOMPARE would try to print megabytes of content on a
        // mismatch.
        QVERIFY(replyFile.readAll() == answer);
    } else {
        QVERIFY(response.body == answer);
    }
}

void HttpTest::filesThatCannotBeUsed_data()
{
    QTest::addColumn<bool>("bodyGone");
    QTest::addColumn<bool>("replyGone");

    QTest::newRow("no body file") << true << false;
    QTest::newRow("no reply file") << false << true;
}

// A body file that cannot be read sends nothing, and a reply file that is gone is not made anew: both fail
// the call with FileError, not as a call without a reply.
void HttpTest::filesThatCannotBeUsed()
{
    QFETCH(bool, bodyGone);
    QFETCH(bool, replyGone);
    _service->override("POST", QStringLiteral("/landing"), Reply{.status = 200, .body = "PK"});
    QTemporaryFile bodyFile;
    QVERIFY(bodyFile.open());
    bodyFile.write("{}");
    bodyFile.close();
    QTemporaryFile replyFile;
    QVERIFY(replyFile.open());
    replyFile.close();
    HttpRequest request;
    request.method = "POST";
    request.url = url(QStringLiteral("/landing"));
    // The added suffix gives a path at which nothing exists, while the temporary file itself stays
    // where it is.
    request.bodyFile = bodyGone ? bodyFile.fileName() + QStringLiteral(".gone") : bodyFile.fileName();
    request.replyFile = replyGone ? replyFile.fileName() + QStringLiteral(".gone") : replyFile.fileName();

    QVERIFY_THROWS_EXCEPTION(FileError, await(HttpClient::send(request)));

    // Holds for both rows: a missing reply file is noticed before the request goes out, so the
    // service never acts on a POST whose reply could not be kept.
    QVERIFY(_service->requestsTo(QStringLiteral("/landing")).isEmpty());
    if (replyGone)
        QVERIFY(!QFile::exists(*request.replyFile));
}

// A reply file that cannot take the whole reply (a full disk) fails the call with FileError, never as a reply
// that came whole.
void HttpTest::replyFileThatFillsUp()
{
    // A Linux device that opens like a file but refuses every write for want of space, so the
    // failure comes while the reply is being stored and not when the file is opened.
    const QString full = QStringLiteral("/dev/full");
    if (!QFileInfo::exists(full))
        QSKIP("no /dev/full here");
    _service->override("POST", QStringLiteral("/landing"),
                       Reply{.status = 200,
                             .body = QByteArray(2 * 1024 * 1024, 'w'),
                             .contentType = "application/octet-stream"});
    HttpRequest request;
    request.method = "POST";
    request.url = url(QStringLiteral("/landing"));
    request.body = "{}";
    request.replyFile = full;

    // The service does answer with a whole 200, so FileError here comes from storing the reply;
    // the network side gives no cause for NetworkError.
    QVERIFY_THROWS_EXCEPTION(FileError, await(HttpClient::send(request)));
}

} // namespace talvix

TALVIX_TEST(talvix::HttpTest);
#include "http-client-test.moc"
