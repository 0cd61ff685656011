#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

#include "core/detach.h"
#include "core/number-text.h"
#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "orca.h"
#include "screens/account/login-screen.h"
#include "screens/community/trader-profile-link.h"
#include "screens/dashboard/price-alerts-card.h"
#include "screens/markets/markets-screen.h"
#include "screens/support/support-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "screens/trading/trade-orders.h"
#include "screens/trading/trade-panel.h"
#include "services/shell/theme-controller.h"
#include "services/support/ticket-chat.h"
#include "services/trading/trade-desk.h"
#include "trading/spot-panel.h"
#include "widgets/load-state-view.h"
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

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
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

    void cleanup() { QVERIFY(tearDown()); }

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
        auto *screen = openTab<MarketsScreen>(Tab::markets, {1400, 900}, [](MarketsScreen *markets) {
            auto *body = markets->findChild<LoadStateView *>();
            return body && body->state() == LoadStateView::State::content;
        });
        QVERIFY(screen && activate(_app.get()));
        auto *table = screen->findChild<TableView *>(QStringLiteral("marketsTable"));
        table->setFocus(Qt::TabFocusReason);
        QVERIFY(press(QStringLiteral("Up")));
        QTRY_VERIFY(table->headerFocus() >= 0);
        QVERIFY(says(QStringLiteral("orted "), [] { return press(QStringLiteral("Return")); }));

        screen->findChild<QWidget *>(QStringLiteral("nextPage"))->setFocus(Qt::TabFocusReason);
        QVERIFY(says(QStringLiteral("Page 2 of "), [] { return press(QStringLiteral("space")); }));
    }
};

TALVIX_TEST(SpokenTest);
#include "spoken-test.moc"
