/*
 * Drives the app with key presses and clicks and checks which widget has the keyboard afterwards.
 * Most tests are table rows holding a Scene, which builds a screen, acts as a user would and
 * returns the widget the focus should reach; the test function then runs it and waits for that.
 * init() puts the demo data back, signs in and records each focus change in _path, which scenes
 * clear when just the way back matters. An application-wide event filter gathers unexpected
 * windows, which cleanup() turns into a failure. The Tab walk and the dialog test use the same
 * helpers without a Scene.
 */
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>

#include "core/detach.h"
#include "exchange/exchange-replies.h"
#include "fixtures/await.h"
#include "fixtures/pixels.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "owner-password-authenticator.h"
#include "platform/platform.h"
#include "screens/markets/markets-screen.h"
#include "screens/notifications/notifications-screen.h"
#include "screens/settings/setting-row.h"
#include "screens/settings/settings-screen.h"
#include "screens/shell/app-dock.h"
#include "screens/shell/home-shell.h"
#include "screens/shell/owner-password-prompt.h"
#include "screens/support/support-screen.h"
#include "screens/support/ticket-detail-screen.h"
#include "screens/trading/order-book-card.h"
#include "screens/trading/trade-orders.h"
#include "screens/trading/trade-panel.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "services/support/ticket-chat.h"
#include "services/trading/trade-desk.h"
#include "stand-in.h"
#include "trading/spot-panel.h"
#include "widgets/app-colors.h"
#include "widgets/form-focus.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/record-table.h"
#include "widgets/switch-button.h"
#include "widgets/table-view.h"

#include <functional>
#include <optional>

using namespace talvix;

// Declared early because Scene names the class in its signature before the class is defined.
class FocusTest;

namespace {
// One row of the table: makes the screen, moves the keyboard where the user starts and acts; gives the
// control the focus must end on, or its container when any control of that will do.
using Scene = std::function<QWidget *(FocusTest &)>;
} // namespace

// Lets a Scene travel through a test table column and QFETCH. The macro specializes a Qt template,
// so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Scene)

// Where the keyboard goes after a reload, a removal or a dialog closing: where the user was, or the nearest
// control when that is gone; never the dock, and on screen, clear of the dock. Every stop of a Tab walk is
// clear of the dock as well.
class FocusTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

