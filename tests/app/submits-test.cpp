// One intent, one record, over every action that makes, moves or removes something on the service: each
// is sent once per intent, and when its reply is lost it is looked for among what shows its effect instead
// of being sent again; only what that proves is told, and an outcome not known yet stays with what the send
// changes (and, when it moves money, on disk) until it is.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include "core/http-client.h"
#include "core/method-channel.h"
#include "core/number-text.h"
#include "exchange/exchange-replies.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/community/goal-planner-screen.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/exchange/exchange-connect-dialog.h"
#include "screens/exchange/withdraw-card.h"
#include "screens/hub/hub-screen.h"
#include "screens/support/support-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "screens/trading/trade-panel.h"
#include "screens/wallets/wallet-form-dialog.h"
#include "screens/wallets/wallets-screen.h"
#include "service-clock.h"
#include "services/exchange/exchange-account.h"
#include "services/exchange/exchange.service.h"
#include "services/hub/hub.service.h"
#include "services/markets/market.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/support/support.service.h"
#include "services/trading/trade-desk.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "state/settings.h"
#include "trading-app.h"
#include "trading/desk-replies.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-toast.h"
#include "widgets/form-focus.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/retry-note.h"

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
// One of the demo account's older ideas, and what an edit makes of its title.
const QString kOlderIdea = QStringLiteral("Ledger address book");
const QString kEditedTitle = QStringLiteral("Ledger address book with labels");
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
    clockBehind, // the service's clock 120 s behind this computer's, the reply lost after the work
    clockAhead,  // 120 s ahead
    twinBefore, // the same record made just before (the list on screen not showing it), the send then dropped
                // before the work
    closedWhileSending, // the form closed while its send is on its way, the reply lost after the work and the
                        // effect not loading; then the form opened again
    restarted, // the reply lost after the work and the effect not loading; the session ends and the user
               // signs in again, as after a quit and a start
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
    // Whether no record where the effect shows proves the send not done: not where records show late (a
    // wallet's transactions, once the service fetched them from the chain), nor for a send that moves money,
    // which an exchange may list late or in another form.
    bool absenceProves = true;

    // What the texts say the send did, or did not: words that fit the action.
    QString done() const
    {
        return name == QLatin1String("generate") ? QStringLiteral("was generated")
                                                 : QStringLiteral("went through");
    }
    QString notSent() const
    {
        if (name == QLatin1String("generate"))
            return QStringLiteral("Your wallet was not generated. You can try again.");
        return QStringLiteral("Your %1 did not go through. You can send it again.").arg(noun);
    }
    QString replyLost() const
    {
        return QStringLiteral("The service's answer was lost, but your %1 %2.").arg(noun, done());
    }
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
QString withNote(const QString &message, const Action &a)
{
    const QString note = a.replyLost();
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
                "sendButton", false};
        if (name == QLatin1String("withdrawal"))
            return {name,
                    "withdrawal",
                    "POST",
                    kWallets + "/:id/withdraw",
                    kWallets + "/:id/transactions",
                    "sendButton",
                    false};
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
                    false};
        if (name == QLatin1String("order") || name == QLatin1String("market order"))
            return {name, "order", "POST", connection + "orders", connection + "orders", "buySubmit", false};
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
        if (name == QLatin1String("idea edit"))
            return {name, "changes", "PATCH", kIdeas + "/:id", kIdeas, "composerSubmit"};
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
        } else if (name == QLatin1String("idea edit")) {
            // An older idea of the user's, past the newest 20 of their own, shown on the board by its votes.
            for (int i = 0; i < 25; ++i) {
                standin::DemoBoardIdea newer;
                newer.id = QStringLiteral("newer-%1").arg(i);
                newer.userId = kAccount;
                newer.username = QStringLiteral("demo");
                newer.title = QStringLiteral("Newer idea %1").arg(i);
                newer.description = QStringLiteral("Posted after the one edited.");
                newer.createdAt = standin::ServiceClock::now().addSecs(-60 * (i + 1));
                _service.data().hub.ideas.prepend(newer);
            }
            showPage(new HubScreen, kSize);
            if (!testing::waitFor([this] {
                    return findOnTop<LoadStateView>("hubBody")->state() != LoadStateView::State::loading;
                }))
                return false;
            const QList<QWidget *> cards = top()->findChildren<QWidget *>(QStringLiteral("ideaCard"));
            const auto older = std::find_if(cards.cbegin(), cards.cend(), [](const QWidget *card) {
                return textOf(card, QStringLiteral("ideaTitle")) == kOlderIdea;
            });
            if (older == cards.cend())
                return false;
            QTest::mouseClick((*older)->findChild<QAbstractButton *>(QStringLiteral("editIdeaButton")),
                              Qt::LeftButton);
            if (!testing::waitFor([this] { return onTop(QStringLiteral("ideaComposer")); }))
                return false;
            findOnTop<QLineEdit>("ideaTitleField")->setText(kEditedTitle);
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
        const QHash<QString, QString> closes{{"transfer", "sendClose"},       {"withdrawal", "sendClose"},
                                             {"generate", "walletFormClose"}, {"connect", "dialogClose"},
                                             {"alert", "alertCancel"},        {"idea", "composerCancel"},
                                             {"ticket", "newTicketClose"}};
        if (!closes.contains(name)) {
            navigator()->pop();
            return openAgain(name);
        }
        const QString dialog = top()->objectName();
        QTest::mouseClick(findOnTop<QAbstractButton>(closes.value(name)), Qt::LeftButton);
        return testing::waitFor([this, dialog] { return !onTop(dialog); }) && openAgain(name);
    }

    // The form of `name` opened again, once the one before was closed: it may look for the send whose
    // outcome was not known and close at once.
    bool openAgain(const QString &name)
    {
        const QHash<QString, QPair<QString, QString>> opens{
            {"transfer", {"transferButton", "transferDialog"}},
            {"withdrawal", {"withdrawButton", "withdrawDialog"}},
            {"generate", {"addWalletButton", "walletFormDialog"}},
            {"alert", {"newAlertButton", "addAlertDialog"}},
            {"idea", {"newIdeaButton", "ideaComposer"}},
            {"ticket", {"newTicketButton", "newTicketDialog"}}};
        const auto openedOrTold = [this](const QString &dialog) {
            return testing::waitFor([this, dialog] { return onTop(dialog) || !toastText().isEmpty(); });
        };
        if (opens.contains(name)) {
            const auto [button, dialog] = opens.value(name);
            QWidget *from = top();
            if (name == QLatin1String("transfer") || name == QLatin1String("withdrawal"))
                from = top()->findChild<QWidget *>("walletCard-" + kDepositWallet);
            QTest::mouseClick(from->findChild<QAbstractButton *>(button), Qt::LeftButton);
            return openedOrTold(dialog);
        }
        if (name == QLatin1String("connect")) {
            _connectClosed = openDialog(new ExchangeConnectDialog, kSize);
            return openedOrTold(QStringLiteral("exchangeConnectDialog"));
        }
        if (name == QLatin1String("exchange withdrawal"))
            return openWithdrawCard();
        if (name == QLatin1String("reply"))
            return showPage(new TicketDetailScreen(_ticket), kSize);
        if (name == QLatin1String("goal"))
            return showPage(new GoalPlannerScreen, kSize);
        return openTradePanel();
    }

    // The same record as the form's, made just before by another send (another device, a send whose list
    // did not load again): the list the form was opened over does not show it.
    void makeTwin(const QString &name)
    {
        const auto sent = [](const auto &result) { QVERIFY(result.ok()); };
        if (name == QLatin1String("generate")) {
            const auto *dialog = qobject_cast<WalletFormDialog *>(top());
            sent(await(WalletService().generate("Table wallet", dialog->selectedNetwork())));
        } else if (name == QLatin1String("connect")) {
            const auto *dialog = qobject_cast<ExchangeConnectDialog *>(top());
            sent(await(ExchangeService().create(*dialog->chosen(), "TWIN-KEY-0123456789",
                                                "TWIN-SECRET-0123456789", "Table")));
        } else if (name == QLatin1String("alert")) {
            sent(await(MarketService().createAlert({}, "ETH", 1000)));
        } else if (name == QLatin1String("idea")) {
            sent(await(HubService().create("Same idea", "Posted once, whatever the clicks.", {}, {})));
        } else if (name == QLatin1String("ticket")) {
            sent(await(
                SupportService().create("general", "Opened once, whatever the clicks.", "Table ticket")));
        } else if (name == QLatin1String("order")) {
            sent(await(ExchangeService().placeOrder(kSpot, "BTCUSDT", OrderSide::buy, OrderType::limit,
                                                    "0.001", findOnTop<QLineEdit>("buyPrice")->text())));
        } else {
            const auto *card = qobject_cast<WithdrawCard *>(top());
            sent(await(ExchangeService().exchangeWithdraw(kSpot, "USDT", card->selectedNetwork()->network,
                                                          kTronAddress, 100, {})));
        }
        _service.clearRequests(); // the twin's send is not the user's: counted, it passes for a second one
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

    // The reply of the action's send lost after the work, and from then on what shows the effect not loading
    // either: the outcome cannot be known.
    void loseReplyAndEffect(const Action &a)
    {
        _service.answerAfterWork(a.method, a.sendRoute, [this, a](const RecordedRequest &) {
            _service.override("GET", a.effectRoute, Reply::message(503, "Service Unavailable"));
            return Reply{.dropped = true};
        });
    }

    // The form sent once with its reply and effect lost, and says the outcome is not known yet.
    bool sendLeftUnknown(const Action &a)
    {
        loseReplyAndEffect(a);
        press(a);
        return testing::waitFor([this, &a] { return said(a.name) == unknownText(a); });
    }

    // Three presses of `button` in a row, as a screen reader makes them (each a click at once); a press of a
    // button that is off does nothing.
    static void pressThrice(QWidget *button)
    {
        for (int i = 0; i < 3; ++i) {
            QAccessibleActionInterface *actions =
                QAccessible::queryAccessibleInterface(button)->actionInterface();
            if (actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                actions->doAction(QAccessibleActionInterface::pressAction());
        }
    }

    // How many routes of that name the navigator holds.
    static qsizetype routesNamed(const QString &name)
    {
        return navigator()->findChildren<QWidget *>(name).size();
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
        if (name == QLatin1String("transfer") || name == QLatin1String("withdrawal")) {
            const QList<standin::DemoWalletTransfer> sent =
                depositWallet().transfers + depositWallet().unsynced;
            return int(std::count_if(sent.cbegin(), sent.cend(), [](const standin::DemoWalletTransfer &t) {
                return t.direction == "out";
            }));
        }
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
        if (name == QLatin1String("idea edit"))
            return int(
                std::count_if(data.hub.ideas.cbegin(), data.hub.ideas.cend(),
                              [](const standin::DemoBoardIdea &idea) { return idea.title == kEditedTitle; }));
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

    // The amount a send that moves money sends, as the form was filled in.
    static QString sentAmount(const QString &name)
    {
        if (name == QLatin1String("exchange withdrawal"))
            return QStringLiteral("100 USDT");
        if (name == QLatin1String("order") || name == QLatin1String("market order"))
            return QStringLiteral("0.001 BTCUSDT");
        return QStringLiteral("0.25");
    }

    // What the action says once it went through, without a note.
    QString success(const QString &name)
    {
        if (name == QLatin1String("transfer") || name == QLatin1String("withdrawal")) {
            const QList<standin::DemoWalletTransfer> &listed = depositWallet().transfers;
            const auto newest =
                std::find_if(listed.cbegin(), listed.cend(),
                             [](const standin::DemoWalletTransfer &t) { return t.direction == "out"; });
            return (name == QLatin1String("transfer") ? "Transfer sent · " : "Withdrawal sent · ") +
                   shortHash(newest->txHash);
        }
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
        // The notes of a cancel, a reply and a plan whose answer was lost.
        const QHash<QString, QString> notes{
            {"cancel", "cancelNote"}, {"reply", "replyNote"}, {"goal", "goalSaveNote"}};
        if (notes.contains(name)) {
            const QWidget *note = findOnTop(notes.value(name));
            if (note && note->isVisible())
                return textOf(note, QStringLiteral("retryNoteText"));
        }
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
            {"idea edit", {"ideaComposer", "composerError"}},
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

    // "Not known yet" as the action says it, with where to look.
    static QString unknownText(const Action &a)
    {
        QString text = QStringLiteral("It is not known yet whether your %1 %2.").arg(a.noun, a.done());
        const QHash<QString, QString> lookAt{{"transfer", "Check the wallet's transactions after a sync."},
                                             {"withdrawal", "Check the wallet's transactions after a sync."},
                                             {"exchange withdrawal", "Check the account's transfers."},
                                             {"order", "Check the open orders and the trade history."},
                                             {"market order", "Check the open orders and the trade history."},
                                             {"cancel", "Check the open orders and the trade history."}};
        if (lookAt.contains(a.name))
            text += QLatin1Char(' ') + lookAt.value(a.name);
        return text;
    }

    // A send dropped before the service did anything. Where its records show at once, the form says it did
    // not go through and takes the same intent again. Where they show late (a wallet's transactions), or the
    // send moves money, nothing proves that: the form says it is not known, "Check again" looks (a wallet's
    // after a sync), and since that still cannot tell, asks before it sends anew, naming the amount.
    void notSentThenSentAgain(const Action &a, int before)
    {
        QVERIFY(idle(a));
        if (a.absenceProves) {
            QTRY_COMPARE(said(a.name), a.notSent());
            QTRY_VERIFY(effectLoadedAfterSend(a));
            QCOMPARE(records(a.name), before);
            _service.clearOverrides();
            setDoubleClickInterval(0ms);
            press(a);
        } else {
            QTRY_COMPARE(said(a.name), unknownText(a));
            QCOMPARE(records(a.name), before);
            _service.clearOverrides();
            setDoubleClickInterval(0ms);
            const qsizetype syncs =
                _service.requestsTo("POST", kWallets + "/" + kDepositWallet + "/sync").size();
            clickAt(findOnTop(a.button), 1);
            QTRY_VERIFY(onTop(QStringLiteral("confirmDialog")));
            const bool walletSend =
                a.name == QLatin1String("transfer") || a.name == QLatin1String("withdrawal");
            QCOMPARE(_service.requestsTo("POST", kWallets + "/" + kDepositWallet + "/sync").size(),
                     syncs + (walletSend ? 1 : 0));
            QCOMPARE(sends(a), 1);
            QTRY_VERIFY(shownText(QStringLiteral("confirmText")).contains(sentAmount(a.name)));
            clickAt(findOnTop(QStringLiteral("confirmActionButton")), 1);
            const QHash<QString, QPair<QString, QString>> reviews{
                {"withdrawal", {"reviewSendDialog", "reviewConfirm"}},
                {"exchange withdrawal", {"confirmWithdrawDialog", "confirmWithdraw"}}};
            if (reviews.contains(a.name)) {
                const auto [dialog, confirm] = reviews.value(a.name);
                QVERIFY(testing::waitFor([this, dialog = dialog] { return onTop(dialog); }));
                clickAt(findOnTop(confirm), 1);
            }
        }
        QTRY_COMPARE(sends(a), 2);
        QTRY_COMPARE(records(a.name), before + 1);
        if (!success(a.name).isEmpty()) // else the thread or the dialog gone shows it, and a toast stays
            QTRY_COMPARE(said(a.name), success(a.name));
    }

private slots:
    void initTestCase()
    {
        TradeDesk::bookInterval = 1h;
        TradeDesk::ordersInterval = 1h;
        AppToast::lifetime = 60s;
        TicketChatConnection::firstDelay = 3600s;
        _doubleClickInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        qRegisterMetaType<QWidget *>(); // what AccessibleAlerts::announced names, for its spy
    }

    void init()
    {
        _service.clearOverrides();
        standin::ServiceClock::offsetSeconds = 0;
        Settings::unknownSends.remove();
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        _service.data().wallets = standin::WalletData();
        _service.data().wallets.seed();
        _service.data().markets = standin::MarketData();
        _service.data().markets.seed();
        _service.data().hub = standin::HubData();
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
        // The actions whose records carry the service's time.
        for (const char *name :
             {"transfer", "withdrawal", "exchange withdrawal", "market order", "idea", "ticket"}) {
            QTest::addRow("%s, the service's clock 120 s behind", name)
                << QString(name) << Fault::clockBehind;
            QTest::addRow("%s, the service's clock 120 s ahead", name) << QString(name) << Fault::clockAhead;
        }
        for (const char *name :
             {"generate", "connect", "alert", "idea", "ticket", "order", "exchange withdrawal"})
            QTest::addRow("%s, the same record before, the list stale", name)
                << QString(name) << Fault::twinBefore;
        for (const char *name : {"transfer", "withdrawal", "generate", "alert", "idea", "ticket"})
            QTest::addRow("%s, the dialog closed while sending", name)
                << QString(name) << Fault::closedWhileSending;
        for (const char *name : {"transfer", "withdrawal", "exchange withdrawal", "order", "market order"})
            QTest::addRow("%s, the app quit and started again", name) << QString(name) << Fault::restarted;
        // The idea edited is not on the first page of the user's ideas: its absence there proves nothing.
        for (const auto &[label, fault] :
             QList<QPair<const char *, Fault>>{{"dropped before the work", Fault::droppedBefore},
                                               {"dropped after the work", Fault::droppedAfter},
                                               {"504 after the work", Fault::gatewayAfter}})
            QTest::addRow("idea edit past the first page, %s", label) << QStringLiteral("idea edit") << fault;
    }

    void oneIntentOneRecord()
    {
        QFETCH(QString, name);
        QFETCH(Fault, fault);
        const Action a = action(name);
        QVERIFY(open(name));
        if (fault == Fault::twinBefore)
            makeTwin(name);
        const int before = records(name);
        switch (fault) {
        case Fault::droppedBefore:
        case Fault::twinBefore:
            _service.override(a.method, a.sendRoute, Reply{.dropped = true});
            break;
        case Fault::gatewayAfter:
            _service.answerAfterWork(a.method, a.sendRoute, Reply::message(504, "Gateway Timeout"));
            break;
        case Fault::none:
        case Fault::doubleClick:
            break;
        case Fault::reopened:
        case Fault::closedWhileSending:
        case Fault::restarted:
            loseReplyAndEffect(a);
            break;
        default: // the reply lost after the work
            _service.dropReplies(a.method, a.sendRoute);
            break;
        }
        if (fault == Fault::clockBehind || fault == Fault::clockAhead)
            standin::ServiceClock::offsetSeconds = fault == Fault::clockBehind ? -120 : 120;

        press(a, fault == Fault::doubleClick ? 2 : fault == Fault::threeClicks ? 3 : 1);
        if (fault == Fault::closedWhileSending)
            navigator()->pop(); // as soon as it went
        QTRY_COMPARE(sends(a), 1);
        if (fault == Fault::droppedBefore || fault == Fault::twinBefore) {
            notSentThenSentAgain(a, before);
            return;
        }
        const QString replyLost = a.replyLost();
        if (fault == Fault::reopened) {
            QTRY_COMPARE(said(name), unknownText(a));
            _service.clearOverrides();
            QVERIFY(reopen(name));
        } else if (fault == Fault::closedWhileSending) {
            // Told once known, with no form to tell it in; the form opened again looks for it.
            QTRY_COMPARE(toastText(), unknownText(a));
            _service.clearOverrides();
            QVERIFY(openAgain(name));
        } else if (fault == Fault::restarted) {
            QTRY_COMPARE(said(name), unknownText(a));
            QVERIFY(!Settings::unknownSends.value().isEmpty());
            // The session ends, as when the app quits, and the user signs in again: kept on disk, the send is
            // looked for again and its outcome told.
            QVERIFY(signOut());
            _service.clearOverrides();
            signIn();
            QTRY_COMPARE(toastText(), replyLost);
            QTRY_VERIFY(Settings::unknownSends.value().isEmpty());
            QCOMPARE(records(name), before + 1);
            QCOMPARE(sends(a), 1);
            return;
        }
        QTRY_COMPARE(records(name), before + 1);
        const bool lost = fault != Fault::none && fault != Fault::doubleClick;
        if (lost)
            QTRY_VERIFY(effectLoadedAfterSend(a));
        const QString expected = lost ? withNote(success(name), a) : success(name);
        QTRY_COMPARE(said(name), expected);
        QVERIFY(idle(a));
        QTest::qWait(200);
        QCOMPARE(sends(a), 1);
        QCOMPARE(records(name), before + 1);
        QCOMPARE(said(name), expected);
        QVERIFY(Settings::unknownSends.value().isEmpty());
    }

    // A send from a deposit wallet whose reply was lost, which the service lists as pending (no block yet),
    // or only once a sync fetched it from the chain: found either way, the second by "Check again".
    void walletSendListedLate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<standin::SendListing>("listing");
        for (const char *name : {"transfer", "withdrawal"}) {
            QTest::addRow("%s, pending", name) << QString(name) << standin::SendListing::pending;
            QTest::addRow("%s, after a sync", name) << QString(name) << standin::SendListing::afterSync;
        }
    }

    void walletSendListedLate()
    {
        QFETCH(QString, name);
        QFETCH(standin::SendListing, listing);
        const Action a = action(name);
        _service.data().wallets.sendListing = listing;
        QVERIFY(open(name));
        const int before = records(name);
        _service.dropReplies(a.method, a.sendRoute);
        press(a);
        QTRY_COMPARE(records(name), before + 1);
        if (listing == standin::SendListing::afterSync) {
            QTRY_COMPARE(said(name), unknownText(a));
            shot(QStringLiteral("send-unknown-") + name, 0ms);
            _service.clearOverrides();
            setDoubleClickInterval(0ms);
            clickAt(findOnTop(a.button), 1); // "Check again": a sync, then a look
        }
        QTRY_COMPARE(said(name), withNote(success(name), a));
        QCOMPARE(sends(a), 1);
        QCOMPARE(records(name), before + 1);
    }

    // A send that moves money whose reply was lost, listed by the exchange in another form or a look late:
    // what is not listed as it was sent proves nothing. The outcome stays unknown; "Check again" finds it
    // once it is listed, and otherwise asks before sending anew, naming the amount.
    void movingMoneyListedOtherwise_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<standin::WithdrawalListing>("listing");
        QTest::addColumn<int>("late"); // looks that do not list it yet
        const QString withdrawal = QStringLiteral("exchange withdrawal");
        QTest::newRow("withdrawal net of its fee") << withdrawal << standin::WithdrawalListing::netOfFee << 0;
        QTest::newRow("withdrawal under another network spelling")
            << withdrawal << standin::WithdrawalListing::networkSpeltOtherwise << 0;
        QTest::newRow("withdrawal one look late") << withdrawal << standin::WithdrawalListing::asSent << 1;
        QTest::newRow("market order one look late")
            << QStringLiteral("market order") << standin::WithdrawalListing::asSent << 1;
    }

    void movingMoneyListedOtherwise()
    {
        QFETCH(QString, name);
        QFETCH(standin::WithdrawalListing, listing);
        QFETCH(int, late);
        const Action a = action(name);
        _service.data().exchange.withdrawalListing = listing;
        _service.data().exchange.listsLate = late;
        QVERIFY(open(name));
        const int before = records(name);
        _service.dropReplies(a.method, a.sendRoute);
        press(a);
        QTRY_COMPARE(records(name), before + 1);
        QTRY_COMPARE(said(name), unknownText(a));
        _service.clearOverrides();
        setDoubleClickInterval(0ms);
        clickAt(findOnTop(a.button), 1); // "Check again"
        if (late > 0) {
            QTRY_COMPARE(said(name), withNote(success(name), a));
        } else {
            QTRY_VERIFY(onTop(QStringLiteral("confirmDialog")));
            QTRY_VERIFY(shownText(QStringLiteral("confirmText")).contains(sentAmount(name)));
            clickAt(findOnTop(QStringLiteral("confirmCancelButton")), 1);
            QTRY_VERIFY(!onTop(QStringLiteral("confirmDialog")));
            QTRY_COMPARE(said(name), unknownText(a));
        }
        QCOMPARE(sends(a), 1);
        QCOMPARE(records(name), before + 1);
    }

    // A text longer than a screen shows (a line of 200 characters, a paragraph of 10,000), sent and its reply
    // lost: the look compares it with the record as the service keeps it, and finds it.
    void longTextFoundAfterLostReply_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        for (const int length : {200, 201}) {
            QTest::addRow("alert note of %d", length) << "alert"
                                                      << "alertNote" << length;
            QTest::addRow("connection label of %d", length) << "connect"
                                                            << "connectLabel" << length;
            QTest::addRow("idea title of %d", length) << "idea"
                                                      << "ideaTitleField" << length;
            QTest::addRow("generated wallet's label of %d", length) << "generate"
                                                                    << "walletLabelField" << length;
        }
        for (const int length : {10000, 10001})
            QTest::addRow("idea description of %d", length) << "idea"
                                                            << "ideaDescriptionField" << length;
    }

    void longTextFoundAfterLostReply()
    {
        QFETCH(QString, name);
        QFETCH(QString, field);
        QFETCH(int, length);
        const Action a = action(name);
        QVERIFY(open(name));
        const QString text(length, QLatin1Char('w'));
        if (auto *line = findOnTop<QLineEdit>(field))
            line->setText(text);
        else
            findOnTop<QPlainTextEdit>(field)->setPlainText(text);
        const int before = records(name);
        _service.dropReplies(a.method, a.sendRoute);
        press(a);
        QTRY_COMPARE(records(name), before + 1);
        QTRY_COMPARE(said(name), withNote(success(name), a));
        QCOMPARE(sends(a), 1);
    }

    // An exchange keeps an order at its market's places: the order it placed is the one sent.
    void orderRoundedByTheExchange()
    {
        const Action a = action(QStringLiteral("order"));
        _service.data().exchange.roundsOrders = true;
        QVERIFY(open(a.name));
        const int before = records(a.name);
        // BTCUSDT keeps 5 places of amount and 2 of price.
        findOnTop<QLineEdit>("buyAmount")->setText("0.00123456");
        findOnTop<QLineEdit>("buyPrice")->setText(findOnTop<QLineEdit>("buyPrice")->text() + "4");
        _service.dropReplies(a.method, a.sendRoute);
        press(a);
        QTRY_COMPARE(records(a.name), before + 1);
        QTRY_COMPARE(said(a.name), withNote(success(a.name), a));
        QCOMPARE(spot().orders.first().qty, 0.00123);
        QCOMPARE(sends(a), 1);
    }

    // A cancel whose reply was lost, of an order that filled meanwhile: told as filled, never as cancelled.
    void cancelOfAFilledOrder()
    {
        const Action a = action(QStringLiteral("cancel"));
        QVERIFY(open(a.name));
        // The order fills as the cancel comes, and the cancel's reply is lost.
        _service.override(a.method, a.sendRoute, [this](const RecordedRequest &request) {
            QList<standin::DemoOrder> &orders = spot().orders;
            const auto filled =
                std::find_if(orders.begin(), orders.end(), [&request](const standin::DemoOrder &o) {
                    return o.orderId == request.param(QStringLiteral("orderId"));
                });
            if (filled != orders.end()) {
                spot().trades.prepend({filled->orderId, filled->symbol, filled->side, filled->type,
                                       filled->price, filled->price, filled->qty, filled->qty,
                                       QStringLiteral("FILLED"), 0, QString(), standin::ServiceClock::now()});
                orders.erase(filled);
            }
            return Reply{.dropped = true};
        });
        press(a);
        QTRY_COMPARE(toastText(), QStringLiteral("Your order was filled before it could be canceled."));
        QCOMPARE(sends(a), 1);
        QVERIFY(!findOnTop(QStringLiteral("cancelNote"))->isVisible());
    }

    // A send's button pressed three times in a row, as a screen reader can while the send's confirmation is
    // up: the confirmation opens once, and the intent goes out once. While a send's outcome is unknown, the
    // button looks again and asks once whether to send anew, and what follows a yes opens once as well.
    void threePressesOneConfirmation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unknownFirst");
        for (const char *name : {"exchange withdrawal", "withdrawal", "transfer", "connect"}) {
            QTest::addRow("%s", name) << QString(name) << false;
            QTest::addRow("%s, its outcome unknown", name) << QString(name) << true;
        }
    }

    void threePressesOneConfirmation()
    {
        QFETCH(QString, name);
        QFETCH(bool, unknownFirst);
        const Action a = action(name);
        const QHash<QString, QPair<QString, QString>> confirmations{
            {"withdrawal", {"reviewSendDialog", "reviewConfirm"}},
            {"exchange withdrawal", {"confirmWithdrawDialog", "confirmWithdraw"}}};
        setDoubleClickInterval(0ms); // what holds the presses back is the attempt under way, not their pace
        QVERIFY(open(name));
        const QPointer<QWidget> button = findOnTop(a.button);
        int sendsWanted = 1;
        if (unknownFirst) {
            QVERIFY(sendLeftUnknown(a));
            // What shows the effect still cannot be read: "Check again" cannot tell, and asks.
            _service.clearOverrides();
            _service.override("GET", a.effectRoute, Reply::message(503, "Service Unavailable"));
            pressThrice(button);
            QTRY_VERIFY(onTop(QStringLiteral("confirmDialog")));
            pressThrice(button);
            QCOMPARE(routesNamed(QStringLiteral("confirmDialog")), 1);
            QCOMPARE(sends(a), 1);
            clickAt(findOnTop(QStringLiteral("confirmActionButton")), 1);
            sendsWanted = 2;
        } else {
            pressThrice(button);
        }
        if (confirmations.contains(name)) {
            const auto [dialog, confirm] = confirmations.value(name);
            QTRY_VERIFY(onTop(dialog));
            pressThrice(button);
            QCOMPARE(routesNamed(dialog), 1);
            QCOMPARE(sends(a), sendsWanted - 1);
            clickAt(findOnTop(confirm), 1);
            QTRY_VERIFY(!onTop(dialog));
        }
        QTRY_COMPARE(sends(a), sendsWanted);
        QVERIFY(idle(a));
        QVERIFY(!onTop(QStringLiteral("confirmDialog")));
        QCOMPARE(sends(a), sendsWanted);
    }

    // A withdrawal whose outcome was unknown when the app quit, and still is after the next start and
    // sign-in: told on the Overview and under the wallet's card, read out, with "Check again", until the user
    // acts on it, not only in a toast. Checking again finds it; dismissing the note takes it away everywhere.
    void keptOutcomeToldUntilSeen()
    {
        const Action a = action(QStringLiteral("withdrawal"));
        QVERIFY(open(a.name));
        QVERIFY(sendLeftUnknown(a));
        const QJsonObject kept = QJsonDocument::fromJson(Settings::unknownSends.value().toUtf8())
                                     .array()
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("sent"))
                                     .toObject();
        const QString named =
            QStringLiteral("withdrawal of 0.25 ") + kept.value(QStringLiteral("symbol")).toString();

        // Quit and start again: the transactions still cannot be read, so the outcome stays unknown.
        QVERIFY(signOut());
        closeScreens();
        openWindow(kSize, SnackBars::shown);
        QSignalSpy announced(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        signIn();
        QTRY_COMPARE(toastText(), unknownText(a));
        auto *dashboard = showPage(new DashboardScreen, kSize);
        QVERIFY(dashboard);
        const auto noteOf = [](const QWidget *screen) {
            const QList<RetryNote *> notes = screen->findChildren<RetryNote *>(QStringLiteral("outcomeNote"));
            return notes.size() == 1 && notes.first()->isVisibleTo(screen) ? notes.first() : nullptr;
        };
        QTRY_VERIFY(noteOf(dashboard));
        delete AppToast::current(); // the toast's time is up
        QCOMPARE(textOf(noteOf(dashboard), QStringLiteral("retryNoteText")), unknownText(a));
        const auto heard = [&announced](const QString &text) {
            return std::any_of(announced.cbegin(), announced.cend(), [&text](const QList<QVariant> &call) {
                return call.at(1).toString() == text;
            });
        };
        const QString checkAgain = QStringLiteral("Check again for your ") + named;
        const QString dismiss = QStringLiteral("Dismiss the note on your ") + named;
        for (const QString &control : {checkAgain, dismiss}) {
            QVERIFY(testing::reachesShown(dashboard, QAccessible::Button, control));
            QVERIFY(takesTabFocus(qobject_cast<QWidget *>(
                testing::findAccessible(dashboard, testing::isShown(QAccessible::Button, control)).object)));
        }
        shot(QStringLiteral("kept-outcome-overview"), 600ms); // the cards come in

        auto *wallets = showPage(new WalletsScreen, kSize);
        QVERIFY(wallets && testing::waitFor([wallets] { return !wallets->isLoading(); }));
        QTRY_VERIFY(noteOf(wallets));
        // Right under the wallet's card.
        const QWidget *card = wallets->findChild<QWidget *>("walletCard-" + kDepositWallet);
        QLayout *cards = card->parentWidget()->layout();
        QCOMPARE(cards->indexOf(noteOf(wallets)->parentWidget()), cards->indexOf(card) + 1);
        QCOMPARE(textOf(noteOf(wallets), QStringLiteral("retryNoteText")), unknownText(a));
        QVERIFY(testing::reachesShown(wallets, QAccessible::Button, checkAgain));
        wallets->findChild<QScrollArea *>()->ensureWidgetVisible(noteOf(wallets));
        shot(QStringLiteral("kept-outcome-wallet"), 600ms);

        // Checked again while the transactions still cannot be read: the note stays, and says so again.
        const qsizetype syncs = _service.requestsTo("POST", kWallets + "/" + kDepositWallet + "/sync").size();
        announced.clear();
        QVERIFY(testing::act(
            testing::findAccessible(wallets, testing::isShown(QAccessible::Button, checkAgain))));
        QTRY_VERIFY(heard(unknownText(a)));
        QCOMPARE(_service.requestsTo("POST", kWallets + "/" + kDepositWallet + "/sync").size(), syncs + 1);
        QVERIFY(noteOf(wallets) && noteOf(dashboard));

        // They can be read again: checking finds the withdrawal, and both notes say so until dismissed.
        _service.clearOverrides();
        QTRY_VERIFY(testing::act(
            testing::findAccessible(wallets, testing::isShown(QAccessible::Button, checkAgain))));
        const QString found =
            QStringLiteral("The service's answer was lost, but your withdrawal went through.");
        QTRY_COMPARE(textOf(noteOf(wallets), QStringLiteral("retryNoteText")), found);
        QTRY_VERIFY(heard(found));
        QCOMPARE(textOf(noteOf(dashboard), QStringLiteral("retryNoteText")), found);
        QVERIFY(!testing::findAccessible(wallets, testing::isShown(QAccessible::Button, checkAgain)).object);
        QVERIFY(Settings::unknownSends.value().isEmpty());
        QVERIFY(
            testing::act(testing::findAccessible(wallets, testing::isShown(QAccessible::Button, dismiss))));
        QTRY_VERIFY(!noteOf(wallets) && !noteOf(dashboard));
        QCOMPARE(sends(a), 1);
    }

    // "Quit Talvix" asks first while a send that moves money has an unknown outcome, and quits only on
    // "Quit".
    void quitAsksWhileMoneyIsUnknown()
    {
        QStringList appCalls;
        MethodChannel(QString::fromLatin1(MethodChannel::kApp))
            .setMethodCallHandler([&appCalls](const QString &method, const QVariant &) {
                appCalls << method;
                return QVariant();
            });
        MenuBarService::instance().setQuitCheck(askBeforeQuitting);
        const Action a = action(QStringLiteral("withdrawal"));
        QVERIFY(open(a.name));
        QVERIFY(sendLeftUnknown(a));

        for (const char *answer : {"confirmCancelButton", "confirmActionButton"}) {
            MenuBarService::instance().onTrayMenuItemClick(QStringLiteral("quit"));
            QTRY_VERIFY(onTop(QStringLiteral("confirmDialog")));
            QCOMPARE(
                shownText(QStringLiteral("confirmText")),
                QStringLiteral("It is not known yet whether your withdrawal went through. Talvix looks for "
                               "it again the next time you sign in."));
            QVERIFY(!appCalls.contains(QStringLiteral("quit")));
            clickAt(findOnTop(QString::fromLatin1(answer)), 1);
            QTRY_VERIFY(!onTop(QStringLiteral("confirmDialog")));
        }
        QTRY_VERIFY(appCalls.contains(QStringLiteral("quit")));
        MenuBarService::instance().setQuitCheck({});
        MethodChannel(QString::fromLatin1(MethodChannel::kApp)).setMethodCallHandler({});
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

    // No reply, and the effect could not load either: the next submit loads it instead of sending (and for an
    // order, which its absence does not prove unsent, asks before sending anew).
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
        if (name == QLatin1String("order")) {
            // An order not among the orders may yet be listed: sending anew asks first.
            QTRY_VERIFY(onTop(QStringLiteral("confirmDialog")));
            QCOMPARE(asked(a), QStringList{"GET"});
            clickAt(findOnTop(QStringLiteral("confirmActionButton")), 1);
        } else {
            QVERIFY(idle(a));
            QTest::mouseClick(findOnTop(a.button), Qt::LeftButton);
        }
        // What shows the effect is read again just before the send.
        QTRY_COMPARE(asked(a).mid(0, 3), (QStringList{"GET", "GET", QString::fromLatin1(a.method)}));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SubmitsTest);

#include "submits-test.moc"
