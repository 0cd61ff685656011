#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>

#include "core/detach.h"
#include "core/number-text.h"
#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "orca.h"
#include "screens/account/login-screen.h"
#include "screens/community/goal-planner-screen.h"
#include "screens/community/leaderboard-screen.h"
#include "screens/community/trader-profile-link.h"
#include "screens/community/trader-profile-screen.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/exchange/withdraw-card.h"
#include "screens/markets/asset-chart-screen.h"
#include "screens/markets/markets-screen.h"
#include "screens/notifications/notifications-screen.h"
#include "screens/settings/settings-screen.h"
#include "screens/shell/home-shell.h"
#include "screens/shell/lock-screen.h"
#include "screens/shell/tab.h"
#include "screens/support/support-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "screens/trading/trade-orders.h"
#include "screens/trading/trade-panel.h"
#include "services/shell/currency.h"
#include "services/shell/theme-controller.h"
#include "services/support/ticket-chat-connection.h"
#include "services/support/ticket-chat.h"
#include "services/trading/trade-desk.h"
#include "stand-in.h"
#include "state/biometric-lock.h"
#include "state/settings.h"
#include "trading/spot-panel.h"
#include "widgets/drop-down-button.h"
#include "widgets/form-focus.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/pnl-calendar.h"
#include "widgets/record-table.h"

using namespace talvix;
using namespace std::chrono_literals;

namespace {
QtMessageHandler previousHandler = nullptr;

// Orca writes its whole log as it goes, and answers a key later than the 100 ms Qt waits for it before it
// delivers the key itself: Qt's warning about each late answer says nothing about the app.
void quietLateKeys(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QSpiApplication::keyEventError")))
        return;
    previousHandler(type, context, message);
}
} // namespace

