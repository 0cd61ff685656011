/*
 * Checks the chat connection over real local sockets: decoding of frames, hiding of tokens, the
 * subscription, the reconnect delays and disposal. A case that needs a server of its own starts
 * one that records, refuses or stays silent, points the client at its port and only then makes the
 * connection, which begins connecting by itself. Client and servers share the test's event loop,
 * so the cases wait with QTRY_ macros, which keep events running. The delays are static members
 * that some cases change, so init() sets them again each time.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/account/auth.service.h"
#include "services/support/ticket-chat-connection.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "support-tests.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

namespace {
// A chat server of the test's own: keeps every frame and the address of every connection.
class ChatServer : public QObject
{
public:
    ChatServer() : _server(QStringLiteral("chat"), QWebSocketServer::NonSecureMode)
    {
        connect(&_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = _server.nextPendingConnection()) {
                // Qt makes the socket a child of the server; moved here, it no longer goes away
                // with _server.
                socket->setParent(this);
                // Recorded before a possible close, so the number of addresses is the number of
                // completed handshakes, dropped ones included.
                addresses << socket->requestUrl();
                sockets << socket;
                connect(socket, &QWebSocket::textMessageReceived, this,
                        [this](const QString &frame) { frames << frame; });
                // newConnection comes after the WebSocket handshake, so the client sees an open
                // followed by a close, unlike with RefusingServer.
                if (closeAtOnce)
                    socket->close();
            }
        });
    }

    // Port 0 lets the system pick a free port, which port() then tells.
    bool listen(quint16 port = 0) { return _server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return _server.serverPort(); }
    void stop() { _server.close(); }
    void closeAll()
    {
        // Sockets of earlier connections stay in the list, and a QPointer turns null once its
        // socket is deleted.
        for (QWebSocket *socket : std::as_const(sockets)) {
            if (socket)
                socket->close();
        }
    }
    void send(const QString &frame)
    {
        // After a reconnect the list also holds the dropped socket, so only those still connected
        // get the frame.
        for (QWebSocket *socket : std::as_const(sockets)) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->sendTextMessage(frame);
        }
    }

    QList<QUrl> addresses;
    QStringList frames;
    QList<QPointer<QWebSocket>> sockets;
    bool closeAtOnce = false;

private:
    QWebSocketServer _server;
};

// Takes each connection and closes it at once, before any handshake: a refused attempt, counted.
class RefusingServer : public QTcpServer
{
public:
    RefusingServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++attempts;
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    int attempts = 0;
};

// The frame as an object, for comparing: the order of its members carries no meaning.
QJsonObject parsed(const QString &frame)
{
    // Text that is not a JSON object gives an empty object, which equals none of the frames built
    // by frame().
    return QJsonDocument::fromJson(frame.toUtf8()).object();
}

QJsonObject frame(const QString &event, const QJsonObject &data)
{
    return {{"event", event}, {"data", data}};
}

// A frame counts only when it is equal as a whole; an extra member makes it a different one.
int framesLike(const QStringList &frames, const QJsonObject &wanted)
{
    return int(std::count_if(frames.cbegin(), frames.cend(),
                             [&wanted](const QString &each) { return parsed(each) == wanted; }));
}

// The ticket is the default one of connection(), so a case that passes another id would count 0
// here.
int subscribes(const QStringList &frames)
{
    return framesLike(frames, frame("subscribe", {{"ticketId", "t-1"}}));
}

// A Qt message handler is a plain function without a place for state, so the lines are kept
// outside the class.
QStringList logged;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // While this handler is installed, messages of other types are neither kept nor printed.
    if (type == QtWarningMsg)
        logged << message;
}
} // namespace

class ChatConnectionTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    QList<ChatEvent> _events;

    // The callback holds a pointer to this test object, so the connection must not outlive it.
    // Connecting starts with construction, so the delays and the port have to be set before this
    // is called.
    std::unique_ptr<TicketChatConnection> connection(const QString &ticketId = QStringLiteral("t-1"))
    {
        return std::make_unique<TicketChatConnection>([this](const ChatEvent &event) { _events << event; },
                                                      ticketId);
    }

    // The timer is found by its object name and belongs to the connection, so the pointer is good
    // only as long as the connection lives.
    static QTimer *reconnectTimer(TicketChatConnection &chat)
    {
        return chat.findChild<QTimer *>(QStringLiteral("chatReconnectTimer"));
    }

private slots:
    void init()
    {
        _events.clear();
        // Cases redirect the client to ports of their own or to nobody, so the address is set back
        // before each one.
        reachStandIn();
        TicketChatConnection::firstDelay = 2s;
        TicketChatConnection::longestDelay = 30s;
        _service.data().support = standin::SupportData();
        signIn();
    }

    void cleanup() { QVERIFY(tearDown()); }

    void delays_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("seconds");
        // The delay is 2 s doubled once per attempt: attempt 3 gives 16, and attempt 4 would give
        // 32 but is held at 30.
        const int expected[] = {2, 4, 8, 16, 30, 30, 30};
        for (int attempt = 0; attempt < 7; ++attempt)
            QTest::addRow("attempt %d", attempt) << attempt << expected[attempt];
        // Doubling 80 times would overflow a 64-bit count, so this row checks that the limit still
        // holds for a large attempt number.
        QTest::newRow("attempt 80") << 80 << 30;
    }

    void delays()
    {
        QFETCH(int, attempt);
        QFETCH(int, seconds);
        QCOMPARE(TicketChatConnection::reconnectDelay(attempt), std::chrono::milliseconds(seconds * 1000));
    }

    // "event" here is the decoded name, a space and the data as text, or "dropped" when nothing
    // was decoded.
    void frames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("event");
        QTest::newRow("message") << R"({"event":"message","data":{"ticketId":"t-1"}})"
                                 << R"(message {"ticketId":"t-1"})";
        QTest::newRow("no data") << R"({"event":"status"})"
                                 << "status {}";
        // A missing event is not refused: its name is empty, so the expected text begins with the
        // space.
        QTest::newRow("no event") << R"({"data":{"a":1}})"
                                  << R"( {"a":1})";
        QTest::newRow("event a number") << R"({"event":7,"data":{}})"
                                        << "7 {}";
        QTest::newRow("data a list") << R"({"event":"typing","data":[]})"
                                     << "dropped";
        // A null is not the same as data left out: the frame without data above is kept, and this
        // one is dropped.
        QTest::newRow("data null") << R"({"event":"typing","data":null})"
                                   << "dropped";
        QTest::newRow("a list") << R"([{"event":"typing"}])"
                                << "dropped";
        QTest::newRow("not JSON") << "typing"
                                  << "dropped";
    }

    void frames()
    {
        QFETCH(QString, frame);
        const std::optional<ChatEvent> event = ChatEvent::decode(frame);
        // Data that was left out is no object, so it is printed as "{}", just as an empty object
        // would be.
        QTEST(event ? event->event + ' ' +
                          (event->data.isObject() ? event->data.toText() : QStringLiteral("{}"))
                    : QStringLiteral("dropped"),
              "event");
    }

    void redacts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        // The hidden part ends at the "&", so the parameters after it stay readable.
        QTest::newRow("query") << "ws://h/api/3008/chat?token=abc.def-ghi&x=1"
                               << "ws://h/api/3008/chat?token=<redacted>&x=1";
        // The name is matched in either case and keeps its spelling, and the value ends at the
        // space.
        QTest::newRow("last") << "failed at wss://h/chat?TOKEN=eyJ0 (refused)"
                              << "failed at wss://h/chat?TOKEN=<redacted> (refused)";
        QTest::newRow("none") << "Connection refused"
                              << "Connection refused";
    }

    void redacts()
    {
        QFETCH(QString, text);
        QTEST(TicketChatConnection::redacted(text), "logged");
    }

    // Against the stand-in: the token travels in the address, the subscription comes first, and the
    // connection reports itself up.
    void connectsAndSubscribes()
    {
        ChatServer server;
        QVERIFY(server.listen());
        reachPort(server.port());
        auto chat = connection();
        QSignalSpy changes(chat.get(), &TicketChatConnection::connectedChanged);
        QTRY_VERIFY(chat->isConnected());
        QCOMPARE(changes.size(), 1);
        QTRY_COMPARE(server.frames.size(), 1);
        QCOMPARE(parsed(server.frames.first()), frame("subscribe", {{"ticketId", "t-1"}}));
        const QUrl address = server.addresses.first();
        QCOMPARE(address.path(), QString("/api/3008/chat"));
        const std::optional<QString> token = await(AuthService::getValidToken());
        // The token may be percent-encoded in the address, so it is fully decoded before it is
        // compared with the one the session holds.
        QCOMPARE(QUrlQuery(address).queryItemValue("token", QUrl::FullyDecoded), *token);

        QVERIFY(chat->sendMessage("Hello"));
        QVERIFY(chat->sendTyping());
        QTRY_COMPARE(server.frames.size(), 3);
        QCOMPARE(framesLike(server.frames, frame("message", {{"ticketId", "t-1"}, {"body", "Hello"}})), 1);
        // The subscription is frame 0, so the message and the typing notice must follow as 1 and
        // 2, in the order they were sent.
        QCOMPARE(parsed(server.frames.at(1)), frame("message", {{"ticketId", "t-1"}, {"body", "Hello"}}));
        QCOMPARE(parsed(server.frames.at(2)), frame("typing", {{"ticketId", "t-1"}}));

        server.send(R"({"event":"typing","data":{"from":"support"}})");
        // Sent between two good frames: since frames arrive in order, two events in the end show
        // that this one was dropped and that the connection went on reading.
        server.send("nonsense");
        server.send(R"({"event":"status","data":{"status":"closed"}})");
        QTRY_COMPARE(_events.size(), 2);
        QCOMPARE(_events.at(0).event, QString("typing"));
        QCOMPARE(_events.at(1).data.toObject().value("status").toString(), QString("closed"));
    }

    // Failed attempts wait 2, 4, 8, 16, then 30 s each; an open that drops starts again at 2 s. The
    // delays are stretched here so that each wait can be read before it ends, and each attempt is
    // started at once by hand.
    void reconnectSchedule()
    {
        // The same steps on a larger scale: 1000 doubles to 8000, and the next, 16000, is held at
        // 15000.
        TicketChatConnection::firstDelay = 1000s;
        TicketChatConnection::longestDelay = 15000s;
        RefusingServer refusing;
        QVERIFY(refusing.listen(QHostAddress::LocalHost));
        reachPort(refusing.serverPort());
        auto chat = connection();
        QTimer *timer = reconnectTimer(*chat);
        QVERIFY(timer);
        // Construction has already made the first attempt.
        int attempts = 1;
        for (const int waits : {1000, 2000, 4000, 8000, 15000, 15000}) {
            QTRY_COMPARE(refusing.attempts, attempts);
            QTRY_VERIFY(timer->isActive());
            // Read before start(0), which replaces the interval. QTimer counts in milliseconds, so
            // 1000 s is 1000000.
            QCOMPARE(timer->interval(), waits * 1000);
            timer->start(0); // the wait is over
            ++attempts;
        }
        // Waiting for the last attempt to fail and the timer to run puts the change of port
        // between two attempts. The next attempt then goes to the new server, so the address is
        // looked up anew each time.
        QTRY_COMPARE(refusing.attempts, attempts);
        QTRY_VERIFY(timer->isActive());
        ChatServer server;
        QVERIFY(server.listen());
        reachPort(server.port());
        timer->start(0);
        QTRY_VERIFY(chat->isConnected());
        QVERIFY(!timer->isActive());

        server.closeAll(); // a normal close from the service reconnects as well
        QTRY_VERIFY(!chat->isConnected());
        QTRY_VERIFY(timer->isActive());
        // The successful open has reset the count; without that the wait would still be the
        // longest one.
        QCOMPARE(timer->interval(), 1000 * 1000);

        chat->dispose();
        QVERIFY(!timer->isActive());
        QVERIFY(!chat->sendMessage("after dispose"));
    }

    // Real, short waits: the service drops the connection and it comes back by itself.
    void reconnectsAfterADrop()
    {
        TicketChatConnection::firstDelay = 20ms;
        ChatServer server;
        QVERIFY(server.listen());
        reachPort(server.port());
        auto chat = connection();
        // closeAll() closes only the sockets the server already has, so the first connection must
        // be complete before the drop.
        QTRY_COMPARE(subscribes(server.frames), 1);
        server.closeAll();
        QTRY_COMPARE(server.addresses.size(), 2);
        QTRY_VERIFY(chat->isConnected());
        // The subscription belongs to a connection and not to the object, so it is sent again
        // after each reconnect.
        QTRY_COMPARE(subscribes(server.frames), 2);
    }

    void sendsNothingWhileDown()
    {
        ChatServer server;
        QVERIFY(server.listen());
        server.closeAtOnce = true;
        reachPort(server.port());
        auto chat = connection();
        // A running timer shows that the client has noticed the drop, so the sends below happen
        // while it is down.
        QTRY_VERIFY(reconnectTimer(*chat)->isActive());
        QVERIFY(!chat->isConnected());
        QVERIFY(!chat->sendMessage("lost"));
        QVERIFY(!chat->sendTyping());
        // That a frame does not come cannot be waited for, so one sent by mistake gets 50 ms to
        // arrive. The first delay is 2 s here, so no reconnect falls into that time.
        QTest::qWait(50);
        // A subscription may have gone out before the close, so the two frames are looked for
        // instead of expecting no frames at all.
        QCOMPARE(framesLike(server.frames, frame("message", {{"ticketId", "t-1"}, {"body", "lost"}})), 0);
        QCOMPARE(framesLike(server.frames, frame("typing", {{"ticketId", "t-1"}})), 0);
    }

    // Disposed while the handshake is under way: the socket is closed, nothing is subscribed and no
    // reconnect follows.
    void disposeDuringHandshake()
    {
        QTcpServer silent; // takes the connection and never answers the handshake
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        reachPort(silent.serverPort());
        auto chat = connection();
        QTRY_VERIFY(silent.hasPendingConnections());
        QTcpSocket *peer = silent.nextPendingConnection();
        QTRY_VERIFY(peer->bytesAvailable() > 0); // the handshake request
        chat->dispose();
        // Seen from the other end, the socket is really closed and not merely forgotten by the
        // client.
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!chat->isConnected());
        QVERIFY(!reconnectTimer(*chat)->isActive());
    }

    // Without a session nothing is opened, and the log says why without any token.
    void noSessionAndNoTokenInTheLog()
    {
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        QVERIFY(signOut());
        auto chat = connection();
        // A missing session counts as a failed attempt, so another one is scheduled and can
        // succeed after a later sign-in.
        QTRY_VERIFY(reconnectTimer(*chat)->isActive());
        QVERIFY(logged.contains("❌ Chat connect failed: No session"));

        signIn();
        const QString token = *await(AuthService::getValidToken());
        reachNobody();
        // Cleared again so that the first line below comes from the attempt made with a token.
        logged.clear();
        reconnectTimer(*chat)->start(0);
        QTRY_VERIFY(!logged.isEmpty());
        // Put back before the last checks, since a failing one returns from the function at once.
        qInstallMessageHandler(previous);
        QVERIFY(logged.first().startsWith("❌ Chat connect failed:"));
        // Both forms are searched for, as an address can carry the token percent-encoded.
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(token) && !line.contains(QUrl::toPercentEncoding(token)),
                     qPrintable(line));
    }

    // The stand-in's chat: an unknown token is turned away after the handshake.
    void standInRefusesAStrangeToken()
    {
        QWebSocket socket;
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        socket.open(QUrl(ApiConfig::wsBase() + "/chat?token=forged"));
        QTRY_COMPARE(closed.size(), 1);
        // The code travels in the server's close frame, so receiving it shows that the handshake
        // was completed first.
        QCOMPARE(int(socket.closeCode()), 4401);
        QCOMPARE(_service.requestsTo(kChatPath).last().query.queryItemValue("token"), QString("forged"));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::ChatConnectionTest);

#include "ticket-chat-service-test.moc"
