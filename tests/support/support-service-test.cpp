#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "core/errors.h"
#include "core/json-reader.h"
#include "fixtures/await.h"
#include "fixtures/json-reader-of.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/support/support.service.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "support-tests.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// With no default, a compiler that warns about unhandled enumerators points here when TicketStatus
// grows. The open case leaves the switch and shares the last return.
QString statusWord(TicketStatus status)
{
    switch (status) {
    case TicketStatus::answered:
        return QStringLiteral("answered");
    case TicketStatus::closed:
        return QStringLiteral("closed");
    case TicketStatus::open:
        break;
    }
    return QStringLiteral("open");
}

// The ticket with its thread, or the failure's text.
QString describe(const ApiResult<Ticket> &ticket)
{
    // Success and failure end up as the same kind of string, so one column can expect either. The
    // ticket may be dereferenced only after this check.
    if (!ticket)
        return ticket.failure().text;
    QStringList thread;
    // A sender other than support is shown as "user", whatever its text, so a ticket t-1 with the
    // single message "Hi" gives "t-1 open [user: Hi]".
    for (const TicketMessage &message : ticket->messages)
        thread << (message.isSupport() ? "support: " : "user: ") + message.body;
    // Passing the three texts in one arg() call replaces them in a single pass, so a "%1" inside a
    // message body would stay as it is.
    return QStringLiteral("%1 %2 [%3]").arg(ticket->id, statusWord(ticket->status), thread.join(" | "));
}

// The base ticket has no status, and the rows that use it unchanged expect "open", the value read
// when the field is missing.
QJsonObject ticketJson(QJsonObject fields = {})
{
    QJsonObject json{
        {"_id", "t-1"}, {"subject", "Help"}, {"messages", QJsonArray{QJsonObject{{"body", "Hi"}}}}};
    // insert() replaces the value of a key that is already there, so a caller can add a field such
    // as status or override one such as _id.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}
} // namespace

