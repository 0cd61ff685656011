// One intent, one record, over every action that makes, moves or removes something on the service: each
// is sent once per intent, and when its reply is lost it is looked for among what shows its effect instead
// of being sent again, and the user is told which it was.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include "core/http-client.h"
#include "core/number-text.h"
#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/community/goal-planner-screen.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/exchange/exchange-connect-dialog.h"
#include "screens/exchange/withdraw-card.h"
#include "screens/hub/hub-screen.h"
#include "screens/support/support-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "screens/trading/trade-panel.h"
#include "screens/wallets/wallets-screen.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/trading/trade-desk.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "trading/desk-replies.h"
#include "widgets/app-toast.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kAccount = QStringLiteral("u-1001");
const QString kWallets = QStringLiteral("/api/3005/web3/wallets");
const QString kAlerts = QStringLiteral("/api/3004/assets/alerts");
const QString kIdeas = QStringLiteral("/api/3010/hub/ideas");
const QString kTickets = QStringLiteral("/api/3008/tickets");
const QString kGoal = QStringLiteral("/api/3001/user/me/goal");
// The demo account's deposit wallet, on ERC20, which sends.
const QString kDepositWallet = QStringLiteral("w-6");
const QString kEvmAddress = QStringLiteral("0x1234567890abcdef1234567890abcdef12345678");
const QString kTronAddress = QStringLiteral("TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7");
const QSize kSize(1100, 860);

// What goes wrong on the way, or how the user clicks.
enum class Fault
{
    none,
    droppedBefore, // the connection drops before the service does anything
    droppedAfter,  // the service does the work, then the connection drops
    gatewayAfter,  // the service does the work, then a proxy answers 504
    doubleClick,
    threeClicks, // over 600 ms, the reply of the first lost after the work
    reopened,    // the reply lost after the work and the effect not loading; the form closed and opened again
};

// An action as the table drives it.
struct Action
{
    QString name;
    QString noun; // what the texts call it
    QByteArray method;
    QString sendRoute;   // the send, as the stand-in's routes name it
    QString effectRoute; // what shows the effect (GET)
    QString button;      // what the user clicks to send
    // A form opened again finds a send whose outcome was not known: the wallet's and the connection's.
    bool carriesOver = false;
};

const QStringList kActions{"transfer", "withdrawal",   "generate", "connect", "exchange withdrawal",
                           "order",    "market order", "cancel",   "alert",   "idea",
                           "ticket",   "reply",        "goal"};

// Whether `path` is one of the paths `pattern` names (":name" matches any one segment).
bool matches(const QString &pattern, const QString &path)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (!want.at(i).startsWith(QLatin1Char(':')) && want.at(i) != have.at(i))
            return false;
    }
    return true;
}

void setDoubleClickInterval(std::chrono::milliseconds interval)
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(int(interval.count()));
}

// A message of a form, with the note that its reply was lost after it.
QString withNote(const QString &message, const QString &noun)
{
    const QString note = QStringLiteral("The service's answer was lost, but your %1 went through.").arg(noun);
    if (message.isEmpty())
        return note;
    return message + (message.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + note;
}

QString shortHash(const QString &hash)
{
    return hash.size() < 15 ? hash : hash.left(8) + QChar(0x2026) + hash.right(6);
}
} // namespace

class SubmitsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    QString _ticket;
    int _doubleClickInterval = 0;
    std::shared_ptr<testing::Closed> _connectClosed;

    Action action(const QString &name) const
    {
        const QString connection = kConnections + QStringLiteral("/:id/");
        if (name == QLatin1String("transfer"))
            return {
                name,         "transfer", "POST", kWallets + "/:id/transfer", kWallets + "/:id/transactions",
                "sendButton", true};
        if (name == QLatin1String("withdrawal"))
            return {name,
                    "withdrawal",
                    "POST",
                    kWallets + "/:id/withdraw",
                    kWallets + "/:id/transactions",
                    "sendButton",
                    true};
        if (name == QLatin1String("generate"))
            return {name, "wallet", "POST", kWallets + "/generate", kWallets, "walletFormSubmit"};
        if (name == QLatin1String("connect"))
            return {name, "connection", "POST", kConnections, kConnections, "connectButton"};
        if (name == QLatin1String("exchange withdrawal"))
            return {name,
                    "withdrawal",
                    "POST",
                    connection + "withdraw",
                    connection + "transfers",
                    "withdrawSubmit",
                    true};
        if (name == QLatin1String("order") || name == QLatin1String("market order"))
            return {name, "order", "POST", connection + "orders", connection + "orders", "buySubmit"};
        if (name == QLatin1String("cancel"))
            return {name,
                    "cancellation",
                    "DELETE",
                    connection + "orders/:orderId",
                    connection + "orders",
                    "openOrdersTable"};
        if (name == QLatin1String("alert"))
            return {name, "alert", "POST", kAlerts, kAlerts, "alertCreate"};
        if (name == QLatin1String("idea"))
            return {name, "idea", "POST", kIdeas, kIdeas, "composerSubmit"};
        if (name == QLatin1String("ticket"))
            return {name, "ticket", "POST", kTickets, kTickets, "submitTicket"};
        if (name == QLatin1String("reply"))
            return {name, "reply", "POST", kTickets + "/:id/messages", kTickets + "/:id", "sendButton"};
        return {name, "plan", "POST", kGoal, kGoal, "preset-$1K"};
    }

    template <typename T = QWidget> T *findOnTop(const QString &name) const
    {
        const QList<T *> found = top()->findChildren<T *>(name);
        for (T *each : found) {
            if (each->isVisibleTo(top()))
                return each;
        }
        return found.isEmpty() ? nullptr : found.first();
    }

    bool clickOpens(const QString &button, const QString &dialog)
    {
        QTest::mouseClick(findOnTop<QAbstractButton>(button), Qt::LeftButton);
        return testing::waitFor([this, dialog] { return top()->objectName() == dialog; });
    }

    bool onTop(const QString &name) const { return top() && top()->objectName() == name; }

    // The wallets screen with the deposit wallet's transfer or withdraw dialog over it, filled in.
    bool openSendDialog(const QString &button, const QString &dialog)
    {
        if (!onTop(QStringLiteral("walletsScreen"))) {
            WalletsScreen *wallets = showPage(new WalletsScreen, kSize);
            if (!wallets || !testing::waitFor([wallets] { return !wallets->isLoading(); }))
                return false;
        }
        auto *card = top()->findChild<QWidget *>("walletCard-" + kDepositWallet);
        QTest::mouseClick(card->findChild<QAbstractButton *>(button), Qt::LeftButton);
        return testing::waitFor([this, dialog] { return onTop(dialog); });
    }

    WithdrawCard *openWithdrawCard()
    {
        ExchangeHolding usdt;
        usdt.asset = "USDT";
        usdt.free = usdt.total = 1234.5;
        auto *card = new WithdrawCard(kSpot, {usdt}, [] {});
        return showPage(card, kSize, [card] { return card->assets().has_value(); });
    }

    TradePanel *openTradePanel()
    {
        const QList<ExchangeConnection> connections = *await(ExchangeService().list());
        const auto spot = std::find_if(connections.cbegin(), connections.cend(),
                                       [](const ExchangeConnection &c) { return c.id == kSpot; });
        ExchangeHolding usdt;
        usdt.asset = "USDT";
        usdt.free = usdt.total = 5000;
        fixBalances(_service, {usdt});
        auto *account = new ExchangeAccount(*spot);
        await(account->load());
        auto *panel = new TradePanel(*account);
        account->setParent(panel);
        panel = showPage(panel, kSize);
        if (!panel)
            return nullptr;
        const TradeDesk &desk = panel->desk();
        return testing::waitFor([&desk] { return desk.book() && desk.orders(); }) ? panel : nullptr;
    }

    // The ticket's thread with the chat down, so that a reply goes through the reply call.
    bool openTicketWithoutChat()
    {
        TicketDetailScreen *screen = showPage(new TicketDetailScreen(_ticket), kSize);
        if (!screen ||
            !testing::waitFor([screen] { return screen->chat()->ticket() && screen->chat()->isConnected(); }))
            return false;
        HttpRequest drop;
        drop.method = "POST";
        drop.url = QUrl(_service.origin().toString() + "/standin/support/chat/drop");
        await(HttpClient::send(drop));
        return testing::waitFor([screen] { return !screen->chat()->isConnected(); });
    }

    // The form of `name` on screen, filled in, nothing sent yet.
    bool open(const QString &name)
    {
        if (name == QLatin1String("transfer")) {
            if (!openSendDialog("transferButton", "transferDialog"))
                return false;
            findOnTop<QLineEdit>("amountField")->setText("0.25");
        } else if (name == QLatin1String("withdrawal")) {
            if (!openSendDialog("withdrawButton", "withdrawDialog"))
                return false;
            findOnTop<QLineEdit>("destinationField")->setText(kEvmAddress);
            findOnTop<QLineEdit>("amountField")->setText("0.25");
        } else if (name == QLatin1String("generate")) {
            WalletsScreen *wallets = showPage(new WalletsScreen, kSize);
            if (!wallets || !testing::waitFor([wallets] { return !wallets->isLoading(); }) ||
                !clickOpens("addWalletButton", "walletFormDialog"))
                return false;
            QTest::mouseClick(findOnTop<QAbstractButton>("generateSegment"), Qt::LeftButton);
            findOnTop<QLineEdit>("walletLabelField")->setText("Table wallet");
        } else if (name == QLatin1String("connect")) {
            _connectClosed = openDialog(new ExchangeConnectDialog, kSize);
            auto *dialog = qobject_cast<ExchangeConnectDialog *>(top());
            if (!dialog || !testing::waitFor([dialog] { return dialog->chosen().has_value(); }))
                return false;
            findOnTop<QLineEdit>("connectLabel")->setText("Table");
            findOnTop<QLineEdit>("connectApiKey")->setText("TABLE-KEY-0123456789");
            findOnTop<QLineEdit>("connectApiSecret")->setText("TABLE-SECRET-0123456789");
        } else if (name == QLatin1String("exchange withdrawal")) {
            WithdrawCard *card = openWithdrawCard();
            if (!card)
                return false;
            await(card->selectAsset({"USDT", "Tether", {}}));
            card->chooseNetwork(0);
            if (!testing::waitFor([this] { return findOnTop("withdrawSubmit")->isVisible(); }))
                return false;
            findOnTop<QLineEdit>("withdrawAddress")->setText(kTronAddress);
            findOnTop<QLineEdit>("withdrawAmount")->setText("100");
        } else if (name == QLatin1String("order") || name == QLatin1String("market order")) {
            TradePanel *panel = openTradePanel();
            if (!panel)
                return false;
            const TradeDesk &desk = panel->desk();
            if (name == QLatin1String("market order"))
                QTest::mouseClick(findOnTop<QAbstractButton>("marketChip"), Qt::LeftButton);
            else
                findOnTop<QLineEdit>("buyPrice")->setText(trimmedFixed(desk.market()->price * 0.8, 2));
            findOnTop<QLineEdit>("buyAmount")->setText("0.001");
        } else if (name == QLatin1String("cancel")) {
            TradePanel *panel = openTradePanel();
            if (!panel || panel->desk().orders()->orders.isEmpty())
                return false;
        } else if (name == QLatin1String("alert")) {
            PriceAlertsCard *card = showPage(new PriceAlertsCard, kSize);
            if (!card || !testing::waitFor([card] { return !card->isLoading(); }) ||
                !clickOpens("newAlertButton", "addAlertDialog"))
                return false;
            findOnTop<QLineEdit>("alertSymbol")->setText("ETH");
            findOnTop<QLineEdit>("alertTarget")->setText("1000");
        } else if (name == QLatin1String("idea")) {
            showPage(new HubScreen, kSize);
            if (!testing::waitFor([this] {
                    return findOnTop<LoadStateView>("hubBody")->state() != LoadStateView::State::loading;
                }) ||
                !clickOpens("newIdeaButton", "ideaComposer"))
                return false;
            findOnTop<QLineEdit>("ideaTitleField")->setText("Same idea");
            findOnTop<QPlainTextEdit>("ideaDescriptionField")
                ->setPlainText("Posted once, whatever the clicks.");
        } else if (name == QLatin1String("ticket")) {
            showPage(new SupportScreen, kSize);
            if (!testing::waitFor([this] {
                    return findOnTop<LoadStateView>("supportBody")->state() != LoadStateView::State::loading;
                }) ||
                !clickOpens("newTicketButton", "newTicketDialog"))
                return false;
            findOnTop<QLineEdit>("ticketSubjectField")->setText("Table ticket");
            findOnTop<QPlainTextEdit>("ticketMessageField")
                ->setPlainText("Opened once, whatever the clicks.");
        } else if (name == QLatin1String("reply")) {
            if (!openTicketWithoutChat())
                return false;
            findOnTop<QPlainTextEdit>("replyField")->setPlainText("Hello?");
        } else {
            if (!showPage(new GoalPlannerScreen, kSize,
                          [this] { return !_service.requestsTo(kGoal).isEmpty() && findOnTop("goalStep"); }))
                return false;
            QTest::mouseClick(findOnTop<QAbstractButton>("preset-$10K"), Qt::LeftButton);
            if (!testing::waitFor([this] { return findOnTop("balanceStep") && findOnTop("preset-$1K"); }))
                return false;
        }
        _service.clearRequests();
        return true;
    }

    // The form closed as the user closes it, and opened again; what was sent before is not typed again.
    bool reopen(const QString &name)
    {
        if (name == QLatin1String("transfer") || name == QLatin1String("withdrawal")) {
            QTest::mouseClick(findOnTop<QAbstractButton>("sendClose"), Qt::LeftButton);
            if (!testing::waitFor([this] { return onTop("walletsScreen"); }))
                return false;
            // The dialog looks for the send first, and may close at once.
            const bool transfer = name == QLatin1String("transfer");
            auto *card = top()->findChild<QWidget *>("walletCard-" + kDepositWallet);
            QTest::mouseClick(
                card->findChild<QAbstractButton *>(transfer ? "transferButton" : "withdrawButton"),
                Qt::LeftButton);
            return testing::waitFor([this, transfer] {
                return onTop(transfer ? "transferDialog" : "withdrawDialog") || !toastText().isEmpty();
            });
        }
        if (name == QLatin1String("exchange withdrawal")) {
            navigator()->pop();
            return openWithdrawCard();
        }
        const QHash<QString, QString> closes{{"generate", "walletFormClose"},
                                             {"connect", "dialogClose"},
                                             {"alert", "alertCancel"},
                                             {"idea", "composerCancel"},
                                             {"ticket", "newTicketClose"}};
        if (closes.contains(name)) {
            const QString dialog = top()->objectName();
            QTest::mouseClick(findOnTop<QAbstractButton>(closes.value(name)), Qt::LeftButton);
            if (!testing::waitFor([this, dialog] { return !onTop(dialog); }))
                return false;
            if (name == QLatin1String("connect")) {
                _connectClosed = openDialog(new ExchangeConnectDialog, kSize);
                return testing::waitFor([this] { return onTop("exchangeConnectDialog"); });
            }
            const QHash<QString, QPair<QString, QString>> opens{
                {"generate", {"addWalletButton", "walletFormDialog"}},
                {"alert", {"newAlertButton", "addAlertDialog"}},
                {"idea", {"newIdeaButton", "ideaComposer"}},
                {"ticket", {"newTicketButton", "newTicketDialog"}}};
            return clickOpens(opens.value(name).first, opens.value(name).second);
        }
        navigator()->pop();
        if (name == QLatin1String("reply"))
            return showPage(new TicketDetailScreen(_ticket), kSize);
        if (name == QLatin1String("goal"))
            return showPage(new GoalPlannerScreen, kSize);
        return openTradePanel();
    }

    // `clicks` clicks where `control` is (the first open order's cancel cell for a table), as the window
    // gets them, so that a click lands on whatever is there by then: 2 make a double-click, more come
    // 300 ms apart.
    void clickAt(QWidget *control, int clicks)
    {
        QPoint local = control->rect().center();
        if (auto *table = qobject_cast<QAbstractItemView *>(control)) {
            local = table->visualRect(table->model()->index(0, 2)).center();
            control = table->viewport();
        }
        // The first click comes once the control is where the user sees it: a panel that grows with a new
        // error line is laid out after the events already posted.
        QWidget *top = control->window();
        QVERIFY(testing::waitFor([control, top, local] {
            const QWidget *hit = top->childAt(control->mapTo(top, local));
            return hit == control || control->isAncestorOf(hit);
        }));
        QWindow *window = top->windowHandle();
        const QPoint at = control->mapTo(top, local);
        if (clicks == 2) {
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
            return;
        }
        for (int i = 0; i < clicks; ++i) {
            if (i > 0)
                QTest::qWait(300);
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
        }
    }

    // What the user does to send, with `clicks` clicks: on the action's control, or for a withdrawal on its
    // confirmation once the control opened it.
    void press(const Action &a, int clicks = 1)
    {
        const QHash<QString, QPair<QString, QString>> reviews{
            {"withdrawal", {"reviewSendDialog", "reviewConfirm"}},
            {"exchange withdrawal", {"confirmWithdrawDialog", "confirmWithdraw"}}};
        if (!reviews.contains(a.name)) {
            clickAt(findOnTop(a.button), clicks);
            return;
        }
        clickAt(findOnTop(a.button), 1);
        const auto [dialog, confirm] = reviews.value(a.name);
        QVERIFY(testing::waitFor([this, dialog = dialog] { return onTop(dialog); }));
        clickAt(findOnTop(confirm), clicks);
    }

    QList<RecordedRequest> sent(const Action &a) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : _service.requests()) {
            if (request.method == a.method && matches(a.sendRoute, request.path))
                found << request;
        }
        return found;
    }

    int sends(const Action &a) const { return int(sent(a).size()); }

    // The methods of the action's sends and of the loads of its effect, in the order they came.
    QStringList asked(const Action &a) const
    {
        QStringList methods;
        for (const RecordedRequest &request : _service.requests()) {
            const bool send = request.method == a.method && matches(a.sendRoute, request.path);
            const bool effect = request.method == "GET" && matches(a.effectRoute, request.path);
            if (send || effect)
                methods << QString::fromLatin1(request.method);
        }
        return methods;
    }

    // Whether what shows the effect was loaded after the first send.
    bool effectLoadedAfterSend(const Action &a) const
    {
        bool afterSend = false;
        for (const RecordedRequest &request : _service.requests()) {
            if (afterSend && request.method == "GET" && matches(a.effectRoute, request.path))
                return true;
            afterSend = afterSend || (request.method == a.method && matches(a.sendRoute, request.path));
        }
        return false;
    }

    standin::DemoConnection &spot() { return *_service.data().exchange.connection(kAccount, kSpot); }

    standin::DemoWallet &depositWallet() { return *_service.data().wallets.wallet(kAccount, kDepositWallet); }

    // What the service holds of the action's kind.
    int records(const QString &name)
    {
        standin::DemoData &data = _service.data();
        if (name == QLatin1String("transfer") || name == QLatin1String("withdrawal"))
            return int(
                std::count_if(depositWallet().transfers.cbegin(), depositWallet().transfers.cend(),
                              [](const standin::DemoWalletTransfer &t) { return t.direction == "out"; }));
        if (name == QLatin1String("generate")) {
            const QList<standin::DemoWallet> &wallets = data.wallets.wallets.value(kAccount);
            return int(std::count_if(wallets.cbegin(), wallets.cend(),
                                     [](const standin::DemoWallet &w) { return w.origin == "GENERATED"; }));
        }
        if (name == QLatin1String("connect"))
            return int(data.exchange.connections.size());
        if (name == QLatin1String("exchange withdrawal"))
            return int(std::count_if(spot().transfers.cbegin(), spot().transfers.cend(),
                                     [](const standin::DemoTransfer &t) { return t.type == "withdrawal"; }));
        if (name == QLatin1String("order") || name == QLatin1String("market order"))
            return int(std::count_if(spot().trades.cbegin(), spot().trades.cend(),
                                     [](const standin::DemoTrade &t) { return t.status != "CANCELED"; }) +
                       spot().orders.size());
        if (name == QLatin1String("cancel"))
            return int(std::count_if(spot().trades.cbegin(), spot().trades.cend(),
                                     [](const standin::DemoTrade &t) { return t.status == "CANCELED"; }));
        if (name == QLatin1String("alert"))
            return int(data.markets.alerts.value(kAccount).size());
        if (name == QLatin1String("idea"))
            return int(data.hub.ideas.size());
        if (name == QLatin1String("ticket"))
            return int(data.support.tickets.size());
        if (name == QLatin1String("reply")) {
            int replies = 0;
            for (const standin::DemoTicket &ticket : std::as_const(data.support.tickets)) {
                for (const standin::DemoTicketMessage &message : ticket.messages)
                    replies += ticket.id == _ticket && message.body == QLatin1String("Hello?");
            }
            return replies;
        }
        return int(data.goals.goals.size());
    }

    // What the action says once it went through, without a note.
    QString success(const QString &name)
    {
        if (name == QLatin1String("transfer") || name == QLatin1String("withdrawal"))
            return (name == QLatin1String("transfer") ? "Transfer sent · " : "Withdrawal sent · ") +
                   shortHash(depositWallet().transfers.first().txHash);
        const QHash<QString, QString> texts{{"generate", "Wallet generated"},
                                            {"connect", "Exchange connected"},
                                            {"exchange withdrawal", "Withdrawal request submitted"},
                                            {"order", "Buy order placed · BTCUSDT"},
                                            {"market order", "Buy order placed · BTCUSDT"},
                                            {"cancel", "Order canceled"},
                                            {"ticket", "Ticket created — support will reply soon"}};
        return texts.value(name);
    }

    // What the form says: its error line while it shows one, else the toast (a snack bar in a thread).
    QString said(const QString &name) const
    {
        const QHash<QString, QPair<QString, QString>> lines{
            {"transfer", {"transferDialog", "bannerText"}},
            {"withdrawal", {"withdrawDialog", "bannerText"}},
            {"generate", {"walletFormDialog", "bannerText"}},
            {"connect", {"exchangeConnectDialog", "bannerText"}},
            {"exchange withdrawal", {"withdrawCard", "cardError"}},
            {"order", {"tradePanel", "buyError"}},
            {"market order", {"tradePanel", "buyError"}},
            {"alert", {"addAlertDialog", "alertError"}},
            {"idea", {"ideaComposer", "composerError"}},
            {"ticket", {"newTicketDialog", "newTicketError"}}};
        if (lines.contains(name) && onTop(lines.value(name).first)) {
            const QString line = shownText(lines.value(name).second);
            if (!line.isEmpty())
                return line;
        }
        return name == QLatin1String("reply") ? snackBarText() : toastText();
    }

    // The form takes a submit again, or is gone.
    bool idle(const Action &a) const
    {
        return testing::waitFor([this, &a] {
            auto *button = findOnTop<QAbstractButton>(a.button);
            return !button || button->isEnabled();
        });
    }

