// One request per intent, over every form that makes something on the service: a transfer, an order, a
// price alert, an idea and a ticket reply.

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>

#include "core/http-client.h"
#include "core/number-text.h"
#include "exchange/exchange-replies.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/hub/hub-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "screens/trading/trade-desk.h"
#include "screens/trading/trade-panel.h"
#include "screens/wallets/wallets-screen.h"
#include "services/exchange/exchange.service.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "support/await.h"
#include "support/screen-fixture.h"
#include "support/test-run.h"
#include "widgets/app-toast.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kOrders = QStringLiteral("/api/3006/exchange/connections/") + kSpot + QStringLiteral("/orders");
const QString kWallet = QStringLiteral("/api/3005/web3/wallets/w-6");
const QString kAlerts = QStringLiteral("/api/3004/assets/alerts");
const QString kIdeas = QStringLiteral("/api/3010/hub/ideas");
const QString kTickets = QStringLiteral("/api/3008/tickets");
const QSize kSize(1100, 860);

// A form: its button, the field where Enter sends it (none when empty), what it sends and what shows its
// effect, and whether it closes when the outcome is not known.
struct Form
{
    QString button;
    QString enterField;
    QString sendRoute;
    QString sendPath;
    QString effectPath;
    bool closes = false;
    // It finds what it sent among what it loaded, and then holds nothing more to send.
    bool findsItsEffect = false;
};

// Both clicks of a double-click, as a widget gets them.
void doubleClick(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

void setDoubleClickInterval(std::chrono::milliseconds interval)
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(int(interval.count()));
}
} // namespace

class SubmitsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    QString _ticket;
    int _doubleClickInterval = 0;

    Form form(const QString &name) const
    {
        if (name == QLatin1String("transfer"))
            return {"sendButton",
                    "amountField",
                    "/api/3005/web3/wallets/:id/transfer",
                    kWallet + "/transfer",
                    kWallet + "/transactions",
                    true};
        if (name == QLatin1String("order"))
            return {"buySubmit", {}, "/api/3006/exchange/connections/:id/orders", kOrders, kOrders};
        if (name == QLatin1String("alert"))
            return {"alertCreate", "alertTarget", kAlerts, kAlerts, kAlerts};
        if (name == QLatin1String("idea"))
            return {"composerSubmit", {}, kIdeas, kIdeas, kIdeas};
        return {"sendButton",
                "replyField",
                kTickets + "/:id/messages",
                kTickets + "/" + _ticket + "/messages",
                kTickets + "/" + _ticket,
                false,
                true};
    }

    template <typename T = QWidget> T *findOnTop(const QString &name) const
    {
        return top()->findChild<T *>(name);
    }

    bool clickOpens(const QString &button, const QString &dialog)
    {
        QTest::mouseClick(findOnTop<QAbstractButton>(button), Qt::LeftButton);
        return QTest::qWaitFor([this, dialog] { return top()->objectName() == dialog; });
    }

    // The form on screen, filled in, nothing sent yet.
    bool open(const QString &name)
    {
        if (name == QLatin1String("transfer")) {
            WalletsScreen *wallets = showPage(new WalletsScreen, kSize);
            if (!QTest::qWaitFor([wallets] { return !wallets->isLoading(); }))
                return false;
            auto *card = wallets->findChild<QWidget *>("walletCard-w-6");
            QTest::mouseClick(card->findChild<QAbstractButton *>("transferButton"), Qt::LeftButton);
            if (!QTest::qWaitFor([this] { return findOnTop<QLineEdit>("amountField"); }))
                return false;
            findOnTop<QLineEdit>("amountField")->setText("0.25");
        } else if (name == QLatin1String("order")) {
            const QList<ExchangeConnection> connections = *await(ExchangeService().list());
            const auto spot = std::find_if(connections.cbegin(), connections.cend(),
                                           [](const ExchangeConnection &c) { return c.id == kSpot; });
            ExchangeHolding usdt;
            usdt.asset = "USDT";
            usdt.free = usdt.total = 5000;
            TradePanel *panel = showPage(new TradePanel(*spot, {usdt}, [] {}), kSize);
            const TradeDesk &desk = panel->desk();
            if (!QTest::qWaitFor([&desk] { return desk.book() && desk.orders(); }))
                return false;
            findOnTop<QLineEdit>("buyPrice")->setText(trimmedFixed(desk.market()->price * 0.8, 2));
            findOnTop<QLineEdit>("buyAmount")->setText("0.001");
        } else if (name == QLatin1String("alert")) {
            PriceAlertsCard *card = showPage(new PriceAlertsCard, kSize);
            if (!QTest::qWaitFor([card] { return !card->isLoading(); }) ||
                !clickOpens("newAlertButton", "addAlertDialog"))
                return false;
            findOnTop<QLineEdit>("alertSymbol")->setText("ETH");
            findOnTop<QLineEdit>("alertTarget")->setText("1000");
        } else if (name == QLatin1String("idea")) {
            showPage(new HubScreen, kSize);
            if (!QTest::qWaitFor([this] {
                    return findOnTop<LoadStateView>("hubBody")->state() != LoadStateView::State::loading;
                }) ||
                !clickOpens("newIdeaButton", "ideaComposer"))
                return false;
            findOnTop<QLineEdit>("ideaTitleField")->setText("Same idea");
            findOnTop<QPlainTextEdit>("ideaDescriptionField")
                ->setPlainText("Posted once, whatever the clicks.");
        } else {
            // The chat is down, so the reply goes through the reply call.
            TicketChatConnection::firstDelay = 3600s;
            TicketDetailScreen *screen = showPage(new TicketDetailScreen(_ticket), kSize);
            if (!QTest::qWaitFor(
                    [screen] { return screen->chat()->ticket() && screen->chat()->isConnected(); }))
                return false;
            HttpRequest drop;
            drop.method = "POST";
            drop.url = QUrl(_service.origin().toString() + "/standin/support/chat/drop");
            await(HttpClient::send(drop));
            if (!QTest::qWaitFor([screen] { return !screen->chat()->isConnected(); }))
                return false;
            findOnTop<QPlainTextEdit>("replyField")->setPlainText("Hello?");
        }
        _service.clearRequests();
        return true;
    }

    void submit(const Form &form, bool withEnter)
    {
        if (withEnter) {
            QWidget *field = findOnTop(form.enterField);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            QTest::mouseClick(findOnTop(form.button), Qt::LeftButton);
        }
    }

    // The form takes a submit again (or is gone).
    bool idle(const Form &form)
    {
        return QTest::qWaitFor([this, &form] {
            auto *button = findOnTop<QAbstractButton>(form.button);
            return !button || button->isEnabled();
        });
    }

    // "POST" and "GET" in the order the form's send and the load of its effect came.
    QStringList asked(const Form &form) const
    {
        QStringList methods;
        for (const RecordedRequest &request : _service.requests()) {
            const bool send = request.method == "POST" && request.path == form.sendPath;
            const bool effect = request.method == "GET" && request.path == form.effectPath;
            if (send || effect)
                methods << QString::fromLatin1(request.method);
        }
        return methods;
    }

    int sends(const Form &form) const { return int(asked(form).count("POST")); }

    // Rows of the forms, each with its click and, with `withEnter`, its Enter; `withClosing` keeps the ones
    // that close when an outcome is not known.
    void forms(bool withEnter, bool withClosing = true)
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("withEnter");
        for (const char *name : {"transfer", "order", "alert", "idea", "reply"}) {
            if (!withClosing && form(name).closes)
                continue;
            QTest::addRow("%s, click", name) << name << false;
            if (withEnter && !form(name).enterField.isEmpty())
                QTest::addRow("%s, Enter", name) << name << true;
        }
    }