// QObject has to be the first base, since moc requires it of a class with Q_OBJECT.
class SupportServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        _service.data().support = standin::SupportData();
        // openAnswerClose() compares the whole thread, and a message from an agent arriving in
        // between would change it.
        _service.data().support.replyAfter = 3600s; // no agent answers in these tests
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    // The parts of "read" are id, category, status, messages, preview and time of the last
    // message, with a bar between them. Nothing between two bars means an empty thread.
    void ticketReads_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("read");
        // With both ids present "_id" wins, and a missing category or status reads as "general"
        // and "open".
        QTest::newRow("both ids") << QJsonObject{{"_id", "a"}, {"id", "b"}} << "a|general|open||none|none";
        // A numeric id is accepted and becomes its text, 7 to "7".
        QTest::newRow("numeric id") << QJsonObject{{"id", 7}, {"category", "billing"}, {"status", "closed"}}
                                    << "7|billing|closed||none|none";
        QTest::newRow("answered") << QJsonObject{{"id", "a"}, {"status", "answered"}}
                                  << "a|general|answered||none|none";
        // An unknown status word reads as open instead of being refused; only a value of the wrong
        // type throws, as ticketRefusesWrongTypes() checks.
        QTest::newRow("another status")
            << QJsonObject{{"id", "a"}, {"status", "pending"}} << "a|general|open||none|none";
        // The second message has a numeric sender, read as "3", and no author, which leaves two
        // spaces in a row. The third has no sender and so reads as "user", and its "later" is no
        // time, so it shows a dash. The preview, "More", is the body of the last message.
        QTest::newRow("thread")
            << QJsonObject{{"_id", "t"},
                           {"messages", QJsonArray{QJsonObject{{"sender", "support"},
                                                               {"authorName", "Mila"},
                                                               {"body", "Hello"},
                                                               {"createdAt", "2026-03-05T09:07:00Z"}},
                                                   QJsonObject{{"sender", 3}, {"body", "Thanks"}},
                                                   QJsonObject{{"body", "More"}, {"createdAt", "later"}}}},
                           {"lastMessageAt", "2026-03-05T10:00:00Z"}}
            << "t|general|open|support Mila 09:07, 3  -, user  -|More|10:00";
    }

    void ticketReads()
    {
        QFETCH(QJsonObject, json);
        const Ticket ticket = Ticket::read(testing::readerOf(json));
        QStringList messages;
        // Times are turned to UTC before formatting, so the expected 09:07 does not depend on the
        // time zone of the machine.
        for (const TicketMessage &message : ticket.messages)
            messages << QStringLiteral("%1 %2 %3")
                            .arg(message.isSupport() ? QStringLiteral("support") : message.sender,
                                 message.authorName,
                                 message.createdAt ? message.createdAt->toUTC().toString("HH:mm") : "-");
        // "none" stands for a missing preview or time, which keeps it apart from a preview that is
        // present but empty.
        const QString read =
            QStringList{ticket.id,
                        ticket.category,
                        statusWord(ticket.status),
                        messages.join(", "),
                        ticket.lastPreview().value_or("none"),
                        ticket.lastMessageAt ? ticket.lastMessageAt->toUTC().toString("HH:mm") : "none"}
                .join('|');
        QTEST(read, "read");
    }

    // Unlike an id or a sender, a subject or body that is a number is not turned into text. A
    // field left out gets its default, but one present with the wrong type makes the whole read
    // throw.
    void ticketRefusesWrongTypes_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("subject a number") << QJsonObject{{"subject", 1}};
        QTest::newRow("status a list") << QJsonObject{{"status", QJsonArray()}};
        QTest::newRow("body a number") << QJsonObject{{"messages", QJsonArray{QJsonObject{{"body", 2}}}}};
        QTest::newRow("messages an object") << QJsonObject{{"messages", QJsonObject()}};
    }

    void ticketRefusesWrongTypes()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Ticket::read(testing::readerOf(json)));
    }

    // The demo account's tickets, newest first, and the first page only.
    void myTickets()
    {
        // The temporary service lives until the end of this full expression, so it is still there
        // while await() waits.
        const ApiResult<TicketPage> page = await(SupportService().myTickets());
        // QVERIFY returns from the function when it fails, so the page is dereferenced below only
        // when there is one.
        QVERIFY(page);
        QCOMPARE(page->data.size(), 4);
        QCOMPARE(page->data.first().subject, QString("Kestrel API key refused"));
        const standin::RecordedRequest request = _service.requests().last();
        QCOMPARE(request.query.toString(), QString("page=1&limit=20"));
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
    }

    // Each call's answer to each kind of reply; 201 counts only for a creation and a reply.
    void replies_data()
    {
        // "call" picks the branch in replies(); a word that matches none of the named branches
        // runs create().
        QTest::addColumn<QString>("call");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("ticket 200") << "ticket" << Reply::json(ticketJson()) << "t-1 open [user: Hi]";
        QTest::newRow("ticket 201") << "ticket" << Reply::json(ticketJson(), 201)
                                    << "Could not load this ticket.";
        QTest::newRow("list 201")
            << "list" << Reply::json(QJsonObject{{"data", QJsonArray()}}, 201)
            << "Could not load your tickets. Check that the support service is running.";
        QTest::newRow("reply 201") << "reply" << Reply::json(ticketJson(), 201) << "t-1 open [user: Hi]";
        // The service's own text, "closed", is not passed on: a refused reply has one fixed text.
        // A refused creation does show the service's messages, as the rows below expect.
        QTest::newRow("reply refused")
            << "reply" << Reply::message(400, "closed") << "Could not send your reply";
        QTest::newRow("close 200") << "close" << Reply::json(ticketJson({{"status", "closed"}}))
                                   << "t-1 closed [user: Hi]";
        QTest::newRow("close 201") << "close" << Reply::json(ticketJson(), 201)
                                   << "Could not close the ticket";
        QTest::newRow("create 201") << "create" << Reply::json(ticketJson(), 201) << "t-1 open [user: Hi]";
        // When "message" is a list, its entries are joined with line breaks into one text.
        QTest::newRow("create, list message")
            << "create" << Reply{.status = 400, .body = R"({"message":["subject too long","message empty"]})"}
            << "subject too long\nmessage empty";
        // A body that is not JSON holds no message to show, so the fixed text for a creation is
        // used.
        QTest::newRow("create, no JSON")
            << "create" << Reply{.status = 502, .body = "Bad gateway"} << "Could not open the ticket.";
    }

    void replies()
    {
        QFETCH(QString, call);
        QFETCH(Reply, reply);
        SupportService service;
        QString outcome;
        if (call == "ticket") {
            _service.override("GET", kTicketsPath + "/:id", reply);
            outcome = describe(await(service.ticket("t-1")));
        } else if (call == "list") {
            _service.override("GET", kTicketsPath, reply);
            const ApiResult<TicketPage> page = await(service.myTickets());
            // "page" is only a mark for success: the one list row expects a failure text, so a 201
            // taken as success would show up as a mismatch.
            outcome = page ? "page" : page.failure().text;
        } else if (call == "reply") {
            _service.override("POST", kTicketsPath + "/:id/messages", reply);
            outcome = describe(await(service.reply("t-1", "Hi")));
        } else if (call == "close") {
            _service.override("PATCH", kTicketsPath + "/:id/close", reply);
            outcome = describe(await(service.close("t-1")));
        } else {
            _service.override("POST", kTicketsPath, reply);
            // The order is category, message, subject; openAnswerClose() checks which field of the
            // request each one fills.
            outcome = describe(await(service.create("billing", "Hi", "Help")));
        }
        QTEST(outcome, "outcome");
    }

    // Against the demo service: a new ticket, a reply and closing it.
    void openAnswerClose()
    {
        SupportService service;
        const ApiResult<Ticket> created = await(service.create("technical", "The app froze.", "Freeze"));
        QVERIFY(created);
        // Comparing the whole body also catches a field that should not be sent.
        QCOMPARE(
            _service.requests().last().body.toObject(),
            (QJsonObject{{"subject", "Freeze"}, {"message", "The app froze."}, {"category", "technical"}}));
        const QString id = created->id;
        // The answer to a reply carries the whole thread, the opening message included, and not
        // just the new one.
        QCOMPARE(describe(await(service.reply(id, "Still frozen."))),
                 id + " open [user: The app froze. | user: Still frozen.]");
        QCOMPARE(_service.requests().last().body.toObject(), (QJsonObject{{"message", "Still frozen."}}));
        QCOMPARE(await(service.close(id))->status, TicketStatus::closed);
        QCOMPARE(_service.requests().last().method, QByteArray("PATCH"));
        // Closing is told by the method and the path alone, so the request has no body.
        QVERIFY(_service.requests().last().rawBody.isEmpty());
        QVERIFY(!await(service.reply(id, "Hello?"))); // refused once closed
    }

    void signedOutSendsNothing()
    {
        QVERIFY(signOut());
        // Cleared after signing out, so that the last check counts only what the service calls
        // below send.
        _service.clearRequests();
        SupportService service;
        QVERIFY(await(service.myTickets()).failedWith(ApiFailureKind::signedOut));
        QCOMPARE(describe(await(service.ticket("t-1"))), QString("Could not load this ticket."));
        // Without a session create() reports the expired session, while ticket() and close() keep
        // the fixed texts they use for other failures.
        QCOMPARE(await(service.create("general", "Hi", "Help")).error(),
                 std::optional<QString>("Session expired. Please sign in again."));
        QCOMPARE(describe(await(service.close("t-1"))), QString("Could not close the ticket"));
        QVERIFY(_service.requests().isEmpty());
        signIn();
    }

    // A reply that cannot be read says so, and one that never came reads as a connection error: the screen
    // tells both from a refusal.
    void failuresWithoutAUsableReply()
    {
        // The reply itself arrives, but "data" is an object where a list is expected, which makes
        // it the wrong shape and not a refusal.
        _service.override("GET", kTicketsPath, Reply::json(QJsonObject{{"data", QJsonObject()}}));
        const ApiResult<TicketPage> unreadable = await(SupportService().myTickets());
        QVERIFY(unreadable.failedWith(ApiFailureKind::wrongShape));
        QCOMPARE(unreadable.failure().text, QString("Unexpected response. Please try again."));
        reachNobody();
        const ApiResult<Ticket> unanswered = await(SupportService().ticket("t-1"));
        QVERIFY(unanswered.failedWith(ApiFailureKind::noReply));
        QCOMPARE(unanswered.failure().text, QString("Connection error. Check your server."));
    }
};

} // namespace talvix

// Runs while statics are initialised, before main() starts. The name is qualified because this
// line stands outside the namespace.
TALVIX_TEST(talvix::SupportServiceTest);

#include "support-service-test.moc"