public:
    template <typename T = QWidget> T *shown(const QString &name) const { return findShown<T>(name); }

    // Presses `key` on what has the keyboard, as the user would.
    static void press(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }

    // The keyboard on `widget`, as after Tab.
    static bool focus(QWidget *widget)
    {
        // A null widget gives false, so a scene can pass the result of a lookup straight in and
        // give up with a single check.
        if (!widget)
            return false;
        widget->setFocus(Qt::TabFocusReason);
        // A widget in a window that is not active yet reports no focus, so the answer is waited
        // for instead of read at once.
        return testing::waitFor([widget] { return widget->hasFocus(); });
    }

    // Opens a tab and returns its screen once `ready` holds, the window is active and the screen
    // has settled. A step that fails gives null, which the scenes take as "did not come about".
    template <typename Screen>
    Screen *tab(
        Tab which, const std::function<bool(Screen *)> &ready = [](Screen *) { return true; })
    {
        Screen *screen = openTab<Screen>(which, {1200, 800}, ready);
        if (!screen)
            return nullptr;
        // Activation comes before settling: keyboard focus works only in the active window, and
        // the scenes send keys as soon as this returns.
        return activate(_app.get()) && testing::waitFor([this, screen] { return isSettled(screen); })
                   ? screen
                   : nullptr;
    }

    // The spot connection's trade panel on a page of its own, its market, book and orders in; with
    // `restingOrders`, only that many orders rest, on the market the desk opens on.
    TradePanel *panel(std::optional<qsizetype> restingOrders = {})
    {
        // The demo orders are cut down before the page is made, so the page's first load already
        // sees the short list. init() seeds the orders again for the next row.
        for (standin::DemoConnection &connection : _service.data().exchange.connections) {
            if (connection.id != kSpot || !restingOrders)
                continue;
            // Other markets' orders go first. Cutting by count alone could leave an order of
            // another market as the one that rests.
            connection.orders.removeIf(
                [](const standin::DemoOrder &order) { return order.symbol != QLatin1String("BTCUSDT"); });
            // The qMin makes this shrink only. With three orders and a limit of 1, one stays; with
            // none, the list stays empty instead of gaining a blank order.
            connection.orders.resize(qMin(connection.orders.size(), *restingOrders));
        }
        const SpotPanelPage made = spotPanelPage(_service);
        if (!made.page || !showPage(made.page, {1240, 900}, made.loaded) || !activate(_window.get()))
            return nullptr;
        const auto *card =
            restingOrders ? findShown<OpenOrdersCard>(QStringLiteral("openOrdersCard")) : nullptr;
        // With a limit, the table has to show exactly that many rows before a scene may pick one:
        // panel({1}) waits for a row count of 1. Without a limit there is no card to look up and
        // nothing to wait for.
        const bool rest =
            !card || testing::waitFor([&] { return card->table()->model()->rowCount() == *restingOrders; });
        return rest ? made.panel : nullptr;
    }

    // False both when the view named `body` does not exist yet and when it is in another state
    // than content, so it can be polled from the moment a screen opens.
    static bool loaded(QWidget *screen, const QString &body)
    {
        auto *view = screen->findChild<LoadStateView *>(body);
        return view && view->state() == LoadStateView::State::content;
    }

    // Where the keyboard went while a row acted, in order.
    QList<QPointer<QWidget>> _path;
    // Filled by eventFilter(), emptied in init() and judged in cleanup().
    QStringList _strayWindows;

private:
    // Null when no home shell is open, as when a scene shows just the trade panel's page, so
    // callers check it before use.
    QWidget *dockBar() const
    {
        AppDock *dock = _shell ? _shell->dock() : nullptr;
        return dock;
    }

    // The dock's bar in window coordinates; empty without a home shell.
    QRect dockArea() const
    {
        QWidget *dock = dockBar();
        if (!dock || !dock->isVisible())
            return {};
        // Mapped to the window so it can be compared with a control's place there. Taking off the
        // shadow room leaves the bar itself: a control that reaches only into the shadow does not
        // count as covered.
        return QRect(dock->mapTo(dock->window(), QPoint(0, 0)), dock->size()) - AppDock::shadowRoom();
    }

    // What is wrong with where `widget` is on screen; empty when it is in the window and clear of the dock.
    QString placeProblem(QWidget *widget) const
    {
        // A list shows its current row.
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        // Without a current row the whole view is judged instead.
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        // visualRect() counts from the viewport, which may sit below a header or inside a frame.
        // Adding the viewport's position gives coordinates of the view itself, which mapTo() below
        // expects.
        const QRect part = current.isValid() ? view->visualRect(current).translated(view->viewport()->pos())
                                             : widget->rect();
        const QRect place(widget->mapTo(widget->window(), part.topLeft()), part.size());
        QRect visible = place;
        // Each scroll area around the widget clips it in turn, so nested areas are all taken into
        // account. The walk starts at the parent, so a widget that is a scroll area is not clipped
        // by its own viewport.
        for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                const QRect viewport(area->viewport()->mapTo(w->window(), QPoint(0, 0)),
                                     area->viewport()->size());
                visible &= viewport;
            }
        }
        // Any cut counts, even a single pixel. The share in the message goes by height: 30 of 40
        // pixels showing gives 75, and a control scrolled away entirely gives 0. The check on the
        // height avoids a division by zero.
        if (visible != place)
            return QStringLiteral("%1 \"%2\" is out of sight (%3 % of it shows)")
                .arg(widget->metaObject()->className(), widget->accessibleName())
                .arg(place.height() ? visible.height() * 100 / place.height() : 0);
        if (!widget->window()->rect().contains(place))
            return widget->objectName() + QStringLiteral(" is outside the window");
        // An empty dock area intersects nothing, so pages without a home shell pass here.
        if (place.intersects(dockArea()))
            return QStringLiteral("%1 \"%2\" is under the dock")
                .arg(widget->metaObject()->className(), widget->accessibleName());
        return {};
    }

