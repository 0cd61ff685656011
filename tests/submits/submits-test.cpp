// One request per intent, over every form that makes something on the service: a transfer, an order, a
// price alert, an idea and a ticket reply.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>

#include "core/detach.h"
#include "core/http-client.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/hub/hub-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "screens/trading/trade-panel.h"
#include "screens/wallets/wallets-screen.h"
#include "services/exchange/exchange.service.h"
#include "services/shell/api-config.h"
#include "stand-in.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/service.h"
#include "widgets/app-fonts.h"
#include "widgets/app-toast.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kSpot = QStringLiteral("665f1c2a9e4b7d3e1a0c0101");
const QString kOrders = QStringLiteral("/api/3006/exchange/connections/") + kSpot + QStringLiteral("/orders");
const QString kWallet = QStringLiteral("/api/3005/web3/wallets/w-6");
const QString kAlerts = QStringLiteral("/api/3004/assets/alerts");
const QString kIdeas = QStringLiteral("/api/3010/hub/ideas");
const QString kTickets = QStringLiteral("/api/3008/tickets");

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

class SubmitsTest : public QObject
{
    Q_OBJECT

private:
    testing::FakePlatform _platform;
    standin::StandIn _service;
    std::unique_ptr<QWidget> _window;
    Navigator *_navigator = nullptr;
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

    template <typename T = QWidget> T *find(const QString &name) const
    {
        return _navigator->top()->content()->findChild<T *>(name);
    }

    template <typename T> T *push(T *page)
    {
        detach(_navigator->push(new PageRoute(page)));
        QCoreApplication::processEvents();
        return page;
    }

    bool clickOpens(const QString &button, const QString &dialog)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        return QTest::qWaitFor(
            [this, dialog] { return _navigator->top()->content()->objectName() == dialog; });
    }

    // The form on screen, filled in, nothing sent yet.
    bool open(const QString &name)
    {
        if (name == QLatin1String("transfer")) {
            WalletsScreen *wallets = push(new WalletsScreen);
            if (!QTest::qWaitFor([wallets] { return !wallets->isLoading(); }))
                return false;
            auto *card = wallets->findChild<QWidget *>("walletCard-w-6");
            QTest::mouseClick(card->findChild<QAbstractButton *>("transferButton"), Qt::LeftButton);
            if (!QTest::qWaitFor([this] { return find<QLineEdit>("amountField"); }))
                return false;
            find<QLineEdit>("amountField")->setText("0.25");
        } else if (name == QLatin1String("order")) {
            const QList<ExchangeConnection> connections = *await(ExchangeService().list());
            const auto spot = std::find_if(connections.cbegin(), connections.cend(),
                                           [](const ExchangeConnection &c) { return c.id == kSpot; });
            ExchangeHolding usdt;
            usdt.asset = "USDT";
            usdt.free = usdt.total = 5000;
            TradePanel *panel = push(new TradePanel(*spot, {usdt}, [] {}));
            if (!QTest::qWaitFor([panel] { return panel->book() && panel->orders(); }))
                return false;
            panel->priceField(true)->setText(TradePanel::_num(2, panel->market()->price * 0.8));
            panel->amountField(true)->setText("0.001");
        } else if (name == QLatin1String("alert")) {
            PriceAlertsCard *card = push(new PriceAlertsCard);
            if (!QTest::qWaitFor([card] { return !card->isLoading(); }) ||
                !clickOpens("newAlertButton", "addAlertDialog"))
                return false;
            find<QLineEdit>("alertSymbol")->setText("ETH");
            find<QLineEdit>("alertTarget")->setText("1000");
        } else if (name == QLatin1String("idea")) {
            push(new HubScreen);
            if (!QTest::qWaitFor([this] {
                    return find<LoadStateView>("hubBody")->state() != LoadStateView::State::loading;
                }) ||
                !clickOpens("newIdeaButton", "ideaComposer"))
                return false;
            find<QLineEdit>("ideaTitleField")->setText("Same idea");
            find<QPlainTextEdit>("ideaDescriptionField")->setPlainText("Posted once, whatever the clicks.");
        } else {
            // The chat is down, so the reply goes through the reply call.
            TicketChatConnection::firstDelay = 3600s;
            TicketDetailScreen *screen = push(new TicketDetailScreen(_ticket));
            if (!QTest::qWaitFor([screen] { return screen->ticket() && screen->chat()->isConnected(); }))
                return false;
            HttpRequest drop;
            drop.method = "POST";
            drop.url = QUrl(_service.origin().toString() + "/standin/support/chat/drop");
            await(HttpClient::send(drop));
            if (!QTest::qWaitFor([screen] { return !screen->chat()->isConnected(); }))
                return false;
            find<QPlainTextEdit>("replyField")->setPlainText("Hello?");
        }
        _service.clearRequests();
        return true;
    }

    void submit(const Form &form, bool withEnter)
    {
        if (withEnter) {
            QWidget *field = find(form.enterField);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            QTest::mouseClick(find(form.button), Qt::LeftButton);
        }
    }

    // The form takes a submit again (or is gone).
    bool idle(const Form &form)
    {
        return QTest::qWaitFor([this, &form] {
            auto *button = find<QAbstractButton>(form.button);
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
        loadAppFonts();
        TradePanel::bookInterval = 1h;
        TradePanel::ordersInterval = 1h;
        AppToast::lifetime = 60s;
        _doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QVERIFY(_service.listen());
    }

    void init()
    {
        ApiConfig::setOrigin(_service.origin());
        _service.clearOverrides();
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        _service.data().support = standin::SupportData();
        _service.data().support.replyAfter = 1h;
        for (const standin::DemoTicket &ticket : std::as_const(_service.data().support.tickets)) {
            if (ticket.status == QLatin1String("open"))
                _ticket = ticket.id;
        }
        testing::signIn(_service);
        _window = std::make_unique<QWidget>();
        _window->resize(1100, 860);
        _navigator = new Navigator(_window.get());
        _navigator->resize(_window->size());
        navigatorKey().attach(_navigator);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(_doubleClickInterval);
        _window.reset();
        navigatorKey().attach(nullptr);
        ApiConfig::setOrigin(_service.origin());
        QVERIFY(testing::signOut(_service));
    }

    // Both clicks of a double-click come before the reply: one send.
    void doubleClickSendsOnce_data() { forms(false); }

    void doubleClickSendsOnce()
    {
        QFETCH(QString, form);
        const Form f = this->form(form);
        QVERIFY(open(form));
        doubleClick(find(f.button));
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
        QWidget *shown = _navigator->top()->content();
        submit(f, false);
        QTRY_COMPARE(asked(f), (QStringList{"POST", "GET"}));
        if (f.closes) {
            // Only the wallet's transactions show whether it went out.
            QTRY_COMPARE(_navigator->top()->content()->objectName(), QString("walletTransactionsScreen"));
            QVERIFY(AppToast::current()->accessibleName().startsWith("No reply from the service"));
        } else {
            QCOMPARE(_navigator->top()->content(), shown);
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
        ApiConfig::setOrigin(testing::deadOrigin());
        submit(f, false);
        QTest::qWait(200);
        QVERIFY(idle(f));
        ApiConfig::setOrigin(_service.origin());
        submit(f, false);
        QTRY_COMPARE(asked(f), QStringList{"GET"});
        QVERIFY(idle(f));
        submit(f, false);
        QTRY_COMPARE(asked(f).mid(0, 2), (QStringList{"GET", "POST"}));
    }
};

} // namespace talvix

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    talvix::SubmitsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "submits-test.moc"