private slots:
    void initTestCase()
    {
        TradeDesk::bookInterval = 1h;
        TradeDesk::ordersInterval = 1h;
        AppToast::lifetime = 60s;
        TicketChatConnection::firstDelay = 3600s;
        _doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    }

    void init()
    {
        _service.clearOverrides();
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        _service.data().wallets = standin::WalletData();
        _service.data().wallets.seed();
        _service.data().goals = standin::GoalData();
        _service.data().support = standin::SupportData();
        _service.data().support.replyAfter = 1h;
        for (const standin::DemoTicket &ticket : std::as_const(_service.data().support.tickets)) {
            if (ticket.status == QLatin1String("open"))
                _ticket = ticket.id;
        }
        // However slow the machine, the clicks of one burst come within it.
        setDoubleClickInterval(10s);
        signIn();
        openWindow(kSize, SnackBars::shown); // a thread says what came of a reply in a snack bar
    }

    void cleanup()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(_doubleClickInterval);
        QVERIFY(tearDown());
    }

    // Every action under every fault: how many times it went out, how many records the service holds, and
    // what the user is told.
    void oneIntentOneRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Fault>("fault");
        const QList<QPair<const char *, Fault>> faults{
            {"no fault", Fault::none},
            {"dropped before the work", Fault::droppedBefore},
            {"dropped after the work", Fault::droppedAfter},
            {"504 after the work", Fault::gatewayAfter},
            {"double-click", Fault::doubleClick},
            {"three clicks over 600 ms", Fault::threeClicks},
            {"reopened after a lost reply", Fault::reopened},
        };
        for (const QString &name : kActions) {
            for (const auto &[label, fault] : faults)
                QTest::addRow("%s, %s", qPrintable(name), label) << name << fault;
        }
    }

    void oneIntentOneRecord()
    {
        QFETCH(QString, name);
        QFETCH(Fault, fault);
        const Action a = action(name);
        QVERIFY(open(name));
        const int before = records(name);
        switch (fault) {
        case Fault::droppedBefore:
            _service.override(a.method, a.sendRoute, Reply{.dropped = true});
            break;
        case Fault::droppedAfter:
        case Fault::threeClicks:
        case Fault::reopened:
            _service.dropReplies(a.method, a.sendRoute);
            break;
        case Fault::gatewayAfter:
            _service.answerAfterWork(a.method, a.sendRoute, Reply::message(504, "Gateway Timeout"));
            break;
        case Fault::none:
        case Fault::doubleClick:
            break;
        }
        if (fault == Fault::reopened)
            _service.override("GET", a.effectRoute, Reply::message(503, "Service Unavailable"));

        press(a, fault == Fault::doubleClick ? 2 : fault == Fault::threeClicks ? 3 : 1);
        QTRY_COMPARE(sends(a), 1);
        const bool lost = fault == Fault::droppedAfter || fault == Fault::gatewayAfter ||
                          fault == Fault::threeClicks || fault == Fault::reopened;
        if (fault == Fault::reopened) {
            QTRY_COMPARE(said(name),
                         QStringLiteral("It is not known yet whether your %1 went through.").arg(a.noun));
            _service.clearOverrides();
            QVERIFY(reopen(name));
        }
        if (fault == Fault::droppedBefore) {
            const QString notSent =
                QStringLiteral("Your %1 did not go through. You can send it again.").arg(a.noun);
            QTRY_COMPARE(said(name), notSent);
            QTRY_VERIFY(effectLoadedAfterSend(a));
            QCOMPARE(records(name), before);
            // The form takes the same intent again, and that one goes through.
            _service.clearOverrides();
            QVERIFY(idle(a));
            setDoubleClickInterval(0ms);
            press(a);
            QTRY_COMPARE(sends(a), 2);
            QTRY_COMPARE(records(name), before + 1);
            if (!success(name).isEmpty()) // else the thread or the dialog gone shows it, and a toast stays
                QTRY_COMPARE(said(name), success(name));
            return;
        }
        QTRY_COMPARE(records(name), before + 1);
        if (lost)
            QTRY_VERIFY(effectLoadedAfterSend(a));
        // A form opened afresh holds nothing of the send before: the user was told it is not known yet.
        const bool told = !(fault == Fault::reopened && !a.carriesOver);
        const QString expected = lost ? withNote(success(name), a.noun) : success(name);
        if (told)
            QTRY_COMPARE(said(name), expected);
        QVERIFY(idle(a));
        QTest::qWait(200);
        QCOMPARE(sends(a), 1);
        QCOMPARE(records(name), before + 1);
        if (told)
            QCOMPARE(said(name), expected);
    }

    // The service refuses at once, before the second click of the same double-click, or a second Enter as
    // quick, comes: that one sends nothing. A later one is the user's own and sends again.
    void repeatSendsOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("enterField");
        for (const char *name : {"transfer", "order", "alert", "idea", "reply"}) {
            QTest::addRow("%s, click", name) << name << QString();
            const QHash<QString, QString> fields{
                {"transfer", "amountField"}, {"alert", "alertTarget"}, {"reply", "replyField"}};
            if (fields.contains(name))
                QTest::addRow("%s, Enter", name) << name << fields.value(name);
        }
    }

    void repeatSendsOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, enterField);
        const Action a = action(name);
        const auto submit = [this, &a, &enterField] {
            if (enterField.isEmpty()) {
                QTest::mouseClick(findOnTop(a.button), Qt::LeftButton);
                return;
            }
            QWidget *field = findOnTop(enterField);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
        };
        setDoubleClickInterval(5s); // however slow the machine, the second comes within it
        QVERIFY(open(name));
        _service.override(a.method, a.sendRoute, Reply::message(400, "Refused."));
        submit();
        QTRY_COMPARE(sends(a), 1);
        QVERIFY(idle(a));
        submit();
        QTest::qWait(100);
        QCOMPARE(sends(a), 1);

        setDoubleClickInterval(50ms);
        QTest::qWait(100);
        submit();
        QTRY_COMPARE(sends(a), 2);
    }

    // No reply, and the effect could not load either: the next submit loads it instead of sending.
    void deadServiceReloadsBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"order", "alert", "idea", "reply"})
            QTest::addRow("%s", name) << name;
    }

    void deadServiceReloadsBeforeSending()
    {
        QFETCH(QString, name);
        const Action a = action(name);
        setDoubleClickInterval(0ms);
        QVERIFY(open(name));
        reachNobody();
        QTest::mouseClick(findOnTop(a.button), Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY(idle(a));
        reachStandIn();
        QTest::mouseClick(findOnTop(a.button), Qt::LeftButton);
        QTRY_COMPARE(asked(a), QStringList{"GET"});
        QVERIFY(idle(a));
        QTest::mouseClick(findOnTop(a.button), Qt::LeftButton);
        QTRY_COMPARE(asked(a).mid(0, 2), (QStringList{"GET", QString::fromLatin1(a.method)}));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SubmitsTest);

#include "submits-test.moc"