protected:
    // A widget shown before its screen holds it opens a window of its own, which takes the keyboard away.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The fixture's own two windows are expected, and menus and dialogs are windows by nature.
        // What remains is a widget that became a window because it was shown without a parent.
        if (event->type() == QEvent::Show && widget && widget->isWindow() && widget != _app.get() &&
            widget != _window.get() && !qobject_cast<QMenu *>(widget) && !qobject_cast<QDialog *>(widget) &&
            widget->windowType() != Qt::ToolTip) // a hover text shown by the keyboard takes no keys
            _strayWindows << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                                 widget->objectName();
        // The filter just watches; returning true would swallow the event for the whole
        // application.
        return false;
    }

private slots:
    // Runs before each table row, so rows do not depend on one another's order.
    void init()
    {
        // Installed before signing in, so that a stray window opened on the way in is noticed too.
        qApp->installEventFilter(this);
        _strayWindows.clear();
        SourceMode::set(false);
        // The Tab walk can leave the futures desk switched on; rows here start with it off.
        showFuturesDesk(false);
        // Each row starts from the demo's orders and tickets, whatever a row before canceled or read.
        _service.data().exchange = standin::ExchangeData();
        _service.data().exchange.seed(_service.data().user);
        _service.data().support = standin::SupportData();
        // Signs in after the demo data is replaced, so screens opened from here on load the fresh
        // data.
        signInAfresh();
        _path.clear();
        // Connected last, so focus changes from signing in are not recorded. The entries are
        // QPointers: one for a widget destroyed since, or for a moment when nothing had the
        // keyboard, reads as null.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _path << now; });
    }

    void cleanup()
    {
        // The password prompt row registers another authenticator. Putting this one back comes
        // before the checks, because a failed QVERIFY2 leaves the function at once.
        Platform::registerLocalAuthenticator(_platform.authenticator);
        qApp->removeEventFilter(this);
        QVERIFY2(_strayWindows.isEmpty(), qPrintable(QStringLiteral("windows of their own: ") +
                                                     _strayWindows.join(QStringLiteral(", "))));
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
        QVERIFY(tearDown());
    }

    // The scenes are only stored here; keepsTheKeyboard() runs each one after init() has prepared
    // its row.
    void keepsTheKeyboard_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<bool>("exactly"); // else any control in what the scene gives

        QTest::newRow("markets next page") << Scene([](FocusTest &t) -> QWidget * {
            auto *markets = t.tab<MarketsScreen>(Tab::markets, [](MarketsScreen *screen) {
                return loaded(screen, QStringLiteral("marketsBody"));
            });
            QWidget *next = markets ? t.shown(QStringLiteral("nextPage")) : nullptr;
            if (!t.focus(next))
                return nullptr;
            press(Qt::Key_Space);
            // Waits for both the page number and the content, so the focus is judged against the
            // reloaded list and not in the middle of loading.
            testing::waitFor(
                [markets] { return markets->page() == 2 && loaded(markets, QStringLiteral("marketsBody")); });
            // The same button is expected, so it has to live through the reload and still have the
            // keyboard.
            return next;
        }) << true;
        QTest::newRow("markets back to the first page") << Scene([](FocusTest &t) -> QWidget * {
            auto *markets = t.tab<MarketsScreen>(Tab::markets, [](MarketsScreen *screen) {
                return loaded(screen, QStringLiteral("marketsBody"));
            });
            if (!markets)
                return nullptr;
            // Goes to the second page directly: the step under test is the way back, and "previous
            // page" needs a page to go back to.
            markets->goToPage(2);
            testing::waitFor(
                [markets] { return markets->page() == 2 && loaded(markets, QStringLiteral("marketsBody")); });
            if (!t.focus(t.shown(QStringLiteral("previousPage"))))
                return nullptr;
            press(Qt::Key_Space);
            testing::waitFor(
                [markets] { return markets->page() == 1 && loaded(markets, QStringLiteral("marketsBody")); });
            // "Previous page" is off on the first page: the list has the keyboard.
            return t.shown(QStringLiteral("marketsTable"));
        }) << true;
        QTest::newRow("notifications, load more") << Scene([](FocusTest &t) -> QWidget * {
            auto *screen = t.tab<NotificationsScreen>(Tab::notifications, [](NotificationsScreen *s) {
                return loaded(s, QStringLiteral("notificationsBody"));
            });
            QWidget *more = screen ? t.shown(QStringLiteral("loadMoreButton")) : nullptr;
            if (!t.focus(more))
                return nullptr;
            press(Qt::Key_Space);
            // The button that had the keyboard hides itself, so the focus has to move. Any control
            // in the list will do, hence `false` for this row.
            testing::waitFor([more] { return !more->isVisible(); }); // the last page is in
            return t.shown(QStringLiteral("notificationsBody"));
        }) << false;
        QTest::newRow("login activity load more") << Scene([](FocusTest &t) -> QWidget * {
            if (!t.tab<SettingsScreen>(Tab::settings))
                return nullptr;
            // Counts the cards afresh on each call. The list grows by 20 with each load, so 20
            // means the first page is in and 40 the second.
            const auto cards = [&t] {
                return t._app->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size();
            };
            QTest::mouseClick(t.shown<QAbstractButton>(QStringLiteral("activityTab")), Qt::LeftButton);
            testing::waitFor([&cards] { return cards() == 20; });
            QWidget *more = t.shown(QStringLiteral("loadMoreButton"));
            if (!t.focus(more))
                return nullptr;
            press(Qt::Key_Space);
            testing::waitFor([&cards] { return cards() == 40; });
            return more; // a third page is left
        }) << true;
        QTest::newRow("notification marked read") << Scene([](FocusTest &t) -> QWidget * {
            if (!t.tab<NotificationsScreen>(Tab::notifications, [](NotificationsScreen *s) {
                    return loaded(s, QStringLiteral("notificationsBody"));
                }))
                return nullptr;
            QWidget *mark = t.shown(QStringLiteral("markReadButton"));
            // The button's direct parent is the card, which is what should take the keyboard when
            // the button goes.
            QWidget *card = mark ? mark->parentWidget() : nullptr;
            if (!t.focus(mark))
                return nullptr;
            press(Qt::Key_Space);
            // The raw `card` pointer is enough here, as marking as read keeps the card and removes
            // only its button.
            testing::waitFor(
                [card] { return !card->findChild<QWidget *>(QStringLiteral("markReadButton")); });
            return card;
        }) << true;
        QTest::newRow("notification deleted") << Scene([](FocusTest &t) -> QWidget * {
            if (!t.tab<NotificationsScreen>(Tab::notifications, [](NotificationsScreen *s) {
                    return loaded(s, QStringLiteral("notificationsBody"));
                }))
                return nullptr;
            QWidget *remove = t.shown(QStringLiteral("deleteButton"));
            // A QPointer, unlike in the row before: deleting destroys the card, and the pointer
            // turning null is how the scene learns of it.
            QPointer<QWidget> card = remove ? remove->parentWidget() : nullptr;
            if (!t.focus(remove))
                return nullptr;
            press(Qt::Key_Space);
            testing::waitFor([card] { return !card; });
            return t.shown(QStringLiteral("notificationsBody"));
        }) << false;
        QTest::newRow("dialog closed with Escape") << Scene([](FocusTest &t) -> QWidget * {
            if (!t.tab<SettingsScreen>(Tab::settings))
                return nullptr;
            QWidget *opener = nullptr;
            for (auto *row : t._app->findChildren<SettingRow *>()) {
                if (row->accessibleName() == QLatin1String("Change password"))
                    opener = row;
            }
            if (!t.focus(opener))
                return nullptr;
            press(Qt::Key_Space);
            // Waits until the keyboard is inside the dialog. press() sends to the focused widget,
            // so an earlier Escape would go to the row behind it.
            testing::waitFor([] {
                return navigator()->top()->isDialog() && QApplication::focusWidget() &&
                       navigator()->top()->isAncestorOf(QApplication::focusWidget());
            });
            // Forgets the way into the dialog, so that _path holds just what happens while it
            // closes.
            t._path.clear();
            press(Qt::Key_Escape);
            testing::waitFor([opener] { return opener->hasFocus(); });
            // Straight back: nothing else has the keyboard on the way.
            for (const QPointer<QWidget> &stop : std::as_const(t._path)) {
                // A null entry fails as well, so even a short moment with the keyboard on nothing
                // is caught.
                if (stop != opener) {
                    qWarning() << "on the way:" << stop;
                    return nullptr;
                }
            }
            return opener;
        }) << true;
        QTest::newRow("desktop password prompt cancelled") << Scene([](FocusTest &t) -> QWidget * {
            // Brings up the app's own password prompt for this row; cleanup() registers the
            // fixture's authenticator again.
            Platform::registerLocalAuthenticator(std::make_shared<OwnerPasswordAuthenticator>());
            if (!t.tab<SettingsScreen>(Tab::settings))
                return nullptr;
            SwitchButton *touchId = nullptr;
            for (auto *each : t._app->findChildren<SwitchButton *>()) {
                if (each->accessibleName() == QLatin1String("Touch ID unlock"))
                    touchId = each;
            }
            // A disabled widget cannot take the focus, so the switch has to be enabled first. The
            // lambda also copes with a switch that was not found: the wait runs out and the scene
            // gives up.
            if (!testing::waitFor([touchId] { return touchId && touchId->isEnabled(); }) || !t.focus(touchId))
                return nullptr;
            press(Qt::Key_Space);
            testing::waitFor([&t] { return t.find(QStringLiteral("confirmPasswordField")) != nullptr; });
            auto *field = t.find<QLineEdit>(QStringLiteral("confirmPasswordField"));
            field->setText(QStringLiteral("demo1234"));
            // Looks the prompt up on each call instead of keeping a pointer, so it turns null by
            // itself once the prompt has closed.
            const auto prompt = [] {
                return qobject_cast<OwnerPasswordPrompt *>(QApplication::activeModalWidget());
            };
            // Called again and again by waitFor() below, it clicks "Confirm" until the prompt is
            // up. The check on prompt() stops further clicks from then on.
            const auto confirm = [&t, &prompt] {
                // "Confirm" before the dialog has read the account asks to try again.
                if (auto *button = t.find<QAbstractButton>(QStringLiteral("confirmButton"));
                    !prompt() && button && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
                return prompt() != nullptr;
            };
            if (!testing::waitFor(confirm))
                return nullptr;
            // From here on just the way back from the prompt is recorded.
            t._path.clear();
            QTest::mouseClick(prompt()->findChild<QAbstractButton *>(QStringLiteral("ownerPromptCancel")),
                              Qt::LeftButton);
            // The desktop hands the main window the keyboard back, as a window manager does.
            testing::waitFor([&prompt] { return !prompt(); });
            t._app->activateWindow();
            testing::waitFor([touchId] { return touchId->isEnabled() && touchId->hasFocus(); });
            for (const QPointer<QWidget> &stop : std::as_const(t._path)) {
                // Looser than the dialog row: null entries and stops in other windows, such as the
                // prompt itself, are passed over. Another control of the main window on the way is
                // a failure.
                if (stop && stop->window() == t._app.get() && stop != touchId) {
                    qWarning() << "on the way:" << stop;
                    return nullptr;
                }
            }
            return touchId;
        }) << true;
        QTest::newRow("order book's last level, away and back, then a book poll")
            << Scene([](FocusTest &t) -> QWidget * {
                   TradePanel *panel = t.panel();
                   QWidget *first = panel ? t.shown(QStringLiteral("bidLevel0")) : nullptr;
                   if (!t.focus(first))
                       return nullptr;
                   // End moves to the last level, Tab leaves the book and Shift+Tab comes back.
                   // The keyboard has to return to the level it left, not to the first one, and
                   // stay there when the book is loaded again.
                   press(Qt::Key_End);
                   press(Qt::Key_Tab);
                   // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier. press() sends
                   // no modifiers, so the key is sent directly.
                   QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                   // Loads the book at a known moment and waits for it to finish, instead of
                   // leaving it to a timer.
                   await(panel->desk().loadBook());
                   // The book may hold more asks than the card has levels, so the count is capped.
                   // With 3 asks and room for more, the last level is "askLevel2".
                   const qsizetype asks =
                       qMin(panel->desk().book()->asks.size(), qsizetype(OrderBookCard::kLevels));
                   return t.shown(QStringLiteral("askLevel") + QString::number(asks - 1));
               })
            << true;
        QTest::newRow("last open order canceled") << Scene([](FocusTest &t) -> QWidget * {
            TradePanel *panel = t.panel({1});
            auto *card = panel ? t.shown<OpenOrdersCard>(QStringLiteral("openOrdersCard")) : nullptr;
            RecordTable<ExchangeOrder> *table = card ? card->table() : nullptr;
            if (!table || !t.focus(table))
                return nullptr;
            // The cancel column is found by its key, so the scene holds when columns are added or
            // moved. Row 0 is the one order that panel({1}) left.
            table->setCurrentIndex(
                table->model()->index(0, table->tableModel()->columnOf(QStringLiteral("cancel"))));
            press(Qt::Key_Return);
            // Checks that orders are there before looking inside, then waits for the list to be
            // empty.
            testing::waitFor(
                [panel] { return panel->desk().orders() && panel->desk().orders()->orders.isEmpty(); });
            // The row that had the keyboard is gone, so any control within the card is accepted.
            return card;
        }) << false;
    }

    // Removals and returns: the keyboard lands on a control Tab stops at, which shows its ring.
    void landsOnARingedControl_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::newRow("last open order canceled by its press action") << Scene([](FocusTest &t) -> QWidget * {
            // Starts like the canceled order above, but the cell is pressed through the
            // accessibility interface, so no key event takes part.
            TradePanel *panel = t.panel({1});
            auto *card = panel ? t.shown<OpenOrdersCard>(QStringLiteral("openOrdersCard")) : nullptr;
            RecordTable<ExchangeOrder> *table = card ? card->table() : nullptr;
            if (!table || !t.focus(table))
                return nullptr;
            const int cancel = table->tableModel()->columnOf(QStringLiteral("cancel"));
            table->setCurrentIndex(table->model()->index(0, cancel));
            // What a tool that presses a control's first action does.
            QAccessibleInterface *cell =
                QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(0, cancel);
            // A cell without an action cannot be pressed this way; the scene then counts as failed
            // instead of crashing on a null interface.
            if (!cell || !cell->actionInterface() || cell->actionInterface()->actionNames().isEmpty())
                return nullptr;
            cell->actionInterface()->doAction(cell->actionInterface()->actionNames().constFirst());
            testing::waitFor(
                [panel] { return panel->desk().orders() && panel->desk().orders()->orders.isEmpty(); });
            return card;
        });
        QTest::newRow("ticket closed with Escape, back on its card") << Scene([](FocusTest &t) -> QWidget * {
            if (!t.tab<SettingsScreen>(Tab::settings))
                return nullptr;
            // Not waited for here; the wait for the card below tells when the list is in.
            detach(showSupportScreen(t._shell));
            const QString subject = QStringLiteral("Chart page does not load");
            // Finds the card by its subject on each call, since closing the ticket builds the
            // cards anew and a kept pointer would refer to a card that is gone.
            const auto cardOf = [&t, &subject]() -> QWidget * {
                for (auto *card : t._app->findChildren<QAbstractButton *>(QStringLiteral("ticketCard"))) {
                    if (card->accessibleName() == subject && card->isVisible())
                        return card;
                }
                return nullptr;
            };
            testing::waitFor([&cardOf] { return cardOf() != nullptr; });
            // Turns null when the list is rebuilt, which is how the wait after Escape tells the
            // new card from the old one.
            QPointer<QWidget> opener = cardOf();
            if (!t.focus(opener))
                return nullptr;
            press(Qt::Key_Return);
            // Waits until the ticket itself is in, not just its screen, so that Escape closes a
            // fully opened ticket.
            testing::waitFor([&t] {
                auto *screen = t._app->findChild<TicketDetailScreen *>();
                return screen && screen->chat()->ticket() && screen->isVisible();
            });
            press(Qt::Key_Escape);
            // The list loads again: the card of the same ticket, made anew.
            testing::waitFor([&opener, &cardOf] { return !opener && cardOf() != nullptr; });
            // Looked up once more, so the expected widget is the new card and not the one pressed
            // at the start.
            return cardOf();
        });
    }

    void landsOnARingedControl()
    {
        QFETCH(Scene, scene);
        QWidget *expected = scene(*this);
        QVERIFY2(expected, "the scene did not come about");
        // Stricter than keepsTheKeyboard() in one way: the control also has to be one that Tab
        // stops at. It may be the expected widget or anything inside it.
        const auto ringed = [expected] {
            QWidget *focused = QApplication::focusWidget();
            return focused && (focused == expected || expected->isAncestorOf(focused)) &&
                   takesTabFocus(focused);
        };
        if (!testing::waitFor(ringed)) {
            const QWidget *focused = QApplication::focusWidget();
            QFAIL(qPrintable(QStringLiteral("the keyboard is on %1 %2 \"%3\"")
                                 .arg(focused ? focused->metaObject()->className() : "nothing",
                                      focused ? focused->objectName() : QString(),
                                      focused ? focused->accessibleName() : QString())));
        }
        auto *button = qobject_cast<PaintedButton *>(QApplication::focusWidget());
        if (button) { // its ring, in the text colour, along its edge
            const QImage shown = button->grab().toImage();
            // Looks at a strip 3 pixels wide and 4 high at the middle of the left edge: for a
            // button 40 high, rows 18 to 21. Half-way up, the ring runs straight, away from the
            // corners, and one pixel in the text colour is enough.
            QVERIFY(testing::anyPixel(shown, QRect(0, shown.height() / 2 - 2, 3, 4),
                                      AppColors::of(button).text()));
        }
    }

    // Tab through every tab: each stop shows whole, in the window, clear of the dock.
    void everyStopInView_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("on-chain") << false;
        QTest::newRow("exchange") << true;
    }

    void everyStopInView()
    {
        QFETCH(bool, exchange);
        // Set before the home shell opens, so the screens are built for this kind of desk from the
        // start.
        showFuturesDesk(exchange);
        QVERIFY(openHome({1200, 700}) && activate(_app.get()));
        // Problems are gathered rather than failing at the first, so one run lists them for all
        // tabs.
        QStringList problems;
        for (const TabInfo &info : kTabs) {
            _shell->select(info.tab);
            QWidget *screen = _shell->tabScreen(info.tab);
            QVERIFY(testing::waitFor([this, screen] { return isSettled(screen); }));
            QVERIFY(focusPageStart(screen));
            QWidget *first = QApplication::focusWidget();
            QString before;
            // The walk normally ends when it is back at its first stop. The limit of 400 ends it
            // when the order never comes round to that stop.
            for (int stops = 0; stops < 400; ++stops) {
                QWidget *focused = QApplication::focusWidget();
                QVERIFY2(focused, qPrintable(QStringLiteral("%1: the keyboard is lost after %2")
                                                 .arg(QString::fromLatin1(info.label), before)));
                // Noted before Tab is pressed, so that if the keyboard is lost the message names
                // the last control that had it.
                before = QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(' ') +
                         focused->accessibleName();
                // The dock's own buttons are part of the walk but are not measured: they lie in
                // the dock's area and would each be reported as being under it.
                if (!dockBar()->isAncestorOf(focused)) {
                    const QString problem = placeProblem(focused);
                    if (!problem.isEmpty())
                        problems << QString::fromLatin1(info.label) + QStringLiteral(": ") + problem;
                }
                press(Qt::Key_Tab);
                if (QApplication::focusWidget() == first)
                    break;
            }
        }
        for (const QString &problem : std::as_const(problems))
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 stops out of view").arg(problems.size())));
    }

    // A dialog that loads before it shows its controls still starts the keyboard on its first control.
    void dialogOpensOnItsFirstControl()
    {
        QVERIFY(openHome({1200, 800}) && activate(_app.get()));
        QAbstractButton *profile = nullptr;
        for (auto *button : dockBar()->findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == QLatin1String("Profile"))
                profile = button;
        }
        QVERIFY(focus(profile));
        press(Qt::Key_Space);
        QTRY_VERIFY(navigator()->top()->isDialog());
        Route *dialog = navigator()->top();
        // The tab order is empty while the dialog is still loading, so first() may be called only
        // after this has passed.
        QTRY_VERIFY(!tabOrder(dialog).isEmpty());
        // Retried, because the focus may move some time after the controls appear. The order is
        // worked out again on each try, so a control added in front meanwhile is the one compared.
        QTRY_COMPARE(QApplication::focusWidget(), tabOrder(dialog).first());
    }

    void keepsTheKeyboard()
    {
        QFETCH(Scene, scene);
        QFETCH(bool, exactly);
        QWidget *expected = scene(*this);
        QVERIFY2(expected, "the scene did not come about");
        // With `exactly` just the widget itself counts; otherwise a control inside it does too.
        const auto there = [expected, exactly] {
            const QWidget *focused = QApplication::focusWidget();
            return focused && (focused == expected || (!exactly && expected->isAncestorOf(focused)));
        };
        if (!testing::waitFor(there)) {
            const QWidget *focused = QApplication::focusWidget();
            QFAIL(qPrintable(QStringLiteral("the keyboard is on %1 %2")
                                 .arg(focused ? focused->metaObject()->className() : "nothing",
                                      focused ? focused->objectName() : QString())));
        }
        QWidget *focused = QApplication::focusWidget();
        QStringList passed;
        // Reaching the right control is not enough: a stop in the dock on the way would be read
        // out or flash by. Entries that are null by now, and pages without a dock, are skipped.
        for (const QPointer<QWidget> &stop : std::as_const(_path)) {
            if (stop && dockBar() && dockBar()->isAncestorOf(stop))
                passed << stop->accessibleName();
        }
        QVERIFY2(passed.isEmpty(), qPrintable(QStringLiteral("the keyboard went through the dock: ") +
                                              passed.join(QStringLiteral(", "))));
        // Keeping the keyboard is of little use out of sight, so the final control also has to be
        // whole, in the window and clear of the dock.
        const QString problem = placeProblem(focused);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included below, after the class
// definition it needs.
TALVIX_TEST(FocusTest);
#include "focus-test.moc"
