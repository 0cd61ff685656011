// The chat of one ticket without its view: a reply whose echo comes late, whatever it comes after, reaches
// the service once and shows in the thread once.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/support/ticket-chat.h"
#include "stand-in.h"
#include "support-tests.h"

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kId = QStringLiteral("t-1");
const QString kReply = QStringLiteral("Any news?");
const QDateTime kAsked(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

QJsonObject userMessage(const QString &body, const QDateTime &at)
{
    return {
        {"sender", "user"}, {"authorName", "demo"}, {"body", body}, {"createdAt", at.toString(Qt::ISODate)}};
}

// The reply as the service keeps it: the chat's copy of it is the same record.
QJsonObject storedReply()
{
    return userMessage(kReply, kAsked.addSecs(120));
}
} // namespace

class TicketChatTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    std::unique_ptr<TicketChat> _chat;
    bool _chatDelivers = false; // the service keeps the reply the chat hands it
    bool _sentBefore = false;   // the thread holds the same text from earlier
    QByteArray _echoDuring;     // the request during which the chat's copy comes; none: once all is settled
    bool _sending = false;      // the user sent the reply: the thread is read as it was before it goes out
    bool _sent = false;         // the reply went out
    bool _posted = false;       // the reply call came

    int framesSent()
    {
        const QList<QJsonObject> &frames = _service.data().support.received;
        return int(std::count_if(frames.cbegin(), frames.cend(), [](const QJsonObject &frame) {
            return frame.value("event").toString() == "message";
        }));
    }

    Reply ticket(int status = 200) const
    {
        QJsonArray messages{userMessage(QStringLiteral("The export does nothing."), kAsked)};
        if (_sentBefore)
            messages.append(userMessage(kReply, kAsked.addSecs(60)));
        if (_posted || (_chatDelivers && _sent))
            messages.append(storedReply());
        return Reply::json(
            QJsonObject{{"_id", kId}, {"subject", "Export"}, {"status", "open"}, {"messages", messages}},
            status);
    }

    // The chat's copy of the reply, once, while the service answers `method` when that is the moment.
    void echoIfDuring(const QByteArray &method)
    {
        if (_echoDuring == method && _sent) {
            _echoDuring.clear();
            echo();
        }
    }

    void echo()
    {
        const QJsonObject frame{{"event", "message"},
                                {"data", QJsonObject{{"ticketId", kId}, {"message", storedReply()}}}};
        _chat->onChatEvent(*ChatEvent::decode(QString::fromUtf8(QJsonDocument(frame).toJson())));
    }

    int copies() const
    {
        const QList<TicketMessage> &messages = _chat->ticket()->messages;
        return int(std::count_if(messages.cbegin(), messages.cend(),
                                 [](const TicketMessage &m) { return m.body == kReply; }));
    }

private slots:
    void init()
    {
        TicketChat::echoTimeout = 0ms; // the fallback follows the send at once
        _service.data().support = standin::SupportData();
        _sending = false;
        _sent = false;
        _posted = false;
        signInAfresh();
        _service.override("GET", kTicketsPath + "/:id", [this](const RecordedRequest &) {
            echoIfDuring("GET");
            const Reply thread = ticket();
            _sent = _sent || _sending; // the reply goes out once the thread as it was is read
            return thread;
        });
        _service.override("POST", kTicketsPath + "/:id/messages", [this](const RecordedRequest &) {
            _posted = true;
            echoIfDuring("POST");
            return ticket(201);
        });
    }

    void cleanup()
    {
        _chat.reset();
        QVERIFY(tearDown());
    }

    void lateEchoAfterTheFallback_data()
    {
        QTest::addColumn<bool>("chatDelivers");
        QTest::addColumn<QByteArray>("echoDuring");
        QTest::addColumn<bool>("sentBefore");
        QTest::newRow("echo after the quiet reload found it") << true << QByteArray() << false;
        QTest::newRow("echo during the quiet reload") << true << QByteArray("GET") << false;
        QTest::newRow("echo after the reply call sent it") << false << QByteArray() << false;
        QTest::newRow("echo during the reply call") << false << QByteArray("POST") << false;
        // Only the copies beyond those there at the send are the reply's.
        QTest::newRow("sent before, echo after the quiet reload found it") << true << QByteArray() << true;
        QTest::newRow("sent before, echo after the reply call sent it") << false << QByteArray() << true;
    }

    void lateEchoAfterTheFallback()
    {
        QFETCH(bool, chatDelivers);
        QFETCH(QByteArray, echoDuring);
        QFETCH(bool, sentBefore);
        _chatDelivers = chatDelivers;
        _echoDuring = echoDuring;
        _sentBefore = sentBefore;
        const int expected = sentBefore ? 2 : 1;
        _chat = std::make_unique<TicketChat>(kId);
        QTRY_VERIFY(_chat->ticket() && _chat->isConnected());
        QList<int> shown;
        QObject following; // goes before `shown`
        connect(_chat.get(), &TicketChat::threadChanged, &following, [this, &shown] { shown << copies(); });
        QSignalSpy delivered(_chat.get(), &TicketChat::delivered);
        QSignalSpy failed(_chat.get(), &TicketChat::replyFailed);
        _service.clearRequests();

        _sending = true;
        _chat->send("  " + kReply + "\n");
        QVERIFY(_chat->isSending());
        QTRY_VERIFY(!_chat->isSending());
        if (echoDuring.isEmpty())
            echo();
        QVERIFY(_echoDuring.isEmpty()); // it came
        QTRY_COMPARE(framesSent(), 1);

        QCOMPARE(copies(), expected);
        QVERIFY(!shown.isEmpty());
        // Never more, not even for a moment.
        QCOMPARE(*std::max_element(shown.cbegin(), shown.cend()), expected);
        QStringList asked;
        const QString path = kTicketsPath + "/" + kId;
        for (const RecordedRequest &request : _service.requests()) {
            if (request.path.startsWith(path))
                asked << request.method + ' ' + request.path.mid(path.size());
        }
        // The thread as it was before the reply, then as it is after it; one not there goes through the reply
        // call, with the thread read just before it.
        const QStringList expectedAsks = chatDelivers ? QStringList{"GET ", "GET "}
                                                      : QStringList{"GET ", "GET ", "GET ", "POST /messages"};
        QCOMPARE(asked, expectedAsks);
        QVERIFY(!delivered.isEmpty());
        QCOMPARE(delivered.last().first().toString(), kReply);
        QVERIFY(failed.isEmpty());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::TicketChatTest);

#include "ticket-chat-state-test.moc"