// What Orca, a real screen reader, says while the app is worked by keyboard: what changes without the focus
// moving (a refusal, a record made, an order, a reply, a sort, a page) and the focus going from field to
// field. Each row acts, then waits for Orca to say it.
class SpokenTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    testing::Orca _orca;

    // Keys as a user's, through the X server: Orca reads each before the app gets it.
    static bool press(const QString &keys)
    {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
    }
    static bool typeText(const QString &text)
    {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), text}) == 0;
    }

    // The keyboard on the widget named `name`, once a key or the app has put it there.
    static bool focusReaches(const QString &name)
    {
        return testing::waitFor([&name] {
            const QWidget *focused = QApplication::focusWidget();
            return focused && focused->objectName() == name;
        });
    }

    // The sign-in screen, shown and active, its first field with the keyboard.
    bool openSignIn()
    {
        return showPage(new LoginScreen, {1400, 900}) && activate(_window.get()) &&
               focusReaches(QStringLiteral("identifierField"));
    }

    // Whether Orca says `text` after `act`; what it said instead is in the failure.
    bool says(const QString &text, const std::function<bool()> &act)
    {
        if (!_orca.settle(QApplication::activeWindow()))
            return false;
        _orca.mark();
        if (!act())
            return false;
        if (_orca.waitToSay(text)) {
            qInfo().noquote() << "Orca said:" << _orca.said().join(QStringLiteral(" | "));
            return true;
        }
        qWarning().noquote() << "Orca said:" << _orca.said();
        return false;
    }

    // Whether Orca says each of `texts`, one after the other, after `act`; what it said is in the output.
    bool saysInOrder(const QStringList &texts, const std::function<bool()> &act)
    {
        if (!says(texts.last(), act))
            return false;
        const QString heard = _orca.said().join(QStringLiteral(" | "));
        qsizetype at = 0;
        for (const QString &text : texts) {
            at = heard.indexOf(text, at);
            if (at < 0) {
                qWarning().noquote() << "Not in order:" << texts;
                return false;
            }
            at += text.size();
        }
        return true;
    }

    // What Orca says after `act`, once it has caught up with all of it (its own checks left out).
    QStringList heardAfter(const std::function<bool()> &act)
    {
        if (!_orca.settle(QApplication::activeWindow()))
            return {QStringLiteral("<Orca never caught up before>")};
        _orca.mark();
        if (!act())
            return {QStringLiteral("<the act failed>")};
        if (!_orca.settle(QApplication::activeWindow()))
            return {QStringLiteral("<Orca never caught up after>")};
        QStringList heard = _orca.said();
        heard.removeIf([](const QString &phrase) { return phrase.contains(QLatin1String("Orca check ")); });
        qInfo().noquote() << "Orca said:" << heard.join(QStringLiteral(" | "));
        return heard;
    }

    // Whether Orca, since the mark, names the page `opened` gives before the control in it that takes the
    // keyboard; what it said is in the failure.
    bool saysPageBeforeControl(const std::function<QWidget *()> &opened)
    {
        QWidget *page = nullptr;
        if (!testing::waitFor([&page, &opened] {
                page = opened();
                return page && QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget());
            }))
            return false;
        const QString control = QApplication::focusWidget()->accessibleName();
        if (control.isEmpty() || page->accessibleName().isEmpty() || !_orca.waitToSay(control)) {
            qWarning().noquote() << "Page" << page->accessibleName() << "control" << control
                                 << "Orca said:" << _orca.said();
            return false;
        }
        const QString heard = _orca.said().join(QStringLiteral(" | "));
        const qsizetype named = heard.indexOf(page->accessibleName());
        if (named >= 0 && named <= heard.indexOf(control)) {
            qInfo().noquote() << "Orca said:" << heard;
            return true;
        }
        qWarning().noquote() << "Not the page" << page->accessibleName() << "first:" << heard;
        return false;
    }

    // The markets tab, its first page in and the window active; its table.
    TableView *openMarkets()
    {
        auto *screen = openTab<MarketsScreen>(Tab::markets, {1400, 900}, [](MarketsScreen *markets) {
            auto *body = markets->findChild<LoadStateView *>();
            return body && body->state() == LoadStateView::State::content;
        });
        return screen && activate(_app.get()) ? screen->findChild<TableView *>(QStringLiteral("marketsTable"))
                                              : nullptr;
    }

    // The keyboard on the shown widget named `name`, as after Tab; null when there is none.
    QWidget *tabTo(const QString &name)
    {
        QWidget *widget = findShown<QWidget>(name);
        if (widget)
            widget->setFocus(Qt::TabFocusReason);
        return widget && focusReaches(name) ? widget : nullptr;
    }

    // The support page over the home, its list of tickets loaded; the card of `subject`.
    QAbstractButton *openSupport(const QString &subject)
    {
        if (!openHome({1100, 800}) || !activate(_app.get()))
            return nullptr;
        detach(showSupportScreen(_shell));
        QAbstractButton *card = nullptr;
        testing::waitFor([this, &subject, &card] {
            for (QAbstractButton *each :
                 _app->findChildren<QAbstractButton *>(QStringLiteral("ticketCard"))) {
                if (each->accessibleName() == subject && each->isVisible())
                    card = each;
            }
            return card != nullptr;
        });
        return card;
    }

    // The spot connection's trade panel on a page of its own, its market, book and orders in.
    TradePanel *openPanel()
    {
        const SpotPanelPage made = spotPanelPage(_service);
        return made.page && showPage(made.page, {1240, 900}, made.loaded) && activate(_window.get())
                   ? made.panel
                   : nullptr;
    }

    // Signed in, the price alerts' "New alert" dialog open over its card; null when it does not open.
    QWidget *openAlertDialog()
    {
        signIn();
        auto *card = showPage(new PriceAlertsCard, {900, 760});
        if (!card || !activate(_window.get()) || !testing::waitFor([card] { return !card->isLoading(); }))
            return nullptr;
        click(QStringLiteral("newAlertButton"));
        const bool open = testing::waitFor([this] {
            return navigator()->top()->content()->objectName() == QStringLiteral("addAlertDialog");
        });
        return open ? navigator()->top()->content() : nullptr;
    }

    // The keyboard on the stop just before `target` in its page's Tab order, so that Tab brings it there.
    static bool focusJustBefore(QWidget *target)
    {
        const QList<QWidget *> order = tabOrder(navigator()->top()->content());
        const qsizetype at = order.indexOf(target);
        if (at <= 0)
            return false;
        order.at(at - 1)->setFocus(Qt::TabFocusReason);
        return testing::waitFor([&order, at] { return order.at(at - 1)->hasFocus(); });
    }

    // The field of the open ticket's reply, typed into; null when the ticket page does not open.
    QWidget *typedReply(const QString &typed)
    {
        QAbstractButton *card = openSupport(QStringLiteral("Kestrel API key refused"));
        if (!card)
            return nullptr;
        card->setFocus(Qt::TabFocusReason);
        if (!focusReaches(QStringLiteral("ticketCard")) || !press(QStringLiteral("Return")))
            return nullptr;
        TicketDetailScreen *screen = nullptr;
        if (!testing::waitFor([this, &screen] {
                return (screen = _app->findChild<TicketDetailScreen *>()) && screen->chat()->ticket();
            }) ||
            !focusReaches(QStringLiteral("replyField")))
            return nullptr;
        auto *field = screen->findChild<QPlainTextEdit *>(QStringLiteral("replyField"));
        QTest::keyClicks(field, typed);
        return testing::waitFor([field, &typed] { return field->toPlainText() == typed; }) ? field : nullptr;
    }

    // The amount field of a withdrawal, its address and amount typed; null when the dialog does not open.
    QWidget *typedAmount(const QString &typed)
    {
        QLineEdit *address = openWithdrawal();
        if (!address)
            return nullptr;
        address->setFocus();
        const QString destination = QStringLiteral("0x1234567890abcdef1234567890abcdef12345678");
        QTest::keyClicks(address, destination);
        // A key reaches the app once Orca has seen it.
        if (!testing::waitFor([address, &destination] { return address->text() == destination; }))
            return nullptr;
        auto *amount = top()->findChild<QLineEdit *>(QStringLiteral("amountField"));
        amount->setFocus(Qt::TabFocusReason);
        if (!focusReaches(QStringLiteral("amountField")))
            return nullptr;
        QTest::keyClicks(amount, typed);
        return testing::waitFor([amount, &typed] { return amount->text() == typed; }) ? amount : nullptr;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        testing::keepWebEngineOffline(); // the chart page
        previousHandler = qInstallMessageHandler(quietLateKeys);
        QString error;
        QVERIFY2(_orca.start(&error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        _orca.stop();
        qInstallMessageHandler(previousHandler);
    }

    void init()
    {
        await(ThemeController::setDark(true));
        _service.clearOverrides();
    }

    void cleanup()
    {
        BiometricLock::setLocked(false);
        Currency::reset();
        showFuturesDesk(false);
        QVERIFY(tearDown());
    }

    void failedSignIn()
    {
        QVERIFY(openSignIn());
        QVERIFY(typeText(QStringLiteral("demo")));
        QVERIFY(press(QStringLiteral("Tab")));
        QVERIFY(focusReaches(QStringLiteral("passwordField")));
        QVERIFY(typeText(QStringLiteral("wrong")));
        QTRY_COMPARE(find<QLineEdit>(QStringLiteral("passwordField"))->text(), QStringLiteral("wrong"));
        QVERIFY(says(QStringLiteral("Invalid email or password."),
                     [] { return press(QStringLiteral("Return")); }));
    }

    void tabFromUsernameToPassword()
    {
        QVERIFY(openSignIn());
        QVERIFY(says(QStringLiteral("Password password text"), [] { return press(QStringLiteral("Tab")); }));
        QVERIFY(focusReaches(QStringLiteral("passwordField")));
    }

    void createdPriceAlert()
    {
        QWidget *dialog = openAlertDialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit *>(QStringLiteral("alertSymbol"))->setText(QStringLiteral("ETH"));
        dialog->findChild<QLineEdit *>(QStringLiteral("alertTarget"))->setText(QStringLiteral("1000"));
        auto *create = dialog->findChild<QAbstractButton *>(QStringLiteral("alertCreate"));
        QVERIFY(says(QStringLiteral("Alert created: ETH below $1000"), [create] {
            QTest::mouseClick(create, Qt::LeftButton);
            return true;
        }));
    }

    void orderPlacedAndCanceled()
    {
        signIn();
        TradePanel *panel = openPanel();
        QVERIFY(panel);
        const QString price = trimmedFixed(panel->desk().market()->price * 0.8, 2);
        findShown<QLineEdit>(QStringLiteral("buyPrice"))->setText(price);
        findShown<QLineEdit>(QStringLiteral("buyAmount"))->setText(QStringLiteral("0.001"));
        const qsizetype before = panel->desk().orders()->orders.size();
        QVERIFY(says(QStringLiteral("Buy order placed"), [this] {
            click(QStringLiteral("buySubmit"));
            return true;
        }));
        QTRY_COMPARE(panel->desk().orders()->orders.size(), before + 1);

        RecordTable<ExchangeOrder> *table =
            findShown<OpenOrdersCard>(QStringLiteral("openOrdersCard"))->table();
        int row = -1;
        for (int i = 0; i < table->model()->rowCount(); ++i) {
            if (trimmedFixed(table->rowAt(table->model()->index(i, 0)).price, 2) == price)
                row = i;
        }
        QVERIFY(row >= 0);
        const QModelIndex cancel =
            table->model()->index(row, table->tableModel()->columnOf(QStringLiteral("cancel")));
        table->scrollTo(cancel);
        QVERIFY(says(QStringLiteral("Order canceled"), [table, cancel] {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cancel).center());
            return true;
        }));
    }

    void supportReply()
    {
        _service.data().support = standin::SupportData();
        _service.data().support.typingAfter = 100ms;
        _service.data().support.replyAfter = 900ms;
        TicketChat::typingShownFor = 3s;
        signIn();
        QVERIFY(openHome({1100, 800}) && activate(_app.get()));
        detach(showSupportScreen(_shell));
        QAbstractButton *card = nullptr;
        QTRY_VERIFY(card = [this]() -> QAbstractButton * {
            for (QAbstractButton *each :
                 _app->findChildren<QAbstractButton *>(QStringLiteral("ticketCard"))) {
                if (each->accessibleName() == QLatin1String("Chart page does not load") && each->isVisible())
                    return each;
            }
            return nullptr;
        }());
        QTest::mouseClick(card, Qt::LeftButton);
        TicketDetailScreen *screen = nullptr;
        QTRY_VERIFY((screen = _app->findChild<TicketDetailScreen *>()) && screen->chat()->isConnected());
        auto *field = screen->findChild<QPlainTextEdit *>(QStringLiteral("replyField"));
        field->setFocus();
        field->setPlainText(QStringLiteral("Is there a workaround?"));
        QVERIFY(says(QStringLiteral("Support is typing"), [] { return press(QStringLiteral("Return")); }));
        QVERIFY(_orca.waitToSay(QStringLiteral("Support: ")));
        QVERIFY(_orca.waitToSay(QStringLiteral("Status: Answered")));
        qInfo().noquote() << "Orca said:" << _orca.said().join(QStringLiteral(" | "));
    }

    void noMatchingCommands()
    {
        signIn();
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QVERIFY(press(QStringLiteral("ctrl+k")));
        QVERIFY(focusReaches(QStringLiteral("commandSearch")));
        QVERIFY(says(QStringLiteral("No matching commands"), [] { return typeText(QStringLiteral("zzz")); }));
    }

    // An empty field's placeholder is said as one, not as if it were typed there.
    void placeholderIsAHint()
    {
        QWidget *dialog = openAlertDialog();
        QVERIFY(dialog);
        auto *symbol = dialog->findChild<QLineEdit *>(QStringLiteral("alertSymbol"));
        QVERIFY(says(QStringLiteral("Placeholder: BTC"), [symbol] {
            symbol->setFocus(Qt::TabFocusReason);
            return true;
        }));
    }

    // The book's levels are items of a list, read with their figures as the arrows move along them.
    void orderBookLevels()
    {
        signIn();
        TradePanel *panel = openPanel();
        QVERIFY(panel);
        auto *first = findShown<QWidget>(QStringLiteral("bidLevel0"));
        QVERIFY(says(QStringLiteral("Buyers, price "), [first] {
            first->setFocus(Qt::TabFocusReason);
            return true;
        }));
        QVERIFY(says(QStringLiteral("Buyers, price "), [] { return press(QStringLiteral("Down")); }));
        QVERIFY(focusReaches(QStringLiteral("bidLevel1")));
    }

    // The follow button says what it does and whether it is on.
    void followToggle()
    {
        signIn();
        auto *page = showPage(new QWidget, {1100, 800});
        QVERIFY(page && activate(_window.get()));
        openTraderProfile(page, QStringLiteral("quantqueen"));
        QAbstractButton *follow = nullptr;
        QTRY_VERIFY((follow = _window->findChild<QAbstractButton *>(QStringLiteral("followButton"))) &&
                    follow->isVisible());
        QVERIFY(says(QStringLiteral("Follow quantqueen check box checked"), [follow] {
            follow->setFocus(Qt::TabFocusReason);
            return true;
        }));
        QVERIFY(says(QStringLiteral("not checked"), [] { return press(QStringLiteral("space")); }));
    }

    void sortAndPage()
    {
        signIn();
        TableView *table = openMarkets();
        QVERIFY(table);
        auto *screen = _shell->tabScreen(Tab::markets);
        table->setFocus(Qt::TabFocusReason);
        QVERIFY(press(QStringLiteral("Up")));
        QTRY_VERIFY(table->headerFocus() >= 0);
        QVERIFY(says(QStringLiteral("orted "), [] { return press(QStringLiteral("Return")); }));

        screen->findChild<QWidget *>(QStringLiteral("nextPage"))->setFocus(Qt::TabFocusReason);
        QVERIFY(says(QStringLiteral("Page 2 of "), [] { return press(QStringLiteral("space")); }));
    }

    // A page opened says what it is before the control that has the keyboard.
    void chartPageNamed()
    {
        signIn();
        TableView *table = openMarkets();
        QVERIFY(table);
        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->currentIndex().isValid());
        QCOMPARE(table->currentIndex().row(), 0);
        const QJsonObject first = table->exportRows().first();
        QVERIFY(saysInOrder({first.value("name").toString() + QStringLiteral(", ") +
                                 first.value("symbol").toString() + QStringLiteral(" chart"),
                             QStringLiteral("Back")},
                            [] { return press(QStringLiteral("Return")); }));
    }

    // A palette command that opens a tab says the tab before the control that takes the keyboard, wherever
    // the palette was opened from; Orca has read the palette before Return.
    void paletteCommandSaysThePage_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("from"); // where the keyboard is as the palette opens
        QTest::newRow("another tab") << int(Tab::wallets) << QString();
        QTest::newRow("the tab shown") << int(Tab::dashboard) << QString();
        QTest::newRow("a page over the tab") << int(Tab::wallets) << QStringLiteral("support");
        QTest::newRow("a text field") << int(Tab::dashboard) << QStringLiteral("tableSearchEdit");
        QTest::newRow("a tab led by page tabs") << int(Tab::settings) << QString();
    }

    void paletteCommandSaysThePage()
    {
        QFETCH(int, target);
        QFETCH(QString, from);
        signIn();
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QTRY_VERIFY(isSettled(_shell->tabScreen(Tab::dashboard)));
        if (from == QLatin1String("support")) {
            detach(showSupportScreen(_shell));
            QTRY_VERIFY(navigator()->routes().size() == 2 && QApplication::focusWidget() &&
                        navigator()->top()->isAncestorOf(QApplication::focusWidget()));
        } else if (!from.isEmpty()) {
            _shell->select(Tab::markets);
            QTRY_VERIFY(isSettled(_shell->tabScreen(Tab::markets)));
            QVERIFY(tabTo(from));
        }
        QVERIFY(press(QStringLiteral("ctrl+k")));
        QVERIFY(focusReaches(QStringLiteral("commandSearch")));
        const QString query = QStringLiteral("go to ") + QLatin1String(tabInfo(Tab(target)).label);
        QVERIFY(typeText(query));
        QTRY_COMPARE(find<QLineEdit>(QStringLiteral("commandSearch"))->text(), query);

        QVERIFY(_orca.settle(_app.get()));
        _orca.mark();
        QVERIFY(press(QStringLiteral("Return")));
        QVERIFY(saysPageBeforeControl([this, target] {
            return navigator()->routes().size() == 1 ? _shell->tabScreen(Tab(target)) : nullptr;
        }));
    }

    // A choice in a dialog that closes it and opens a page says the page before the control that takes the
    // keyboard; Orca has read the dialog before the last key.
    void dialogChoiceSaysThePage_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("a followed trader's profile") << QStringLiteral("following");
        QTest::newRow("the home after the sign-in code") << QStringLiteral("sign-in code");
    }

    void dialogChoiceSaysThePage()
    {
        QFETCH(QString, dialog);
        std::function<bool()> lastKey;
        std::function<QWidget *()> opened;
        if (dialog == QLatin1String("following")) {
            signIn(); // the demo follows two traders
            QVERIFY(openHome({1400, 900}) && activate(_app.get()));
            _shell->select(Tab::settings);
            QTRY_VERIFY(isSettled(_shell->tabScreen(Tab::settings)));
            QAbstractButton *row = nullptr; // the settings row that opens the dialog
            for (QAbstractButton *each :
                 _shell->tabScreen(Tab::settings)->findChildren<QAbstractButton *>()) {
                if (each->accessibleName() == QLatin1String("Following"))
                    row = each;
            }
            QVERIFY(row);
            row->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(row->hasFocus());
            QVERIFY(press(QStringLiteral("Return")));
            QTRY_VERIFY(findShown<QWidget>(QStringLiteral("followedTrader")) &&
                        findShown<QWidget>(QStringLiteral("followedTrader"))->isVisible());
            QVERIFY(tabTo(QStringLiteral("followedTrader")));
            lastKey = [] { return press(QStringLiteral("Return")); };
            opened = [] { return qobject_cast<TraderProfileScreen *>(top()); };
        } else {
            QVERIFY(openApp({1400, 900}) && activate(_app.get()));
            QVERIFY(focusReaches(QStringLiteral("identifierField")));
            find<QLineEdit>(QStringLiteral("identifierField"))->setText(QStringLiteral("2fa@talvix.app"));
            find<QLineEdit>(QStringLiteral("passwordField"))->setText(QStringLiteral("demo1234"));
            QVERIFY(tabTo(QStringLiteral("passwordField")));
            QVERIFY(press(QStringLiteral("Return")));
            QVERIFY(focusReaches(QStringLiteral("twoFactorCodeField")));
            QVERIFY(typeText(QStringLiteral("12345")));
            QTRY_COMPARE(find<QLineEdit>(QStringLiteral("twoFactorCodeField"))->text(),
                         QStringLiteral("12345"));
            lastKey = [] { return typeText(QStringLiteral("6")); }; // the sixth digit sends the code
            opened = [] {
                auto *shell = qobject_cast<HomeShell *>(top());
                return shell && navigator()->routes().size() == 1 ? shell->tabScreen(Tab::dashboard)
                                                                  : nullptr;
            };
        }
        QVERIFY(_orca.settle(QApplication::activeWindow()));
        _orca.mark();
        QVERIFY(lastKey());
        QVERIFY(saysPageBeforeControl(opened));
    }

    // The source menu says where it opens and, once a source is chosen, which it is.
    void sourceSwitch()
    {
        signIn();
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QVERIFY(tabTo(QStringLiteral("sourcePill")));
        QVERIFY(says(QStringLiteral("On-chain Wallets"), [] { return press(QStringLiteral("space")); }));
        QVERIFY(says(QStringLiteral("Main spot"), [] { return press(QStringLiteral("Down")); }));
        QVERIFY(says(QStringLiteral("Main spot"), [] { return press(QStringLiteral("Return")); }));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sourcePill"));
    }

    // Marked read from the keyboard: the card stays where the keyboard is, and says so.
    void markAsRead()
    {
        signIn();
        auto *screen =
            openTab<NotificationsScreen>(Tab::notifications, {1400, 900}, [](NotificationsScreen *s) {
                auto *body = s->findChild<LoadStateView *>(QStringLiteral("notificationsBody"));
                return body && body->state() == LoadStateView::State::content;
            });
        QVERIFY(screen && activate(_app.get()));
        QWidget *mark = tabTo(QStringLiteral("markReadButton"));
        QVERIFY(mark);
        QPointer<QWidget> card = mark->parentWidget();
        QVERIFY(says(QStringLiteral("Marked as read"), [] { return press(QStringLiteral("Return")); }));
        QVERIFY(card && card->hasFocus());
    }

    // A level whose figures change under the keyboard says them again, and Return says what it filled.
    void bookLevelChangesThenReturn()
    {
        signIn();
        TradePanel *panel = openPanel();
        QVERIFY(panel);
        QWidget *level = tabTo(QStringLiteral("bidLevel0"));
        QVERIFY(level);
        const QString before = level->accessibleName();
        QVERIFY(says(QStringLiteral("Buyers, price "), [panel] {
            detach(panel->desk().loadBook()); // the stand-in's price takes a step at every look
            return true;
        }));
        QVERIFY(level->accessibleName() != before);
        QVERIFY(says(QStringLiteral("Buy price set to "), [] { return press(QStringLiteral("Return")); }));
        const QString filled = panel->desk().entry(true).price;
        QVERIFY(_orca.said().join(QLatin1Char(' ')).contains(QStringLiteral("Buy price set to ") + filled));
    }

    // The planner says each step with its question, each choice with what it stands for, and the plan saved.
    void goalPlannerStepAndSave()
    {
        signIn();
        auto *planner = showPage(new GoalPlannerScreen, {1100, 900});
        QVERIFY(planner && activate(_window.get()));
        QVERIFY(says(QStringLiteral("$10K monthly goal"),
                     [this] { return tabTo(QStringLiteral("preset-$10K")) != nullptr; }));
        QVERIFY(saysInOrder(
            {QStringLiteral("Step 2 of 2, What is your starting balance?"), QStringLiteral("Custom balance")},
            [] { return press(QStringLiteral("Return")); }));
        QVERIFY(says(QStringLiteral("$1K starting balance"),
                     [this] { return tabTo(QStringLiteral("preset-$1K")) != nullptr; }));
        QVERIFY(saysInOrder({QStringLiteral("Your plan, $10K a month from $1K"), QStringLiteral("Edit")},
                            [] { return press(QStringLiteral("Return")); }));
        QVERIFY(says(QStringLiteral("Monthly goal $10K"), [] { return press(QStringLiteral("Tab")); }));
    }

    // A ticket opened says its subject and status first; its messages are read one by one from the keyboard.
    void ticketOpened()
    {
        signIn();
        QAbstractButton *card = openSupport(QStringLiteral("Chart page does not load"));
        QVERIFY(card);
        card->setFocus(Qt::TabFocusReason);
        QVERIFY(focusReaches(QStringLiteral("ticketCard")));
        const QString name = QStringLiteral("Chart page does not load, Answered");
        QVERIFY(says(name, [] { return press(QStringLiteral("Return")); }));
        TicketDetailScreen *screen = nullptr;
        QTRY_VERIFY((screen = _app->findChild<TicketDetailScreen *>()) && screen->chat()->ticket());
        QVERIFY(focusReaches(QStringLiteral("replyField")));
        // Read after the name, once the ticket has loaded: its reply field (after "Back" when it was slower).
        QVERIFY(_orca.waitToSay(QStringLiteral("Reply")));
        const QString heard = _orca.said().join(QStringLiteral(" | "));
        QVERIFY2(heard.indexOf(name) < heard.indexOf(QStringLiteral("Reply")), qPrintable(heard));
        const TicketMessage last = screen->chat()->ticket()->messages.last();
        QVERIFY(says(last.body, [] { return press(QStringLiteral("shift+Tab")); }));
    }

    // A switch pressed with Return says the state it switched to: the look, the Unread filter.
    void togglesSayTheirState()
    {
        signIn();
        QVERIFY(openTab<SettingsScreen>(Tab::settings, {1400, 900}) && activate(_app.get()));
        QVERIFY(tabTo(QStringLiteral("themeToggle")));
        QVERIFY(says(QStringLiteral("Light mode on"), [] { return press(QStringLiteral("Return")); }));
        QVERIFY(says(QStringLiteral("Dark mode on"), [] { return press(QStringLiteral("Return")); }));
        _shell->select(Tab::notifications);
        QTRY_VERIFY(isSettled(_shell->tabScreen(Tab::notifications)));
        QVERIFY(tabTo(QStringLiteral("unreadFilter")));
        QVERIFY(says(QStringLiteral("Unread selected"), [] { return press(QStringLiteral("Return")); }));
    }

    // "Load more" says how many entries came.
    void loadMoreSaysWhatCame()
    {
        signIn();
        QVERIFY(openTab<SettingsScreen>(Tab::settings, {1400, 900}) && activate(_app.get()));
        click(QStringLiteral("activityTab"));
        QTRY_COMPARE(_app->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size(), 20);
        QVERIFY(tabTo(QStringLiteral("loadMoreButton")));
        QVERIFY(
            says(QStringLiteral("20 more entries loaded"), [] { return press(QStringLiteral("space")); }));
    }

    // The leaderboard's refresh leaves the keyboard on the row it was on, and Orca where it was: the same
    // figures say nothing, a row whose figures or place changed under the keyboard is read again, and when
    // the row goes the keyboard and Orca are on the one that took its place.
    void leaderboardRefreshKeepsTheRow()
    {
        signIn();
        auto *screen = openTab<LeaderboardScreen>(Tab::leaderboard, {1400, 900}, [](LeaderboardScreen *s) {
            return s->rows() && s->rows()->size() >= 3;
        });
        QVERIFY(screen && activate(_app.get()));
        const QString trader = screen->rows()->at(2).username;
        QWidget *row = nullptr;
        for (QWidget *each : screen->findChildren<QWidget *>(QStringLiteral("leaderboardRow"))) {
            if (each->accessibleName() == trader && each->isVisible())
                row = each;
        }
        QVERIFY(row);
        QVERIFY(says(trader, [row] {
            row->setFocus(Qt::TabFocusReason);
            return true;
        }));
        const QPointer<QWidget> kept = row;
        const QStringList same = heardAfter([screen] {
            await(screen->load());
            return true;
        });
        QVERIFY(kept && kept->hasFocus());
        QCOMPARE(same, QStringList());

        // The board the service gives next: `rows` ranked in their order.
        const auto serve = [this](const QList<LeaderboardEntry> &rows) {
            QJsonArray entries;
            for (const LeaderboardEntry &entry : rows) {
                entries << QJsonObject{{"rank", entries.size() + 1},     {"username", entry.username},
                                       {"avatar", entry.avatar},         {"pnl", entry.pnl},
                                       {"pnlPercent", entry.pnlPercent}, {"profitDays", entry.profitDays},
                                       {"lossDays", entry.lossDays},     {"tradedDays", entry.tradedDays}};
            }
            _service.override("GET", QStringLiteral("/api/3006/exchange/leaderboard"),
                              standin::Reply::json(QJsonObject{{"entries", entries}}));
        };
        QList<LeaderboardEntry> rows = *screen->rows();
        rows[2].pnl += 1000;
        serve(rows);
        const QString before = kept->accessibleDescription();
        const QStringList changed = heardAfter([screen] {
            await(screen->load());
            return true;
        });
        QVERIFY(kept && kept->hasFocus());
        QVERIFY(kept->accessibleDescription() != before);
        QVERIFY2(changed.join(QLatin1Char(' ')).contains(kept->accessibleDescription()),
                 qPrintable(kept->accessibleDescription()));

        rows.move(2, 0);
        serve(rows);
        QVERIFY(says(trader + QStringLiteral(", Rank 1,"), [screen] {
            await(screen->load());
            return true;
        }));
        QVERIFY(kept && kept->hasFocus());

        const QString next = rows.at(1).username;
        rows.removeFirst();
        serve(rows);
        QVERIFY(says(next + QStringLiteral(" push button"), [screen] {
            await(screen->load());
            return true;
        }));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), next);
    }

    // A message that arrives while a bubble of the thread has the keyboard is read out, the keyboard staying.
    void supportMessageWhileReading()
    {
        signIn();
        QAbstractButton *card = openSupport(QStringLiteral("Chart page does not load"));
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        TicketDetailScreen *screen = nullptr;
        QTRY_VERIFY((screen = _app->findChild<TicketDetailScreen *>()) && screen->chat()->ticket() &&
                    screen->chat()->isConnected());
        QWidget *bubble = nullptr;
        QTRY_VERIFY(bubble = findShown<QWidget>(QStringLiteral("messageBubble")));
        QVERIFY(says(bubble->accessibleName().left(20), [bubble] {
            bubble->setFocus(Qt::TabFocusReason);
            return true;
        }));
        const QPointer<QWidget> kept = bubble;
        const QJsonObject message{
            {"sender", "support"}, {"authorName", "Mila"}, {"body", "Found the cause."}};
        const QJsonObject data{{"ticketId", screen->chat()->ticket()->id}, {"message", message}};
        const QJsonObject frame{{"event", "message"}, {"data", data}};
        const std::optional<ChatEvent> event =
            ChatEvent::decode(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        QVERIFY(event);
        QVERIFY(says(QStringLiteral("Mila · Support: Found the cause."), [screen, &event] {
            screen->chat()->onChatEvent(*event);
            return true;
        }));
        QVERIFY(_orca.settle(_app.get()));
        qInfo().noquote() << "Orca said:" << _orca.said().join(QStringLiteral(" | "));
        QVERIFY(kept && kept->hasFocus());
    }

    // The display currency switched while a position's control has the keyboard: its P&L follows, the
    // keyboard stays.
    void pnlCardCurrencySwitch()
    {
        signIn();
        showFuturesDesk(true);
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QWidget *pill = nullptr;
        QTRY_VERIFY((pill = findShown<QWidget>(QStringLiteral("tpSlPill"))) && pill->isVisible());
        QWidget *row = pill->parentWidget();
        auto *pnl = row->findChild<QLabel *>(QStringLiteral("positionPnl"));
        QVERIFY(says(pill->accessibleName(), [pill] {
            pill->setFocus(Qt::TabFocusReason);
            return true;
        }));
        const QString usd = pnl->text();
        const QPointer<QWidget> kept = pill;
        heardAfter([] {
            await(Currency::refreshRate());
            await(Currency::set(DisplayCurrency::toman));
            return true;
        });
        QVERIFY(pnl->text() != usd && pnl->text().contains(QLatin1String("TMN")));
        QVERIFY(kept && kept->hasFocus());
    }

    // Locked while a field of a dialog or a page is typed into: the lock is read as such with its Unlock
    // button, and once open the dialog or page is named, then the field with what was typed, and the keyboard
    // is back in it.
    void lockAndUnlockKeepTheField_data()
    {
        QTest::addColumn<QString>("name"); // of the field typed into
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("heard"); // said in order as the lock opens
        QTest::addColumn<QString>("fieldRead"); // the phrase read after the field's role
        // The field is read whole after its role: Orca reads it in runs of like text attributes, which Qt's
        // own line edit makes one short ("0.2").
        QTest::newRow("withdrawal dialog")
            << QStringLiteral("amountField") << QStringLiteral("0.25")
            << QStringList{"Withdraw dialog", "Amount text", "0.2"} << QStringLiteral("0.25.");
        QTest::newRow("ticket reply page")
            << QStringLiteral("replyField") << QStringLiteral("Still there?")
            << QStringList{"Kestrel API key refused, Open", "Reply text", "Still there?"}
            << QStringLiteral("Still there?");
    }

    void lockAndUnlockKeepTheField()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QStringList, heard);
        QFETCH(QString, fieldRead);
        signIn();
        QWidget *field = nullptr;
        if (name == QLatin1String("replyField")) {
            field = typedReply(typed);
        } else {
            QVERIFY(openHome({1100, 800}) && activate(_app.get()));
            field = typedAmount(typed);
        }
        QVERIFY(field);

        _platform.authenticator->hold = true;
        _platform.authenticator->confirm = false;
        QVERIFY(says(QStringLiteral("Talvix is locked"), [] {
            BiometricLock::setLocked(true);
            return true;
        }));
        auto *lock = _app->findChild<LockScreen *>();
        QVERIFY(lock);
        QTRY_VERIFY(lock->isBusy());
        QVERIFY(saysInOrder({QStringLiteral("Unlock push button"), QStringLiteral("Authentication failed.")},
                            [this] {
                                _platform.authenticator->release();
                                return true;
                            }));
        QTRY_VERIFY(lock->hasFailed());
        QVERIFY(focusReaches(QStringLiteral("unlockButton")));
        _platform.authenticator->confirm = true;
        QVERIFY(saysInOrder(heard, [this] {
            if (!press(QStringLiteral("space")))
                return false;
            _platform.authenticator->hold = false;
            _platform.authenticator->release();
            return true;
        }));
        const QStringList said = _orca.said();
        const QString all = said.join(QStringLiteral(" | "));
        // Orca counts the items of a layer none of whose children it finds showing.
        QVERIFY2(!all.contains(QRegularExpression(QStringLiteral("\\b\\d+ items?\\b"))), qPrintable(all));
        const qsizetype at = said.lastIndexOf(heard.at(1) + QLatin1Char('.'));
        QVERIFY2(at >= 0 && at + 1 < said.size(), qPrintable(all));
        QCOMPARE(said.at(at + 1), fieldRead);
        QTRY_VERIFY(!BiometricLock::locked());
        QVERIFY(focusReaches(name));
        QCOMPARE(field->property(qobject_cast<QLineEdit *>(field) ? "text" : "plainText").toString(), typed);
    }

    // Space on the source menu's highlighted entry chooses it, as Return does.
    void sourceChosenBySpace()
    {
        signIn();
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QVERIFY(tabTo(QStringLiteral("sourcePill")));
        QVERIFY(says(QStringLiteral("On-chain Wallets"), [] { return press(QStringLiteral("space")); }));
        QVERIFY(says(QStringLiteral("Main spot"), [] { return press(QStringLiteral("Down")); }));
        QVERIFY(says(QStringLiteral("Main spot, Kestrel collapsed push button"),
                     [] { return press(QStringLiteral("space")); }));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sourcePill"));
        QTRY_VERIFY(QApplication::focusWidget()->accessibleName().startsWith(QLatin1String("Main spot")));
    }

    // Space chooses the highlighted entry of the wallet selector and of the trade history's sort menu, and
    // Orca reads the button with what was chosen once the keyboard is back on it.
    void menuEntryChosenBySpace_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("opened"); // said as the menu opens, then on Down
        QTest::addColumn<QStringList>("chosen"); // said once Space chose
        // The selector's entries are the demo's wallets: its first two are read from it below.
        QTest::newRow("wallet selector")
            << QStringLiteral("walletSelector") << QStringList{} << QStringList{" collapsed push button"};
        QTest::newRow("trade history's sort")
            << QStringLiteral("historySort") << QStringList{"Newest first checked", "Oldest first"}
            << QStringList{"Sort collapsed push button", "Oldest first"};
    }

    void menuEntryChosenBySpace()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, chosen);
        signIn();
        if (button == QLatin1String("walletSelector")) {
            QVERIFY(openTab<QWidget>(Tab::wallets, {1400, 900},
                                     [&button](QWidget *screen) {
                                         auto *selector = screen->findChild<DropDownButton *>(button);
                                         return selector && selector->isVisible() &&
                                                selector->choices().size() >= 2;
                                     }) &&
                    activate(_app.get()));
            const QList<Choice> choices = findShown<DropDownButton>(button)->choices();
            opened = QStringList{choices.at(0).title + QStringLiteral(", "), choices.at(1).title};
            chosen.prepend(choices.at(1).title);
        } else {
            QVERIFY(openPanel());
        }
        QVERIFY(tabTo(button));
        QVERIFY(says(opened.at(0), [] { return press(QStringLiteral("space")); }));
        QVERIFY(says(opened.at(1), [] { return press(QStringLiteral("Down")); }));
        QVERIFY(saysInOrder(chosen, [] { return press(QStringLiteral("space")); }));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), button);
    }

    // Tab reaches the P&L calendar on today; the arrows go from day to day, each read with its P&L.
    void pnlCalendarByKeyboard()
    {
        signIn();
        showFuturesDesk(true);
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        PnlCalendar *calendar = nullptr;
        QTRY_VERIFY((calendar = _app->findChild<PnlCalendar *>()) && calendar->days() &&
                    calendar->isVisible());
        auto *grid = calendar->findChild<QWidget *>(QStringLiteral("pnlGrid"));
        const QList<QWidget *> order = tabOrder(navigator()->top()->content());
        const qsizetype at = order.indexOf(grid);
        QVERIFY(at > 0);
        order.at(at - 1)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(order.at(at - 1)->hasFocus());
        const auto dayText = [calendar](const QDate &date) {
            std::optional<PnlDay> found;
            for (const PnlDay &day : *calendar->days()) {
                if (PnlCalendar::key(day.date.date()) == PnlCalendar::key(date))
                    found = day;
            }
            return PnlCalendar::hoverText(PnlCalendar::key(date), found)
                .replace(QLatin1Char('\n'), QStringLiteral(", "));
        };
        const QDate today = PnlCalendar::today(QDateTime::currentDateTimeUtc());
        QVERIFY(says(dayText(today), [] { return press(QStringLiteral("Tab")); }));
        QVERIFY(grid->hasFocus());
        // Then the grid itself, with what it holds in a few words, not day after day.
        QVERIFY(_orca.waitToSay(QStringLiteral(" chart")));
        QVERIFY(_orca.settle(_app.get()));
        const QString onTab = _orca.said().join(QStringLiteral(" | "));
        QVERIFY2(onTab.count(QStringLiteral(" closed")) <= 1, qPrintable(onTab.left(600)));
        qInfo().noquote() << "Orca said:" << onTab;
        QVERIFY(says(dayText(today.addDays(-1)), [] { return press(QStringLiteral("Up")); }));
        QVERIFY(says(dayText(today.addDays(-8)), [] { return press(QStringLiteral("Left")); }));
        QVERIFY(says(dayText(today.addDays(-7)), [] { return press(QStringLiteral("Down")); }));
        QVERIFY(grid->hasFocus());
    }

    // A note on figures left out as they cannot be real (a chart's point, a trade's P&L) is read when Tab
    // comes to it on the way through its card.
    void figuresLeftOutSaid_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("a chart's point") << QStringLiteral("chartLeftOut");
        QTest::newRow("a trade's P&L") << QStringLiteral("statsUncounted");
    }

    void figuresLeftOutSaid()
    {
        QFETCH(QString, note);
        const auto reseed = qScopeGuard([this] {
            _service.data().exchange = standin::ExchangeData();
            _service.data().exchange.seed(_service.data().user);
        });
        if (note == QLatin1String("chartLeftOut")) {
            _service.override(
                "GET", QStringLiteral("/api/3005/web3/wallets/history"),
                standin::Reply{.body = "{\"data\":{\"points\":[{\"t\":1000,\"usd\":100},{\"t\":2000,"
                                       "\"usd\":1e300},{\"t\":3000,\"usd\":110}]}}"});
        } else {
            standin::DemoConnection *futures = _service.data().exchange.connection("u-1001", kFutures);
            QVERIFY(futures && !futures->history.isEmpty());
            const auto newest =
                std::max_element(futures->history.begin(), futures->history.end(),
                                 [](const auto &a, const auto &b) { return a.closedAt < b.closedAt; });
            newest->pnl = 1e300;
            showFuturesDesk(true);
        }
        signIn();
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QLabel *shown = nullptr;
        QTRY_VERIFY((shown = findShown<QLabel>(note)) && shown->isVisible());
        QVERIFY(focusJustBefore(shown));
        QVERIFY(says(shown->text(), [] { return press(QStringLiteral("Tab")); }));
        QVERIFY(shown->hasFocus());
    }

    // A send that moves money whose reply was lost, listed by the exchange net of its fee: Orca says that it
    // is not known whether it went through, and "Check again" reads the question with the amount it would
    // send a second time.
    void lostWithdrawalSaidUnknown()
    {
        _service.data().exchange.withdrawalListing = standin::WithdrawalListing::netOfFee;
        const auto reseed = qScopeGuard([this] {
            Settings::unknownSends.remove();
            _service.data().exchange = standin::ExchangeData();
            _service.data().exchange.seed(_service.data().user);
        });
        signIn();
        ExchangeHolding usdt;
        usdt.asset = "USDT";
        usdt.free = usdt.total = 1234.5;
        auto *card = new WithdrawCard(kSpot, {usdt}, [] {});
        QVERIFY(showPage(card, {1100, 860}, [card] { return card->assets().has_value(); }) &&
                activate(_window.get()));
        await(card->selectAsset({"USDT", "Tether", {}}));
        card->chooseNetwork(0);
        QTRY_VERIFY(findShown<QWidget>(QStringLiteral("withdrawSubmit")));
        findShown<QLineEdit>(QStringLiteral("withdrawAddress"))
            ->setText("TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7");
        findShown<QLineEdit>(QStringLiteral("withdrawAmount"))->setText(QStringLiteral("100"));
        _service.dropReplies("POST", QStringLiteral("/api/3006/exchange/connections/:id/withdraw"));
        QVERIFY(tabTo(QStringLiteral("withdrawSubmit")));
        QVERIFY(press(QStringLiteral("space")));
        QTRY_COMPARE(top()->objectName(), QStringLiteral("confirmWithdrawDialog"));
        QVERIFY(tabTo(QStringLiteral("confirmWithdraw")));
        QVERIFY(says(QStringLiteral("It is not known yet whether your withdrawal went through. Check the "
                                    "account's transfers."),
                     [] { return press(QStringLiteral("space")); }));
        _service.clearOverrides();
        // However soon after the send: a press within a double-click's time of it would only repeat it.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const auto restore =
            qScopeGuard([interval] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval); });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        QVERIFY(focusReaches(QStringLiteral("withdrawSubmit")));
        QVERIFY(saysInOrder(
            {QStringLiteral("Send again? dialog"), QStringLiteral("this sends 100 USDT a second time")},
            [] { return press(QStringLiteral("space")); }));
        QVERIFY(focusReaches(QStringLiteral("confirmCancelButton")));
    }

    // A total balance that cannot be real reads "—", says why, and Tab to its Retry says what it retries.
    void unknownTotalBalanceRetry()
    {
        const QJsonObject data{{"totalUsd", 1e300}, {"wallets", QJsonArray()}};
        _service.override("GET", QStringLiteral("/api/3005/web3/wallets/balances"),
                          standin::Reply::json(data));
        signIn();
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QWidget *retry = nullptr;
        QTRY_VERIFY((retry = findShown<QWidget>(QStringLiteral("retryNoteButton"))) && retry->isVisible());
        const QList<QWidget *> order = tabOrder(navigator()->top()->content());
        const qsizetype at = order.indexOf(retry);
        QVERIFY(at > 0);
        order.at(at - 1)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(order.at(at - 1)->hasFocus());
        const QString why = findShown<QLabel>(QStringLiteral("retryNoteText"))->text();
        QVERIFY(!why.isEmpty());
        QVERIFY(saysInOrder({QStringLiteral("Retry push button"), why},
                            [] { return press(QStringLiteral("Tab")); }));
        QVERIFY(retry->hasFocus());
    }
};

TALVIX_TEST(SpokenTest);
#include "spoken-test.moc"
