#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "core/detach.h"
#include "core/http-client.h"
#include "core/json-reader.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/shell/home-shell.h"
#include "screens/support/new-ticket-dialog.h"
#include "screens/support/support-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "services/shell/theme-controller.h"
#include "services/support/support.service.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "support-tests.h"
#include "trading-app.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-toast.h"
#include "widgets/form-focus.h"
#include "widgets/load-state-view.h"
#include "widgets/progress-ring.h"
#include "widgets/snack-bar.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {

// A chat frame as the connection decodes it off the wire.
ChatEvent chatEvent(const QString &event, const QJsonObject &data)
{
    const QJsonObject frame{{QStringLiteral("event"), event}, {QStringLiteral("data"), data}};
    return *ChatEvent::decode(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}
// The demo tickets by subject.
const QString kWaiting = QStringLiteral("Kestrel API key refused");
const QString kLongThread = QStringLiteral("Chart page does not load");
const QString kClosedOne = QStringLiteral("How do I change my e-mail address?");
const QString kVeryLong = QStringLiteral("Orders placed twice");

} // namespace

class SupportScreensTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // The app signed in with the support screen open and loaded.
    SupportScreen *openSupport(QSize size = {1100, 800})
    {
        if (!openHome(size))
            return nullptr;
        detach(showSupportScreen(_shell));
        if (!testing::waitFor([this] {
                auto *body = find<LoadStateView>("supportBody");
                return body && body->state() != LoadStateView::State::loading;
            }))
            return nullptr;
        return find<SupportScreen>("supportScreen");
    }

    // A ticket of the list opened, its thread loaded and its chat live.
    TicketDetailScreen *openTicket(const QString &subject, bool live = true, QSize size = {1100, 800})
    {
        if (!openSupport(size))
            return nullptr;
        QAbstractButton *card = nullptr;
        for (QAbstractButton *each : _app->findChildren<QAbstractButton *>("ticketCard")) {
            if (each->accessibleName() == subject)
                card = each;
        }
        if (!card)
            return nullptr;
        QTest::mouseClick(card, Qt::LeftButton);
        if (!testing::waitFor([this] {
                auto *body = find<LoadStateView>("ticketBody");
                return body && body->state() != LoadStateView::State::loading;
            }))
            return nullptr;
        auto *screen = find<TicketDetailScreen>("ticketDetailScreen");
        // Live, and subscribed at the stand-in.
        if (live && !testing::waitFor([this, screen] {
                return screen->chat()->isConnected() && framesOf("subscribe") == 1;
            }))
            return nullptr;
        return screen;
    }

    // On the page on top: the ticket screen while it is open, else the list, else anywhere.
    template <typename T = QWidget> T *find(const QString &name) const
    {
        for (const char *page : {"ticketDetailScreen", "supportScreen"}) {
            if (auto *screen = _app->findChild<QWidget *>(page)) {
                if (T *found = screen->findChild<T *>(name))
                    return found;
            }
        }
        return _app->findChild<T *>(name);
    }
    bool shown(const QString &name) const
    {
        const QWidget *widget = find(name);
        return widget && widget->isVisible();
    }
    void click(const QString &name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    QString textOf(const QString &name) const { return find<QLabel>(name)->text(); }
    QStringList thread() const
    {
        QStringList bodies;
        for (const QWidget *row : find("ticketThread")->findChildren<QWidget *>("messageRow")) {
            bodies << row->findChild<QLabel *>("messageAuthor")->text() + ": " +
                          row->findChild<QLabel *>("messageBody")->text();
        }
        return bodies;
    }
    QStringList subjects() const
    {
        QStringList found;
        for (const QAbstractButton *card : _app->findChildren<QAbstractButton *>("ticketCard")) {
            if (card->isVisible())
                found << card->accessibleName();
        }
        return found;
    }
    int framesOf(const QString &event)
    {
        int count = 0;
        for (const QJsonObject &frame : _service.data().support.received)
            count += frame.value("event").toString() == event;
        return count;
    }
    QString ticketId(const QString &subject)
    {
        for (const standin::DemoTicket &ticket : _service.data().support.tickets) {
            if (ticket.subject == subject)
                return ticket.id;
        }
        return {};
    }
    void write(const QString &text)
    {
        auto *field = find<QPlainTextEdit>("replyField");
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    void shot(const QString &name)
    {
        if (!qEnvironmentVariableIsSet("TALVIX_TEST_SHOTS"))
            return;
        QTest::qWait(400); // entrances
        testing::saveShot(_app.get(), name);
        await(ThemeController::setDark(false));
        QTest::qWait(600); // the change of look fades in
        testing::saveShot(_app.get(), QString(name).replace("-dark", "-light"));
        await(ThemeController::setDark(true));
    }
    // The stand-in drops every chat connection, as a network failure would.
    void dropChats()
    {
        HttpRequest drop;
        drop.method = "POST";
        drop.url = QUrl(_service.origin().toString() + kDropChats);
        await(HttpClient::send(drop));
    }
    // A ticket on top of the list whose thread holds `count` messages, the user and support in turn, of
    // lengths that vary from one line to several: "You: Message 1. More. More."
    void addLongThread(int count)
    {
        standin::SupportData &support = _service.data().support;
        const standin::DemoTicket any = support.tickets.first();
        standin::DemoTicket &ticket = support.open(any.accountId, any.username, kVeryLong, "technical");
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-20);
        for (int i = 0; i < count; ++i) {
            const bool staff = i % 2 == 1;
            support
                .write(ticket, staff ? "support" : "user", staff ? "Mila" : any.username,
                       QStringLiteral("Message %1.").arg(i + 1) +
                           QStringLiteral(" More.").repeated(i % 7 * 9))
                .createdAt = start.addSecs(60 * i);
        }
    }
    // The screen done with what it does as it opens (scroll to the end, the reply field's height): the user
    // comes after.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }
    // The ticket of a thread of `count` messages opened, shown at its end and settled.
    TicketDetailScreen *openLongThread(int count)
    {
        addLongThread(count);
        TicketDetailScreen *screen = openTicket(kVeryLong);
        QScrollBar *bar = find<QScrollArea>("ticketThread")->verticalScrollBar();
        if (!screen ||
            !testing::waitFor([bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
            return nullptr;
        settle();
        return screen;
    }
    QList<QWidget *> bubbles() const
    {
        return find("ticketThread")->findChildren<QWidget *>("messageBubble");
    }
    // Where a view stands in the thread's viewport.
    int standsAt(const QWidget *view) const
    {
        return view->mapTo(find<QScrollArea>("ticketThread")->viewport(), QPoint()).y();
    }

    bool reaches(QAccessible::Role role, const QString &name) const
    {
        return testing::reachesShown(_app.get(), role, name);
    }

private slots:
    void initTestCase()
    {
        AppToast::lifetime = 60s;
        TicketChat::typingShownFor = 3s;
    }

    void init()
    {
        _service.data().support = standin::SupportData();
        _service.data().support.typingAfter = 100ms;
        _service.data().support.replyAfter = 900ms;
        TicketChatConnection::firstDelay = 2s;
        TicketChat::echoTimeout = 5s;
        TicketChat::typingEvery = 2s;
        signInAfresh();
    }

    void cleanup()
    {
        QVERIFY(tearDown());
        await(ThemeController::setDark(true));
    }

    // The user's tickets, the last answered first, each with its status, last message, category and age.
    void listsTickets()
    {
        QVERIFY(openSupport());
        QCOMPARE(subjects(), (QStringList{kWaiting, "Withdrawal stuck in pending", kLongThread, kClosedOne}));
        const QList<QAbstractButton *> cards = _app->findChildren<QAbstractButton *>("ticketCard");
        const auto card = [&cards](int i) { return cards.at(i); };
        QCOMPARE(card(0)->findChild<QLabel *>("ticketStatus")->text(), QString("Open"));
        QCOMPARE(card(1)->findChild<QLabel *>("ticketStatus")->text(), QString("Answered"));
        QCOMPARE(card(3)->findChild<QLabel *>("ticketStatus")->text(), QString("Closed"));
        QCOMPARE(card(0)->findChild<QLabel *>("ticketMeta")->text(), QString("Exchange · 40m ago"));
        QCOMPARE(
            card(1)->findChild<QLabel *>("ticketPreview")->text(),
            QString(
                "Hi! Withdrawals above 1,000 USDT get a manual review. Yours was approved a minute ago."));
        QCOMPARE(card(3)->findChild<QLabel *>("ticketMeta")->text(), QString("Account · 8d ago"));
        QVERIFY(reaches(QAccessible::Heading, "Support"));
        QVERIFY(reaches(QAccessible::Button, "New ticket"));
        QVERIFY(reaches(QAccessible::Button, kWaiting));
        QVERIFY(reaches(QAccessible::Button, "Back"));
        shot("support-list-dark");
    }

    void compactButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::newRow("699") << 699 << "New";
        QTest::newRow("700") << 700 << "New ticket";
    }

    void compactButton()
    {
        QFETCH(int, width);
        QFETCH(QString, label);
        QVERIFY(openSupport({width, 700}));
        QTRY_COMPARE(find<QAbstractButton>("newTicketButton")->text(), label);
        // Read out whole, as it stands alone.
        QCOMPARE(find<QAbstractButton>("newTicketButton")->accessibleName(), QStringLiteral("New ticket"));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("meta");
        QTest::newRow("empty category, no time") << "" << -1 << "General · ";
        QTest::newRow("technical, future") << "technical" << -5 << "Technical · just now";
        QTest::newRow("billing, 59 minutes") << "billing" << 59 << "Billing · 59m ago";
        QTest::newRow("exchange, 23 hours") << "exchange" << 23 * 60 << "Exchange · 23h ago";
        QTest::newRow("account, 30 days") << "account" << 30 * 24 * 60 << "Account · 30d ago";
    }

    void labels()
    {
        QFETCH(QString, category);
        QFETCH(int, minutesAgo);
        const QDateTime now = QDateTime::currentDateTime();
        const std::optional<QDateTime> time =
            minutesAgo == -1 ? std::nullopt : std::optional(now.addSecs(-qint64(minutesAgo) * 60));
        QTEST(SupportScreen::categoryLabel(category) + " · " + SupportScreen::ago(time, now), "meta");
    }

    void loadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << 500
                                 << "Could not load your tickets. Check that the support service is running.";
        QTest::newRow("no reply") << 0 << "Connection error. Check your server.";
        QTest::newRow("no tickets") << 200
                                    << "No tickets yet\nNeed help? Open a ticket and our team will reply.";
    }

    void loadFailures()
    {
        QFETCH(int, status);
        if (status == 0)
            reachNobody();
        else
            _service.override("GET", kTicketsPath,
                              status == 200 ? Reply::json(QJsonObject{{"data", QJsonArray()}})
                                            : Reply::message(status, "down"));
        QVERIFY(openSupport());
        QTEST(find<LoadStateView>("supportBody")->message(), "shown");
        if (status == 200)
            return;
        reachStandIn();
        _service.clearOverrides();
        click("retryButton");
        QTRY_COMPARE(subjects().size(), 4);
    }

    // Opening a ticket: spaces only are refused; a created ticket says so and the list shows it.
    void newTicket()
    {
        QVERIFY(openSupport());
        click("newTicketButton");
        QTRY_VERIFY(find<NewTicketDialog>("newTicketDialog"));
        find<QLineEdit>("ticketSubjectField")->setText("   ");
        find<QPlainTextEdit>("ticketMessageField")->setPlainText("The export button does nothing.");
        click("submitTicket");
        QTRY_VERIFY(shown("newTicketError"));
        QCOMPARE(textOf("newTicketError"), QString("Please enter a subject and a message."));
        QCOMPARE(_service.requestsTo(kTicketsPath).size(), 1); // the list's load only
        QVERIFY(find<QAbstractButton>("generalCategory")->isChecked());

        find<QLineEdit>("ticketSubjectField")->setText(" Export does nothing ");
        click("technicalCategory");
        QVERIFY(reaches(QAccessible::Heading, "New ticket"));
        QVERIFY(reaches(QAccessible::EditableText, "Subject"));
        QVERIFY(reaches(QAccessible::EditableText, "Message"));
        QVERIFY(reaches(QAccessible::StaticText, "CATEGORY"));
        shot("support-new-ticket-dark");
        click("submitTicket");
        QTRY_VERIFY(!find<NewTicketDialog>("newTicketDialog"));
        QCOMPARE(toastText(), QString("Ticket created — support will reply soon"));
        const QJsonObject body = _service.requestsTo("POST", kTicketsPath).first().body.toObject();
        QCOMPARE(body, (QJsonObject{{"subject", "Export does nothing"},
                                    {"message", "The export button does nothing."},
                                    {"category", "technical"}}));
        QTRY_COMPARE(subjects().size(), 5);
        QCOMPARE(subjects().first(), QString("Export does nothing"));
    }

    // The categories are one choice: arrowing through them chooses the chip arrived at, alone, and that one
    // is sent.
    void newTicketCategoryByArrows()
    {
        QVERIFY(openSupport());
        QVERIFY(activate(_app.get()));
        click("newTicketButton");
        QTRY_VERIFY(find<NewTicketDialog>("newTicketDialog"));
        auto *general = find<QAbstractButton>("generalCategory");
        general->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(general->hasFocus());
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QWidget *arrived = QApplication::focusWidget();
        QStringList checked;
        for (QAbstractButton *chip :
             find<NewTicketDialog>("newTicketDialog")->findChildren<QAbstractButton *>()) {
            if (chip->objectName().endsWith("Category") && chip->isChecked())
                checked << chip->objectName();
        }
        QCOMPARE(checked, QStringList{arrived->objectName()});
        QVERIFY(arrived != general);
        find<QLineEdit>("ticketSubjectField")->setText("Chosen by arrows");
        find<QPlainTextEdit>("ticketMessageField")->setPlainText("Which category went?");
        click("submitTicket");
        QTRY_VERIFY(!find<NewTicketDialog>("newTicketDialog"));
        const QJsonObject body = _service.requestsTo("POST", kTicketsPath).first().body.toObject();
        QCOMPARE(body.value("category").toString() + QStringLiteral("Category"), arrived->objectName());
    }

    void newTicketErrors()
    {
        QVERIFY(openSupport());
        _service.override(
            "POST", kTicketsPath,
            Reply{.status = 400, .body = R"({"message":["subject is too long","message is too long"]})"});
        click("newTicketButton");
        QTRY_VERIFY(find<NewTicketDialog>("newTicketDialog"));
        find<QLineEdit>("ticketSubjectField")->setText("Subject");
        find<QPlainTextEdit>("ticketMessageField")->setPlainText("Message");
        click("submitTicket");
        QTRY_VERIFY(shown("newTicketError"));
        QCOMPARE(textOf("newTicketError"), QString("subject is too long\nmessage is too long"));
        QVERIFY(find<QAbstractButton>("submitTicket")->isEnabled());
        click("newTicketClose");
        QTRY_VERIFY(!find<NewTicketDialog>("newTicketDialog"));
        QTest::qWait(50);
        // The list on screen, the tickets as they were before the send, the send; no reload after closing.
        QCOMPARE(_service.requestsTo(kTicketsPath).size(), 3);
    }

    void time_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime)
                                 << "Mar 5, 09:07";
        QTest::newRow("evening") << QDateTime(QDate(2025, 12, 31), QTime(23, 59), Qt::LocalTime)
                                 << "Dec 31, 23:59";
        QTest::newRow("none") << QDateTime() << "";
    }

    void time()
    {
        QFETCH(QDateTime, time);
        QTEST(TicketDetailScreen::time(time.isValid() ? std::optional(time) : std::nullopt), "text");
    }

    // A thread, a reply over the live chat that shows when it comes back, support typing and answering.
    void liveChat()
    {
        TicketDetailScreen *screen = openTicket(kLongThread);
        QVERIFY(screen);
        QCOMPARE(textOf("ticketTitle"), kLongThread);
        QCOMPARE(textOf("ticketStatus"), QString("Answered"));
        QCOMPARE(textOf("ticketNumber"), "#" + ticketId(kLongThread).right(6));
        QCOMPARE(textOf("connectionState"), QString("Live"));
        QCOMPARE(thread().size(), 6);
        QCOMPARE(thread().at(1),
                 QString("Mila · Support: Sorry about that! Which version of the app are you on?"));
        QCOMPARE(thread().at(2), QString("You: 1.0, on Linux."));
        QVERIFY(shown("replyBar"));
        QVERIFY(!shown("closedBand"));
        QTRY_COMPARE(framesOf("subscribe"), 1);
        shot("support-ticket-dark");

        write("Is there a workaround?");
        QTest::keyClick(find<QPlainTextEdit>("replyField"), Qt::Key_Return);
        QCOMPARE(find<QPlainTextEdit>("replyField")->toPlainText(), QString("Is there a workaround?"));
        QTRY_COMPARE(thread().size(), 7);
        QCOMPARE(thread().last(), QString("You: Is there a workaround?"));
        QTRY_COMPARE(find<QPlainTextEdit>("replyField")->toPlainText(), QString());
        QCOMPARE(_service.requestsTo(kTicketsPath + "/" + ticketId(kLongThread) + "/messages").size(), 0);
        QTRY_VERIFY(shown("supportTyping"));
        QCOMPARE(textOf("ticketStatus"), QString("Open"));
        QTRY_COMPARE(thread().size(), 8);
        QVERIFY(thread().last().startsWith("Mila · Support: "));
        QVERIFY(!shown("supportTyping"));
        QCOMPARE(textOf("ticketStatus"), QString("Answered"));
        QCOMPARE(thread().size(), 8); // each message once
    }

    // No typing notice while the chat is down; at most one in two seconds while it is up.
    void typingNotices()
    {
        TicketChatConnection::firstDelay = 3600s;
        TicketDetailScreen *screen = openTicket(kWaiting);
        QVERIFY(screen);
        dropChats();
        QTRY_COMPARE(textOf("connectionState"), QString("Connecting…"));
        write("abcd");
        screen->chat()->findChild<QTimer *>("chatReconnectTimer")->start(0);
        QTRY_COMPARE(textOf("connectionState"), QString("Live"));
        QTRY_COMPARE(framesOf("subscribe"), 2);
        QCOMPARE(framesOf("typing"), 0);
        write("efgh");
        QTRY_COMPARE(framesOf("typing"), 1);
        QTest::qWait(100);
        QCOMPARE(framesOf("typing"), 1);
    }

    // The connection drops and schedules its reconnect; meanwhile a reply goes through the reply call and
    // the thread becomes the service's. When the reconnect is due the chat comes back.
    void dropAndReconnect()
    {
        // The reconnect waits for the test rather than for a clock, which a busy machine can outrun.
        TicketChatConnection::firstDelay = 3600s;
        TicketDetailScreen *screen = openTicket(kWaiting);
        QVERIFY(screen);
        dropChats();
        QTRY_COMPARE(textOf("connectionState"), QString("Connecting…"));
        write("Still broken.");
        click("sendButton");
        QTRY_COMPARE(_service.requestsTo(kTicketsPath + "/" + ticketId(kWaiting) + "/messages").size(), 1);
        QTRY_COMPARE(thread().size(), 2);
        QCOMPARE(thread().last(), QString("You: Still broken."));
        QCOMPARE(find<QPlainTextEdit>("replyField")->toPlainText(), QString());
        auto *reconnect = screen->chat()->findChild<QTimer *>("chatReconnectTimer");
        QVERIFY(reconnect->isActive());
        reconnect->start(0);
        QTRY_COMPARE(textOf("connectionState"), QString("Live"));
        QTRY_COMPARE(framesOf("subscribe"), 2); // the frame goes out once the socket is open
    }

    // A reply the chat loses goes through the reply call once its echo is overdue, and shows once.
    void lostLiveReplyIsSentAgain()
    {
        TicketChat::echoTimeout = 200ms;
        _service.data().support.losesMessages = true;
        QVERIFY(openTicket(kWaiting));
        write("Hello?");
        click("sendButton");
        QTRY_COMPARE(framesOf("message"), 1);
        QVERIFY(!find<QAbstractButton>("sendButton")->isEnabled()); // waiting for the echo
        QTRY_COMPARE(_service.requestsTo(kTicketsPath + "/" + ticketId(kWaiting) + "/messages").size(), 1);
        QTRY_COMPARE(thread().size(), 2);
        QTest::qWait(200); // the chat's copy of the same message comes too
        QCOMPARE(thread(), (QStringList{thread().first(), "You: Hello?"}));
        QVERIFY(find<QAbstractButton>("sendButton")->isEnabled());
    }

    // A reply over the chat shows in the thread as soon as support has it: the send button waits for it
    // without a spinner.
    void liveReplyShowsNoSpinner()
    {
        TicketChat::echoTimeout = 3600s;
        _service.data().support.echoAfter = 3600s;
        QVERIFY(openTicket(kWaiting));
        write("Hello?");
        click("sendButton");
        QTRY_COMPARE(framesOf("message"), 1);
        auto *send = find<QAbstractButton>("sendButton");
        QVERIFY(!send->isEnabled()); // one reply at a time
        QVERIFY(send->findChild<ProgressRing *>()->isHidden());
    }

    // The chat took a reply but did not confirm it: the thread is loaded again, and only a reply missing
    // there goes through the reply call. Either way the service holds it once and the thread shows it once,
    // also when the chat's copy comes late.
    void unconfirmedLiveReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("echoAfter");
        QTest::addColumn<bool>("drops");
        QTest::newRow("echo too late") << "Hello?" << true << 600 << false;
        QTest::newRow("dropped after the frame") << "Hello?" << true << 0 << true;
        QTest::newRow("frame lost") << "Hello?" << false << 0 << false;
        QTest::newRow("frame lost, then dropped") << "Hello?" << false << 0 << true;
        // The thread shows the start of so long a reply; it is known by that.
        QTest::newRow("longer than the thread shows, echo too late")
            << QString(JsonReader::kParagraphLength + 10, QLatin1Char('x')) << true << 600 << false;
    }

    void unconfirmedLiveReply()
    {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        QFETCH(int, echoAfter);
        QFETCH(bool, drops);
        TicketChat::echoTimeout = 150ms;
        TicketChatConnection::firstDelay = 3600s;
        standin::SupportData &support = _service.data().support;
        support.losesMessages = !stored;
        support.echoAfter = std::chrono::milliseconds(echoAfter);
        support.dropsAfterMessage = drops;
        support.replyAfter = 3600s;
        QVERIFY(openTicket(kWaiting));
        const QString ticket = kTicketsPath + "/" + ticketId(kWaiting);
        _service.clearRequests();
        find<QPlainTextEdit>("replyField")->setPlainText(text);
        click("sendButton");
        QTRY_COMPARE(framesOf("message"), 1);
        QTRY_COMPARE(find<QPlainTextEdit>("replyField")->toPlainText(), QString());
        QTRY_VERIFY(find<QAbstractButton>("sendButton")->isEnabled());
        const QStringList shown{thread().first(),
                                "You: " + JsonReader::shown(text, JsonReader::kParagraphLength)};
        QCOMPARE(thread(), shown);
        QTest::qWait(echoAfter + 200); // a late copy from the chat
        QCOMPARE(thread(), shown);
        QStringList asked;
        for (const standin::RecordedRequest &request : _service.requests()) {
            if (request.path.startsWith(ticket))
                asked << request.method + ' ' + request.path.mid(ticket.size());
        }
        // The thread as it was before the reply and as it is after it; one not there goes through the reply
        // call, with the thread read just before it.
        const QStringList expected =
            stored ? QStringList{"GET ", "GET "} : QStringList{"GET ", "GET ", "GET ", "POST /messages"};
        QCOMPARE(asked, expected);
        int copies = 0;
        for (const standin::DemoTicket &each : std::as_const(support.tickets)) {
            for (const standin::DemoTicketMessage &message : each.messages)
                copies += message.body == text;
        }
        QCOMPARE(copies, 1);
    }

    // The field emptied after a send is not the user typing.
    void noTypingNoticeForTheClearedField()
    {
        TicketChat::typingEvery = 0ms;
        QVERIFY(openTicket(kWaiting));
        write("Hi");
        QTRY_COMPARE(framesOf("typing"), 2);
        QTest::keyClick(find<QPlainTextEdit>("replyField"), Qt::Key_Return);
        QTRY_COMPARE(thread().size(), 2);
        QCOMPARE(find<QPlainTextEdit>("replyField")->toPlainText(), QString());
        QTest::qWait(50);
        QCOMPARE(framesOf("typing"), 2);
    }

    // An open ticket's thread opens with the keyboard in the reply field, which is no typing; Tab goes on
    // to the send button.
    void replyTakesTheKeyboard()
    {
        TicketChat::typingEvery = 0ms;
        QVERIFY(openTicket(kWaiting));
        QTRY_COMPARE(QApplication::focusWidget(), find("replyField"));
        QTest::qWait(50);
        QCOMPARE(framesOf("typing"), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), find("sendButton"));
    }

    // A refusal is said in a snack bar; a reply whose outcome is not known says so over the composer until
    // the user acts on it.
    void failedRestReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("note");
        QTest::newRow("refused") << 400 << "Could not send your reply"
                                 << "";
        QTest::newRow("no reply, the thread not loading either")
            << 0 << ""
            << "It is not known yet whether your reply went through.";
    }

    void failedRestReply()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        QFETCH(QString, note);
        TicketChatConnection::firstDelay = 3600s;
        QVERIFY(openTicket(kWaiting));
        dropChats();
        QTRY_COMPARE(textOf("connectionState"), QString("Connecting…"));
        if (status == 0)
            reachNobody();
        else
            _service.override("POST", kTicketsPath + "/:id/messages", Reply::message(status, "closed"));
        write("Anyone?");
        click("sendButton");
        if (note.isEmpty())
            QTRY_COMPARE(snackBarText(), snack);
        else
            QTRY_COMPARE(testing::ScreenFixture::textOf(find("replyNote"), QStringLiteral("retryNoteText")),
                         note);
        QCOMPARE(snackBarText(), snack);
        QCOMPARE(testing::ScreenFixture::textOf(find("replyNote"), QStringLiteral("retryNoteText")), note);
        QCOMPARE(find<QPlainTextEdit>("replyField")->toPlainText(), QString("Anyone?"));
        QTRY_VERIFY(find<QAbstractButton>("sendButton")->isEnabled());
    }

    // The messages are stops of Tab in the thread's order, each read as who wrote what and when; an agent
    // whose name says "(Support)" is not told so twice; the page is named by the ticket's subject and status.
    void messagesReadInOrder()
    {
        TicketDetailScreen *screen = openTicket(kWaiting);
        QVERIFY(screen);
        QCOMPARE(screen->accessibleName(), kWaiting + QStringLiteral(", Open"));
        const QJsonObject message{{"sender", "support"},
                                  {"authorName", "Ana (Support)"},
                                  {"body", "On it."},
                                  {"createdAt", "2026-03-05T09:07:00Z"}};
        screen->chat()->onChatEvent(
            chatEvent("message", {{"ticketId", ticketId(kWaiting)}, {"message", message}}));
        QCOMPARE(thread().last(), QString("Ana · Support: On it."));
        const auto stopsOf = [screen] {
            QStringList names;
            for (QWidget *control : tabOrder(screen)) {
                if (control->objectName() == QLatin1String("messageBubble"))
                    names << control->accessibleName();
            }
            return names;
        };
        QTRY_COMPARE(stopsOf().size(), thread().size()); // the new one shows on the next event
        const QStringList stops = stopsOf();
        QCOMPARE(stops.last(),
                 QStringLiteral("Ana · Support: On it., ") +
                     TicketDetailScreen::time(QDateTime::fromString("2026-03-05T09:07:00Z", Qt::ISODate)));
        QVERIFY(stops.first().startsWith(QStringLiteral("You: ")));
    }

    // A message that arrives is added to the thread: the bubble with the focus stays, and so does the view
    // where the user reads; a view at the thread's end follows it to the new message.
    void messageArrivesWhileReading()
    {
        TicketDetailScreen *screen = openTicket(kLongThread, true, {900, 520});
        QVERIFY(screen);
        QScrollBar *bar = find<QScrollArea>("ticketThread")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        const QPointer<QWidget> first =
            find("ticketThread")->findChildren<QWidget *>("messageBubble").first();
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus() && bar->value() < bar->maximum());
        const int reading = bar->value();
        const int end = bar->maximum();
        const QString id = ticketId(kLongThread);
        const auto supportWrites = [screen, id](const QString &body) {
            const QJsonObject message{{"sender", "support"}, {"authorName", "Mila"}, {"body", body}};
            screen->chat()->onChatEvent(chatEvent("message", {{"ticketId", id}, {"message", message}}));
        };

        supportWrites(QStringLiteral("Found it: a cache that was never cleared."));
        QCOMPARE(thread().size(), 7);
        QTRY_VERIFY(bar->maximum() > end);
        QCoreApplication::processEvents();
        QVERIFY(first && first->hasFocus());
        QCOMPARE(bar->value(), reading);

        bar->setValue(bar->maximum()); // the user reads the end
        const int before = bar->maximum();
        supportWrites(QStringLiteral("A fix is on its way."));
        QCOMPARE(thread().size(), 8);
        QTRY_VERIFY(bar->maximum() > before && bar->value() == bar->maximum());
        QVERIFY(first && first->hasFocus());
    }

    // A long thread opens at its end with bubbles made only around what shows; scrolling up makes the older
    // ones above, each time without moving what shows, until the first message.
    void longThreadIsMadeAsItIsRead()
    {
        const int count = 2000;
        QVERIFY(openLongThread(count));
        QScrollBar *bar = find<QScrollArea>("ticketThread")->verticalScrollBar();
        QVERIFY2(bubbles().size() <= 100, qPrintable(QString::number(bubbles().size())));
        QCOMPARE(thread().last(), QStringLiteral("Mila · Support: Message 2000.") +
                                      QStringLiteral(" More.").repeated(1999 % 7 * 9));
        shot("support-long-thread-dark");
        int made = int(bubbles().size());
        for (int round = 0; made < count && round < count; ++round) {
            bar->setValue(0);
            const QPointer<QWidget> seen = bubbles().first();
            const int at = standsAt(seen);
            QTRY_VERIFY(bubbles().size() > made);
            QCOMPARE(standsAt(seen), at);
            QVERIFY(bar->value() > 0);
            made = int(bubbles().size());
        }
        const QStringList all = thread();
        QCOMPARE(all.size(), count);
        QCOMPARE(all.first(), QStringLiteral("You: Message 1."));
        for (int i = 0; i < count; ++i)
            QVERIFY2(all.at(i).contains(QStringLiteral(": Message %1.").arg(i + 1)), qPrintable(all.at(i)));
        bar->setValue(0);
        shot("support-long-thread-top-dark");
    }

    // From the keyboard (and so for a screen reader), Shift+Tab goes from message to message up to the first
    // one, older ones made as the focus comes near them; the view keeps the focus in sight.
    void longThreadByKeyboard()
    {
        const int count = 400;
        TicketDetailScreen *screen = openLongThread(count);
        QVERIFY(screen);
        QScrollBar *bar = find<QScrollArea>("ticketThread")->verticalScrollBar();
        QVERIFY(bubbles().size() < count);
        const QList<TicketMessage> messages = screen->chat()->ticket()->messages;
        bubbles().last()->setFocus(Qt::TabFocusReason);
        for (int i = count - 1; i >= 0; --i) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->accessibleName(), TicketDetailScreen::messageText(messages.at(i)));
            const int at = standsAt(focused);
            QVERIFY2(at >= 0 && at + focused->height() <= bar->pageStep(), qPrintable(QString::number(at)));
            if (i > 0)
                QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
        }
        QCOMPARE(bubbles().size(), count);
    }

    // A message that arrives while the user reads older ones far up is added at the end: the focus and the
    // view stay where they were.
    void liveMessageWhileReadingOlderOnes()
    {
        const int count = 2000;
        TicketDetailScreen *screen = openLongThread(count);
        QVERIFY(screen);
        QScrollBar *bar = find<QScrollArea>("ticketThread")->verticalScrollBar();
        for (int round = 0; round < 3; ++round) {
            const qsizetype made = bubbles().size();
            bar->setValue(0);
            QTRY_VERIFY(bubbles().size() > made);
        }
        QWidget *reading = nullptr;
        for (QWidget *bubble : bubbles()) {
            if (!reading && standsAt(bubble) > bar->pageStep() / 3)
                reading = bubble;
        }
        QVERIFY(reading);
        const QPointer<QWidget> focused = reading;
        focused->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focused->hasFocus());
        QCoreApplication::processEvents();
        const int value = bar->value();
        const int at = standsAt(focused);
        const qsizetype made = bubbles().size();
        const QJsonObject message{{"sender", "support"}, {"authorName", "Mila"}, {"body", "Fixed now."}};
        screen->chat()->onChatEvent(
            chatEvent("message", {{"ticketId", ticketId(kVeryLong)}, {"message", message}}));
        QTRY_COMPARE(bubbles().size(), made + 1);
        QCOMPARE(thread().last(), QStringLiteral("Mila · Support: Fixed now."));
        QCoreApplication::processEvents();
        QVERIFY(focused && focused->hasFocus());
        QCOMPARE(bar->value(), value);
        QCOMPARE(standsAt(focused), at);
    }

    // Live frames: only this ticket's messages, a repeat only changes the status, typing ends with a reply.
    void chatEvents()
    {
        TicketDetailScreen *screen = openTicket(kWaiting);
        QVERIFY(screen);
        const QString id = ticketId(kWaiting);
        const QJsonObject message{{"sender", "support"},
                                  {"authorName", "Ana"},
                                  {"body", "On it."},
                                  {"createdAt", "2026-03-05T09:07:00Z"}};
        screen->chat()->onChatEvent(chatEvent("message", {{"ticketId", "another"}, {"message", message}}));
        QCOMPARE(thread().size(), 1);
        screen->chat()->onChatEvent(chatEvent("typing", {{"from", "user"}}));
        QVERIFY(!screen->findChild<QWidget *>("supportTyping")->isVisibleTo(screen));
        screen->chat()->onChatEvent(chatEvent("typing", {{"from", "support"}}));
        QVERIFY(screen->findChild<QWidget *>("supportTyping")->isVisibleTo(screen));
        screen->chat()->onChatEvent(chatEvent("message", {{"ticketId", id}, {"message", message}}));
        QCOMPARE(thread().size(), 2);
        QCOMPARE(thread().last(), QString("Ana · Support: On it."));
        QVERIFY(!screen->findChild<QWidget *>("supportTyping")->isVisibleTo(screen));
        screen->chat()->onChatEvent(
            chatEvent("message", {{"ticketId", id}, {"message", message}, {"status", "answered"}}));
        QCOMPARE(thread().size(), 2);
        QCOMPARE(textOf("ticketStatus"), QString("Answered"));
        screen->chat()->onChatEvent(
            chatEvent("message", {{"ticketId", id}, {"message", QJsonObject{{"body", 3}}}}));
        QCOMPARE(thread().size(), 2);
        screen->chat()->onChatEvent(chatEvent("status", {{"status", "closed"}}));
        QTRY_VERIFY(shown("closedBand"));
        QVERIFY(!shown("replyBar"));
        QVERIFY(!shown("closeTicketButton"));
        QCOMPARE(textOf("ticketStatus"), QString("Closed"));
    }

    // What changes on its own is read out: support typing, its reply, and a new status.
    void liveChangesAreAnnounced()
    {
        TicketDetailScreen *screen = openTicket(kWaiting);
        QVERIFY(screen);
        QStringList announced;
        QObject listening;
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, &listening,
                [&announced](QWidget *, const QString &text) { announced << text; });
        const QString id = ticketId(kWaiting);
        const QJsonObject message{{"sender", "support"},
                                  {"authorName", "Ana"},
                                  {"body", "On it."},
                                  {"createdAt", "2026-03-05T09:07:00Z"}};
        screen->chat()->onChatEvent(chatEvent("typing", {{"from", "support"}}));
        screen->chat()->onChatEvent(
            chatEvent("message", {{"ticketId", id}, {"message", message}, {"status", "answered"}}));
        screen->chat()->onChatEvent(chatEvent("status", {{"status", "closed"}}));
        QTRY_COMPARE(announced, (QStringList{"Support is typing…", "Ana · Support: On it.",
                                             "Status: Answered", "Status: Closed"}));
    }

    // A ticket card reads out its status with its subject, its preview and its age, each sentence ended once.
    void ticketCardsReadTheirStatus()
    {
        QVERIFY(openSupport());
        QTRY_VERIFY(!subjects().isEmpty());
        QStringList statuses;
        for (const QAbstractButton *card : _app->findChildren<QAbstractButton *>("ticketCard")) {
            if (!card->isVisible())
                continue;
            const QString description = card->accessibleDescription();
            const QString status = card->findChild<QLabel *>("ticketStatus")->text();
            statuses << status;
            QVERIFY2(description.startsWith(status + QStringLiteral(". ")), qPrintable(description));
            QVERIFY2(!description.contains(QStringLiteral("..")), qPrintable(description));
        }
        statuses.removeDuplicates();
        QVERIFY2(statuses.size() >= 2, qPrintable(statuses.join(QLatin1Char(','))));
    }

    void closesTicket()
    {
        QVERIFY(openTicket(kWaiting));
        _service.override("PATCH", kTicketsPath + "/:id/close", Reply::message(500, "no"));
        click("closeTicketButton");
        QTRY_COMPARE(snackBarText(), QString("Could not close the ticket"));
        QVERIFY(shown("replyBar"));
        _service.clearOverrides();
        click("closeTicketButton");
        QTRY_COMPARE(snackBarText(), QString("Ticket closed"));
        QCOMPARE(textOf("ticketStatus"), QString("Closed"));
        QTRY_VERIFY(shown("closedBand"));
        QVERIFY(!shown("replyBar"));
        QVERIFY(!shown("closeTicketButton"));
        shot("support-ticket-closed-dark");
        click("backButton");
        QTRY_VERIFY(!find("ticketDetailScreen"));
        QTRY_COMPARE(_service.requestsTo(kTicketsPath).size(), 2); // the list loads again
    }

    // A close whose reply is lost is not reported: the ticket, loaded again, shows that it closed.
    void closeWithoutAReply()
    {
        QVERIFY(openTicket(kWaiting));
        _service.dropReplies("PATCH", kTicketsPath + "/:id/close");
        click("closeTicketButton");
        QTRY_VERIFY(shown("closedBand"));
        QCOMPARE(textOf("ticketStatus"), QString("Closed"));
        QCOMPARE(snackBarText(), QString());
        QCOMPARE(toastText(), QString());
    }

    // Closed elsewhere: the service's status frame closes it here as well.
    void closedElsewhere()
    {
        QVERIFY(openTicket(kWaiting));
        QVERIFY(await(SupportService().close(ticketId(kWaiting))));
        QTRY_VERIFY(shown("closedBand"));
        QCOMPARE(textOf("ticketStatus"), QString("Closed"));
    }

    void loadFailure()
    {
        _service.override("GET", kTicketsPath + "/:id", Reply::message(404, "Ticket not found."));
        QVERIFY(openTicket(kWaiting, false));
        QCOMPARE(find<LoadStateView>("ticketBody")->message(), QString("Could not load this ticket."));
        QCOMPARE(textOf("ticketTitle"), QString("Ticket"));
        QVERIFY(!shown("ticketStatus"));
        QVERIFY(!shown("replyBar"));
        _service.clearOverrides();
        click("retryButton");
        QTRY_COMPARE(textOf("ticketTitle"), kWaiting);
        QVERIFY(shown("replyBar"));
    }

    void readOut()
    {
        QVERIFY(openTicket(kLongThread));
        QVERIFY(reaches(QAccessible::Heading, kLongThread));
        QVERIFY(reaches(QAccessible::Button, "Back"));
        QVERIFY(reaches(QAccessible::Button, "Close ticket"));
        QVERIFY(reaches(QAccessible::StaticText, "Live"));
        QVERIFY(reaches(QAccessible::StaticText, "Answered"));
        QVERIFY(reaches(QAccessible::StaticText, "Only BTCUSDT, the others are fine."));
        QVERIFY(reaches(QAccessible::EditableText, "Reply"));
        QVERIFY(reaches(QAccessible::Button, "Send"));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SupportScreensTest);

#include "support-screens-test.moc"