private slots:
    void initTestCase()
    {
        TradeDesk::bookInterval = 1h;
        TradeDesk::ordersInterval = 1h;
        AppToast::lifetime = 60s;
        _doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    }

    void init()
    {
        _service.clearOverrides();
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        _service.data().support = standin::SupportData();
        _service.data().support.replyAfter = 1h;
        for (const standin::DemoTicket &ticket : std::as_const(_service.data().support.tickets)) {
            if (ticket.status == QLatin1String("open"))
                _ticket = ticket.id;
        }
        signIn();
    }

    void cleanup()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(_doubleClickInterval);
        QVERIFY(tearDown());
    }

    // Both clicks of a double-click come before the reply: one send.
    void doubleClickSendsOnce_data() { forms(false); }

    void doubleClickSendsOnce()
    {
        QFETCH(QString, form);
        const Form f = this->form(form);
        QVERIFY(open(form));
        doubleClick(findOnTop(f.button));
        QTRY_COMPARE(sends(f), 1);
        QTest::qWait(100);
        QCOMPARE(sends(f), 1);
    }

    // The service refuses at once, before the second click of the same double-click, or a second Enter as
    // quick, comes: that one sends nothing. A later one is the user's own and sends again.
    void repeatSendsOnce_data() { forms(true); }

    void repeatSendsOnce()
    {
        QFETCH(QString, form);
        QFETCH(bool, withEnter);
        const Form f = this->form(form);
        setDoubleClickInterval(5s); // however slow the machine, the second comes within it
        QVERIFY(open(form));
        _service.override("POST", f.sendRoute, Reply::message(400, "Refused."));
        submit(f, withEnter);
        QTRY_COMPARE(sends(f), 1);
        QVERIFY(idle(f));
        submit(f, withEnter);
        QTest::qWait(100);
        QCOMPARE(sends(f), 1);

        setDoubleClickInterval(50ms);
        QTest::qWait(100);
        submit(f, withEnter);
        QTRY_COMPARE(sends(f), 2);
    }

    // The service did the work, but the connection broke before its reply: what shows the effect loads
    // again before another submit goes out.
    void noReplyReloadsTheEffect_data() { forms(false); }

    void noReplyReloadsTheEffect()
    {
        QFETCH(QString, form);
        const Form f = this->form(form);
        setDoubleClickInterval(0ms);
        QVERIFY(open(form));
        _service.dropReplies("POST", f.sendRoute);
        QWidget *shown = top();
        submit(f, false);
        QTRY_COMPARE(asked(f), (QStringList{"POST", "GET"}));
        if (f.closes) {
            // Only the wallet's transactions show whether it went out.
            QTRY_COMPARE(top()->objectName(), QString("walletTransactionsScreen"));
            QVERIFY(AppToast::current()->accessibleName().startsWith("No reply from the service"));
        } else {
            QCOMPARE(top(), shown);
            QVERIFY(idle(f));
            _service.clearOverrides();
            submit(f, false);
            if (f.findsItsEffect) {
                QTest::qWait(200);
                QCOMPARE(asked(f), (QStringList{"POST", "GET"}));
            } else {
                QTRY_COMPARE(asked(f).mid(0, 3), (QStringList{"POST", "GET", "POST"}));
            }
        }
    }

    // No reply, and the effect could not load either: the next submit loads it instead of sending.
    void deadServiceReloadsBeforeSending_data() { forms(false, false); }

    void deadServiceReloadsBeforeSending()
    {
        QFETCH(QString, form);
        const Form f = this->form(form);
        setDoubleClickInterval(0ms);
        QVERIFY(open(form));
        reachNobody();
        submit(f, false);
        QTest::qWait(200);
        QVERIFY(idle(f));
        reachStandIn();
        submit(f, false);
        QTRY_COMPARE(asked(f), QStringList{"GET"});
        QVERIFY(idle(f));
        submit(f, false);
        QTRY_COMPARE(asked(f).mid(0, 2), (QStringList{"GET", "POST"}));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SubmitsTest);

#include "submits-test.moc"
