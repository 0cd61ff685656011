#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "notifications-tests.h"
#include "screens/notifications/notifications-screen.h"
#include "screens/shell/home-shell.h"
#include "services/notifications/desktop-notifier.h"
#include "services/notifications/notification.service.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "trading-app.h"
#include "widgets/accessible-alerts.h"
#include "widgets/load-state-view.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {

// The id ends up in the title, so a test can find a card by its accessible name, "Title a" for the
// id "a", and the same entry by its id in a request path.
QJsonObject entry(const QString &id, bool isRead = false)
{
    return {{"_id", id}, {"title", "Title " + id}, {"body", "Body"}, {"isRead", isRead}};
}

// The total and the number of pages are given apart from the entries, so a test can make them
// disagree with the cards. With the default of one page there is nothing more to load, whatever
// the total says.
Reply feedReply(const QJsonArray &entries, int total, int pages = 1)
{
    return Reply::json(QJsonObject{{"data", entries}, {"total", total}, {"page", 1}, {"pages", pages}});
}
} // namespace

class NotificationsScreenTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Set by openTab and not owned here. It is null until then, and the helpers below use it
    // unchecked.
    NotificationsScreen *_screen = nullptr;
    // Announced texts since the test began, oldest first; a text announced twice is in here twice.
    QStringList _alerts;

    // The app on its Notifications tab, the first page loaded.
    bool openTab(int width = 1200)
    {
        _screen = ScreenFixture::openTab<NotificationsScreen>(
            Tab::notifications, {width, 900}, [](NotificationsScreen *screen) {
                // The wait ends at any state but loading, so a failed or an empty feed counts as
                // opened too. Tests that care which it was check the state themselves.
                return screen->findChild<LoadStateView *>(QStringLiteral("notificationsBody"))->state() !=
                       LoadStateView::State::loading;
            });
        return _screen;
    }

    // Finds hidden widgets as well and gives null when there is none, so tests check visibility
    // separately.
    template <typename T = QWidget> T *find(const QString &name) const
    {
        return _screen->findChild<T *>(name);
    }
    QString textOf(const QString &name) const { return find<TextView>(name)->text(); }
    LoadStateView *body() const { return find<LoadStateView>(QStringLiteral("notificationsBody")); }
    // In the order of the child objects, hidden cards included. That need not be the order on
    // screen, which matters where a test looks for the lowest card.
    QList<QAbstractButton *> cards() const
    {
        return _screen->findChildren<QAbstractButton *>(QStringLiteral("notificationCard"));
    }
    TextButton *loadMore() const { return find<TextButton>(QStringLiteral("loadMoreButton")); }
    TextButton *markAll() const { return find<TextButton>(QStringLiteral("markAllButton")); }
    QList<standin::RecordedRequest> feedRequests() const { return _service.requestsTo(kFeed); }
    void clickFilter(const char *name) { QTest::mouseClick(find(QString::fromLatin1(name)), Qt::LeftButton); }
    // A click on the card's text, away from its buttons.
    void clickCard(QAbstractButton *card)
    {
        QVERIFY(testing::waitFor([card] { return card->height() > 60; })); // laid out
        // The point is relative to the card: 90 to the right and 20 down, which is on the text
        // only once the card has its full height.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(90, 20));
    }

    // The picture of the window once the tab's and the dock's entrances have played.
    void shot(const QString &name)
    {
        // Ordinary runs leave here and are spared the wait below.
        if (!qEnvironmentVariableIsSet("TALVIX_TEST_SHOTS"))
            return;
        QTest::qWait(700);
        testing::saveShot(_app.get(), name);
    }

private slots:
    void initTestCase()
    {
        _service.data().notifications.arrivalInterval = 0s;
        // Connected once for the whole class. In init() each test would add another connection,
        // and every text would be recorded several times over.
        connect(&AccessibleAlerts::instance(), &AccessibleAlerts::announced, this,
                [this](QWidget *, const QString &text) { _alerts << text; });
    }

    void init()
    {
        // Five unread is the starting point of the counts below: "5 unread", five cards under the
        // unread filter, 4 after one mark. It is set before the sign-in, so the app does not see
        // an older count.
        _service.data().notifications.setUnreadCount(kDemo, 5);
        _alerts.clear();
        signInAfresh();
    }

    void cleanup()
    {
        // Cleared first, as the screen goes with the app in the teardown and the pointer would be
        // left dangling.
        _screen = nullptr;
        QVERIFY(tearDown());
        // The look is shared by the whole run, and the paging test ends in the light one, so it is
        // put back for the next test.
        await(ThemeController::setDark(true));
    }

    // The demo feed, page by page, in both looks.
    void pagesThroughTheFeed()
    {
        const int total = int(_service.data().notifications.feed(kDemo, false).size());
        // More than 20 and at most 40 entries means exactly two pages of 20, so a single click on
        // "Load more" must reach the end. With 41 the button would rightly still be there.
        QVERIFY(total > 20 && total <= 40);
        for (const bool dark : {true, false}) {
            // Set before the tab is opened, so the screen is built in the look under test.
            await(ThemeController::setDark(dark));
            QVERIFY(openTab());
            QCOMPARE(cards().size(), 20);
            QCOMPARE(textOf("notificationsTotal"), QString("%1 notifications").arg(total));
            QTRY_COMPARE(textOf("unreadLine"), QString("5 unread"));
            QVERIFY(markAll()->isEnabled());
            QCOMPARE(markAll()->accessibleName(), QString("Mark all as read"));
            QVERIFY(loadMore()->isVisible());
            const QList<QAbstractButton *> first = cards();
            // "Unread. " is 8 characters long; what follows it differs from card to card.
            QCOMPARE(first.first()->accessibleDescription().left(8), QString("Unread. "));
            QVERIFY(first.first()->findChild<QWidget *>(QStringLiteral("markReadButton")));
            QVERIFY(!first.last()->findChild<QWidget *>(QStringLiteral("markReadButton")));
            // Read out: an unread card is a button that marks it read, a read one just an item.
            const testing::AccessibleNode unread = testing::findAccessible(
                _screen, [&](const testing::AccessibleNode &node) { return node.object == first.first(); });
            QCOMPARE(unread.role, QAccessible::Button);
            QCOMPARE(unread.name, first.first()->accessibleName());
            QVERIFY(!unread.name.isEmpty());
            QCOMPARE(
                testing::findAccessible(
                    _screen, [&](const testing::AccessibleNode &node) { return node.object == first.last(); })
                    .role,
                QAccessible::ListItem);
            QVERIFY(testing::findAccessible(_screen, [](const testing::AccessibleNode &node) {
                        return node.role == QAccessible::Button && node.name == "Mark all as read";
                    }).object);
            // The filters, each checked while in force.
            for (const bool all : {true, false}) {
                // The loop value picks the chip and is also the expected answer: with no filter
                // clicked yet, "All" must be checked and "Unread" must not.
                const testing::AccessibleNode chip =
                    testing::findAccessible(_screen, [all](const testing::AccessibleNode &node) {
                        return node.role == QAccessible::RadioButton && node.name == (all ? "All" : "Unread");
                    });
                QVERIFY(chip.object);
                QCOMPARE(bool(chip.state.checked), all);
            }
            shot(dark ? "notifications-dark" : "notifications-light");

            // The second page is added below the first, so the cards grow from 20 to the full
            // total instead of being replaced.
            QTest::mouseClick(loadMore(), Qt::LeftButton);
            QTRY_COMPARE(cards().size(), total);
            QVERIFY(!loadMore()->isVisible()); // the last page is in
            QCOMPARE(feedRequests().last().query.queryItemValue("page"), QString("2"));
            _service.clearRequests();
        }
    }

    void loadMoreFailureChangesNothing()
    {
        // Page 1 gets two entries of a feed with two pages, which brings up the "Load more"
        // button; any other page gets a 500.
        _service.override("GET", kFeed, [](const standin::RecordedRequest &request) {
            return request.query.queryItemValue("page") == "1" ? feedRequest(request)
                                                               : Reply::message(500, QStringLiteral("down"));
        });
        QVERIFY(openTab());
        QCOMPARE(cards().size(), 2);
        QTest::mouseClick(loadMore(), Qt::LeftButton);
        // Checked straight after the click, with no wait: the button turns busy as it is pressed,
        // before the service has answered.
        QVERIFY(loadMore()->isBusy());
        QCOMPARE(loadMore()->accessibleName(), QString("Loading…"));
        QTRY_VERIFY(!loadMore()->isBusy());
        // The failure costs nothing already loaded, and the button stays so that the page can be
        // asked for again.
        QCOMPARE(cards().size(), 2);
        QVERIFY(loadMore()->isVisible());
    }

    void filters()
    {
        QVERIFY(openTab());
        // Already selected: nothing happens. A load would show the spinner at once, and its request would
        // be in before the one of the next filter has been answered.
        clickFilter("allFilter");
        QCOMPARE(body()->state(), LoadStateView::State::content);
        clickFilter("unreadFilter");
        // The spinner has to show within the click, which is what lets the check above prove that
        // the selected filter did nothing.
        QCOMPARE(body()->state(), LoadStateView::State::loading);
        QTRY_COMPARE(body()->state(), LoadStateView::State::content);
        // The first load and the one for the unread filter; a load from the first click would make
        // it three.
        QCOMPARE(feedRequests().size(), 2);
        QCOMPARE(feedRequests().last().query.queryItemValue("unreadOnly"), QString("true"));
        QCOMPARE(feedRequests().last().query.queryItemValue("page"), QString("1"));
        // All five unread entries fit on one page, hence no "Load more" below.
        QCOMPARE(cards().size(), 5);
        QVERIFY(!loadMore()->isVisible());
        QVERIFY(find<QAbstractButton>(QStringLiteral("unreadFilter"))->isChecked());
        QVERIFY(!find<QAbstractButton>(QStringLiteral("allFilter"))->isChecked());
    }

    // The first column is the object name of the filter to click; the second is the title and the
    // hint, joined by a line break.
    void emptyFeed_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("all") << "allFilter"
                             << "No notifications yet\nWe'll let you know when something happens.";
        QTest::newRow("unread") << "unreadFilter"
                                << "No unread notifications\nYou're all caught up. Nice!";
    }

    void emptyFeed()
    {
        QFETCH(QString, filter);
        _service.override("GET", kFeed, feedReply({}, 0));
        QVERIFY(openTab());
        if (filter == "unreadFilter") {
            clickFilter("unreadFilter");
            // The list is already empty from the first load, so the second request is waited for
            // before the state. Otherwise the old empty state could be taken for the new one.
            QTRY_COMPARE(feedRequests().size(), 2);
            QTRY_COMPARE(body()->state(), LoadStateView::State::empty);
        }
        QCOMPARE(body()->state(), LoadStateView::State::empty);
        QTEST(body()->message(), "message");
        shot("notifications-empty-" + filter);
    }

    // The line goes by the total from the service, not by the cards: one card is shown in each
    // row, yet it reads 1, 0 or 2. Only 1 takes the singular.
    void totalLine_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << 1 << "1 notification";
        QTest::newRow("zero beside a page") << 0 << "0 notifications";
        QTest::newRow("two") << 2 << "2 notifications";
    }

    void totalLine()
    {
        QFETCH(int, total);
        _service.override("GET", kFeed, feedReply({entry("a")}, total));
        QVERIFY(openTab());
        QTEST(textOf("notificationsTotal"), "line");
        // Even with a total of 2 and one card shown, the single page decides that there is no more
        // to load.
        QVERIFY(!loadMore()->isVisible());
    }

    void markRead()
    {
        QVERIFY(openTab());
        // The count has to be in before the click, or the step from 5 to 4 could not be told from
        // a late load.
        QTRY_COMPARE(NotificationService::unreadCount().value(), 5);
        QAbstractButton *newest = cards().first();
        clickCard(newest);
        QTRY_COMPARE(NotificationService::unreadCount().value(), 4);
        // Other parts of the app load beside the feed, so the mark is told by its method, not its place.
        const QList<standin::RecordedRequest> sent = _service.requests();
        QCOMPARE(std::count_if(sent.cbegin(), sent.cend(),
                               [](const standin::RecordedRequest &request) {
                                   return request.method == "PATCH" && request.path.endsWith("/read");
                               }),
                 1);
        QCOMPARE(textOf("unreadLine"), QString("4 unread"));
        // The list is asked again on each try instead of keeping the pointer from before the
        // click, so the check holds for whichever card is first by then.
        QTRY_VERIFY(!cards().first()->findChild<QWidget *>(QStringLiteral("markReadButton")));
        QCOMPARE(cards().size(), 20);

        // A read card sends nothing.
        _service.clearRequests();
        clickCard(cards().first());
        clickCard(cards().last());
        QVERIFY(_service.requests().isEmpty());

        // Under the unread filter the card goes, the total stays until the next load.
        clickFilter("unreadFilter");
        // Five unread less the one just marked makes 4, both as cards and as the total of this
        // load. The next mark takes the cards and the shared count to 3 and leaves that total at
        // 4.
        QTRY_COMPARE(cards().size(), 4);
        QCOMPARE(textOf("notificationsTotal"), QString("4 notifications"));
        QTest::mouseClick(cards().first()->findChild<QWidget *>(QStringLiteral("markReadButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(cards().size(), 3);
        QCOMPARE(textOf("notificationsTotal"), QString("4 notifications"));
        QCOMPARE(NotificationService::unreadCount().value(), 3);
    }

    void markReadInPlace_data()
    {
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<QString>("focusedIn"); // the card that holds the focus after, by title
        QTest::newRow("all: the card stays, and the focus on it") << false << "Title b";
        QTest::newRow("unread: the card goes, the focus to the next") << true << "Title c";
    }

    // "Mark as read" from the keyboard changes that card only: the others stay as they are, and the focus
    // stays on the card, or goes to its neighbour when the card leaves the list. Its buttons name the card.
    void markReadInPlace()
    {
        QFETCH(bool, unreadOnly);
        QFETCH(QString, focusedIn);
        // The same four entries come back whichever filter asks, so a, b and c are there in both
        // rows. The feed goes on reporting b as unread, so the change seen below is made by the
        // page and not by a new load.
        _service.override("GET", kFeed, feedReply({entry("a"), entry("b"), entry("c"), entry("d", true)}, 4));
        _service.override("PATCH", kFeed + "/:id/read", Reply::json(QJsonObject()));
        QVERIFY(openTab());
        // Key presses and focus changes need an active window to act as they do for a user.
        QVERIFY(activate(_app.get()));
        if (unreadOnly) {
            clickFilter("unreadFilter");
            // As the content state was reached once already, the second request is waited for
            // first.
            QTRY_COMPARE(feedRequests().size(), 2);
            QTRY_COMPARE(body()->state(), LoadStateView::State::content);
        }
        // Looks the card up afresh at each call, and gives null once it has left the list or is
        // hidden.
        const auto card = [this](const QString &title) -> QAbstractButton * {
            for (QAbstractButton *each : cards()) {
                if (each->accessibleName() == title && each->isVisible())
                    return each;
            }
            return nullptr;
        };
        QTRY_VERIFY(card(QStringLiteral("Title b")));
        // A QPointer turns null when its object is deleted, so a list rebuilt with cards that look
        // the same would still be noticed.
        QList<QPointer<QAbstractButton>> others{card(QStringLiteral("Title a")),
                                                card(QStringLiteral("Title c"))};
        auto *markRead =
            card(QStringLiteral("Title b"))->findChild<QAbstractButton *>(QStringLiteral("markReadButton"));
        markRead->setFocus(Qt::TabFocusReason);
        QTest::keyClick(markRead, Qt::Key_Space);
        // Covers both rows: the card is gone under the unread filter, or still there without its
        // button under the other. The order matters, as the second half would otherwise look
        // inside a null card.
        QTRY_VERIFY(!card(QStringLiteral("Title b")) ||
                    !card(QStringLiteral("Title b"))->findChild<QWidget *>(QStringLiteral("markReadButton")));
        for (const QPointer<QAbstractButton> &other : std::as_const(others))
            QVERIFY(other && other->isVisible()); // the very same cards
        QWidget *focused = _app->focusWidget();
        QVERIFY(focused);
        // The focus may be on the card or on something inside it. A widget is not its own
        // ancestor, so the card itself needs the second comparison.
        QVERIFY2(card(focusedIn)->isAncestorOf(focused) || card(focusedIn) == focused,
                 qPrintable(focused->objectName()));
        // Wherever the focus lands, a screen reader must have a name to read.
        QVERIFY(!QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).isEmpty());
    }

    // Marked read from the keyboard, the card stays the object a screen reader is on, now read as an item,
    // and says so.
    void markedReadStaysTheSameObject()
    {
        _service.override("GET", kFeed, feedReply({entry("a"), entry("b")}, 2));
        _service.override("PATCH", kFeed + "/:id/read", Reply::json(QJsonObject()));
        QVERIFY(openTab());
        QVERIFY(activate(_app.get()));
        QAbstractButton *card = nullptr;
        // The assignment is the condition: the lambda runs again on each try, and the card found
        // last stays in the variable.
        QTRY_VERIFY(card = [this]() -> QAbstractButton * {
            for (QAbstractButton *each : cards()) {
                if (each->accessibleName() == QLatin1String("Title a") && each->isVisible())
                    return each;
            }
            return nullptr;
        }());
        // The id, unlike the name, would change if the card were replaced by a new one with the
        // same text.
        const QAccessible::Id before = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(card));
        QCOMPARE(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::Button);
        auto *markRead = card->findChild<QAbstractButton *>(QStringLiteral("markReadButton"));
        markRead->setFocus(Qt::TabFocusReason);
        QTest::keyClick(markRead, Qt::Key_Return);
        // value() gives an empty string for an index out of range, so this can be polled while
        // nothing has been announced yet.
        QTRY_COMPARE(_alerts.value(_alerts.size() - 1), QString("Marked as read"));
        // The focus was on the button inside the card, which leaves with the mark; it has to pass
        // to the card and not get lost.
        QCOMPARE(_app->focusWidget(), card);
        QCOMPARE(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(card)), before);
        QCOMPARE(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::ListItem);
    }

    // Every card has the same buttons: each names its card.
    void cardButtonsNameTheirCard()
    {
        // The second entry is read, so only its delete button is asked for.
        _service.override("GET", kFeed, feedReply({entry("a"), entry("b", true)}, 2));
        QVERIFY(openTab());
        QTRY_COMPARE(cards().size(), 2);
        QAbstractButton *unread = cards().first();
        QCOMPARE(unread->findChild<QWidget *>(QStringLiteral("markReadButton"))->accessibleName(),
                 QStringLiteral("Mark 'Title a' as read"));
        QCOMPARE(unread->findChild<QWidget *>(QStringLiteral("deleteButton"))->accessibleName(),
                 QStringLiteral("Delete 'Title a'"));
        QCOMPARE(cards().last()->findChild<QWidget *>(QStringLiteral("deleteButton"))->accessibleName(),
                 QStringLiteral("Delete 'Title b'"));
    }

    // "Load more" comes after the cards, as it is painted: to Tab and to a screen reader.
    void loadMoreComesAfterTheCards()
    {
        QVERIFY(openTab());
        QVERIFY(activate(_app.get()));
        QTRY_VERIFY(loadMore()->isVisible());
        // Starts from the last child and then looks for the visible card lowest on the screen,
        // since the order of the children is not the painted one for certain.
        QAbstractButton *last = cards().last();
        for (QAbstractButton *each : cards()) {
            if (each->isVisible() && each->y() > last->y())
                last = each;
        }
        // Tab is pressed on the lowest card's delete button, and a single press has to lead out of
        // the cards to "Load more".
        auto *remove = last->findChild<QWidget *>(QStringLiteral("deleteButton"));
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), loadMore());

        int lastCard = -1;
        int loadMoreAt = -1;
        // The tree is a flat list here, so the positions in it can be compared. Each card
        // overwrites lastCard, which ends at the last one; a "Load more" that is not found stays
        // at -1 and fails the comparison.
        const QList<testing::AccessibleNode> tree = testing::accessibleTree(_screen);
        for (int i = 0; i < int(tree.size()); ++i) {
            if (tree.at(i).object == loadMore())
                loadMoreAt = i;
            // The cast comes first, as it gives null for a node without an object and keeps
            // objectName() from being called on it.
            if (qobject_cast<QAbstractButton *>(tree.at(i).object) &&
                tree.at(i).object->objectName() == QLatin1String("notificationCard"))
                lastCard = i;
        }
        QVERIFY(lastCard >= 0);
        QVERIFY2(loadMoreAt > lastCard, qPrintable(QStringLiteral("%1 %2").arg(loadMoreAt).arg(lastCard)));
    }

    void markAllRead()
    {
        QVERIFY(openTab());
        // The button is enabled only once the unread count has arrived.
        QTRY_VERIFY(markAll()->isEnabled());
        _service.override("PATCH", kFeed + "/read-all", Reply::message(500, QStringLiteral("down")));
        QTest::mouseClick(markAll(), Qt::LeftButton);
        QTRY_COMPARE(_alerts.value(_alerts.size() - 1), QString("Could not mark all as read"));
        // After the failure nothing has moved: the count is still 5 and the button can be pressed
        // again.
        QVERIFY(markAll()->isEnabled());
        QCOMPARE(NotificationService::unreadCount().value(), 5);

        _service.clearOverrides();
        QTest::mouseClick(markAll(), Qt::LeftButton);
        QVERIFY(markAll()->isBusy());
        QTRY_COMPARE(_alerts.value(_alerts.size() - 1), QString("All notifications marked as read"));
        // The first load and one after the success make two, so the failed attempt must not have
        // loaded the list again.
        QTRY_COMPARE(feedRequests().size(), 2); // page 1 again, into the cards shown
        QTRY_VERIFY(!cards().first()->findChild<QWidget *>(QStringLiteral("markReadButton")));
        QCOMPARE(body()->state(), LoadStateView::State::content);
        QCOMPARE(textOf("unreadLine"), QString("You're all caught up"));
        QVERIFY(!markAll()->isEnabled());
    }

    void markAllFollowsTheCount()
    {
        _service.override("GET", kFeed, feedReply({entry("a")}, 1));
        // The two replies disagree on purpose: the feed holds an unread card while the count is 0.
        // That shows which of them the line and the button follow.
        _service.override("GET", kFeed + "/unread-count", Reply::json(QJsonObject{{"count", 0}}));
        QVERIFY(openTab());
        QTRY_COMPARE(textOf("unreadLine"), QString("You're all caught up"));
        QVERIFY(!markAll()->isEnabled()); // an unread card is shown, but the shared count says 0
        // Changed directly, with no request, as another part of the app might do. The line and the
        // button must follow at once, hence no waiting in the checks.
        NotificationService::unreadCount().setValue(2);
        QCOMPARE(textOf("unreadLine"), QString("2 unread"));
        QVERIFY(markAll()->isEnabled());
    }

    void remove()
    {
        // The total of 1 is lower than the two cards, so the first delete that succeeds brings it
        // to 0 while a card is still listed.
        _service.override("GET", kFeed, feedReply({entry("a"), entry("b", true)}, 1));
        QVERIFY(openTab());
        // Failing deletes come first, so the same card can be shown to survive the refusal; the
        // later override for the same route lets them through.
        _service.override("DELETE", kFeed + "/:id", Reply::message(500, QStringLiteral("down")));
        QTest::mouseClick(cards().first()->findChild<QWidget *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(_alerts.value(_alerts.size() - 1), QString("Could not delete the notification"));
        QCOMPARE(cards().size(), 2);

        _service.override("DELETE", kFeed + "/:id", Reply::json(QJsonObject()));
        QTest::mouseClick(cards().last()->findChild<QWidget *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(cards().size(), 1);
        // The last card was clicked, so the id in the path must be b. The refused delete went to
        // the other card and does not count here.
        QCOMPARE(_service.requestsTo("DELETE", kFeed + "/b").size(), 1);
        QCOMPARE(_alerts.value(_alerts.size() - 1), QString("Notification deleted"));
        QCOMPARE(textOf("notificationsTotal"), QString("0 notifications")); // never below 0
        QTest::mouseClick(cards().first()->findChild<QWidget *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        // With its last card gone, the list has to turn to the empty state and not stay as a blank
        // page.
        QTRY_COMPARE(body()->state(), LoadStateView::State::empty);
    }

    // A delete whose reply is lost may have been done: no toast says either way, and the list and the count,
    // loaded again, show that it went.
    void removeWithoutAReply()
    {
        QVERIFY(openTab());
        QTRY_VERIFY(!cards().isEmpty());
        // The number is the first word of the line: "25 notifications" gives 25.
        const int total = textOf("notificationsTotal").split(QLatin1Char(' ')).first().toInt();
        QVERIFY(total > 1);
        // Noted before the delete, so that any load beyond it was caused by the lost reply.
        const qsizetype loads = feedRequests().size();
        _service.dropReplies("DELETE", kFeed + "/:id");
        QTest::mouseClick(cards().first()->findChild<QWidget *>(QStringLiteral("deleteButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(textOf("notificationsTotal"), QStringLiteral("%1 notifications").arg(total - 1));
        QVERIFY(feedRequests().size() > loads);
        QVERIFY(!_alerts.contains(QStringLiteral("Could not delete the notification")));
        QVERIFY(!_alerts.contains(QStringLiteral("Notification deleted")));
    }

    // In the first row the service answers with a refusal, in the second nobody answers at all.
    // The text tells the two apart, and the "down" sent with the refusal is not what the user
    // sees.
    void loadErrors_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused")
            << true << "Could not load your notifications. Check that the notification service is running.";
        QTest::newRow("no reply") << false << "Connection error. Check your server.";
    }

    void loadErrors()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, error);
        if (reachable)
            _service.override("GET", kFeed, Reply::message(503, QStringLiteral("down")));
        else
            reachNobody();
        QVERIFY(openTab());
        QCOMPARE(body()->state(), LoadStateView::State::error);
        QCOMPARE(body()->message(), error);
        QVERIFY(_alerts.contains(error)); // read out
        shot("notifications-error");

        // Both kinds of failure are undone whichever row is running, before the retry is pressed.
        reachStandIn();
        _service.clearOverrides();
        QTest::mouseClick(body()->findChild<QWidget *>(QStringLiteral("retryButton")), Qt::LeftButton);
        QTRY_COMPARE(body()->state(), LoadStateView::State::content);
        QCOMPARE(cards().size(), 20);
    }

    // A list that failed loads again by itself once the service answers: when it is shown again, and at the
    // desktop notifier's poll while it stays on screen.
    void failedLoadComesBack_data()
    {
        // True leaves the tab and comes back; false stays on it and lets the notifier poll.
        QTest::addColumn<bool>("shownAgain");
        QTest::newRow("shown again") << true;
        QTest::newRow("at the notifier's poll") << false;
    }

    void failedLoadComesBack()
    {
        QFETCH(bool, shownAgain);
        _service.override("GET", kFeed, Reply::message(503, QStringLiteral("down")));
        QVERIFY(openTab());
        QCOMPARE(body()->state(), LoadStateView::State::error);

        _service.clearOverrides();
        if (shownAgain) {
            _shell->select(Tab::dashboard);
            // The screen must really have been hidden before the tab is selected again, or there
            // would be no new showing to set off the load.
            QTRY_VERIFY(!_screen->isVisible());
            _shell->select(Tab::notifications);
        } else {
            // The poll is called directly, so the test need not wait for its timer. Nobody presses
            // retry in either row.
            await(DesktopNotifier::instance().poll());
        }
        QTRY_COMPARE(body()->state(), LoadStateView::State::content);
        QCOMPARE(cards().size(), 20);
    }

    // A notification that raised a desktop banner is in the open list after that poll, added in place: the
    // cards that stay are the same ones, and the keyboard stays where it was.
    void newNotificationWhileOpen()
    {
        QVERIFY(openTab());
        // Taken before the arrival, so the line must later read one more.
        const int total = int(_service.data().notifications.feed(kDemo, false).size());
        QList<QPointer<QAbstractButton>> before;
        for (QAbstractButton *card : cards())
            before << card;
        QVERIFY(activate(_app.get()));
        QTRY_VERIFY(before.at(1)->isVisible()); // the list shows the cards it was given once it is laid out
        // The second card, not the first: the arrival goes in above it and moves it from place 1
        // to 2, which shows that the focus follows the card and not the place.
        before.at(1)->setFocus(Qt::TabFocusReason);
        QCOMPARE(_app->focusWidget(), before.at(1).data());
        // The remembered moment lies 1 ms back, so the entry added next is later than it even
        // within the same millisecond.
        DesktopNotifier::instance().remember(QDateTime::currentMSecsSinceEpoch() - 1);
        // A copy from before the poll: the comparison below allows exactly one new banner, so
        // older entries must not raise any.
        const QStringList bannersBefore = _platform.notifications->banners;
        _service.data().notifications.add(kDemo, QStringLiteral("Price alert"),
                                          QStringLiteral("BTC crossed 70,000"), QStringLiteral("warning"));

        await(DesktopNotifier::instance().poll());
        QCOMPARE(_platform.notifications->banners,
                 bannersBefore + QStringList{QStringLiteral("Price alert: BTC crossed 70,000")});
        QTRY_COMPARE(textOf("notificationsTotal"), QString("%1 notifications").arg(total + 1));
        const QList<QAbstractButton *> after = cards();
        QCOMPARE(after.size(), 20); // the first page, the oldest of it now on the second
        QCOMPARE(after.first()->accessibleName(), QStringLiteral("Price alert"));
        // Every old card moves down by one: the one at 0 is now at 1, the one at 18 at 19. The one
        // that was at 19 has dropped off the page, hence 19 rounds and not 20.
        for (int i = 0; i < 19; ++i)
            QCOMPARE(after.at(i + 1), before.at(i).data());
        QCOMPARE(_app->focusWidget(), before.at(1).data());
        QVERIFY(loadMore()->isVisible());
        shot("notifications-new-arrival");
    }

    // The two widths sit on either side of the limit: 700 already has the long caption, 699 still
    // has the short one.
    void markAllCaption_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::newRow("699") << 699 << "Read all";
        QTest::newRow("700") << 700 << "Mark all as read";
    }

    void markAllCaption()
    {
        QFETCH(int, width);
        QVERIFY(openTab(width));
        QTEST(markAll()->accessibleName(), "caption");
        if (width < 700)
            shot("notifications-compact");
    }

    void formatTime_data()
    {
        // A fixed moment is passed in as the present, so the labels do not depend on the day of
        // the run.
        const QDateTime now(QDate(2026, 5, 20), QTime(12, 0));
        QTest::addColumn<std::optional<QDateTime>>("created");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << std::optional<QDateTime>() << now << "";
        QTest::newRow("59 s") << std::optional(now.addSecs(-59)) << now << "Just now";
        // Ten minutes ahead, as when the clocks of service and desktop differ, must not give a
        // negative age.
        QTest::newRow("future") << std::optional(now.addSecs(600)) << now << "Just now";
        // 59 * 60 + 59 = 3599 seconds, one short of an hour: minutes are cut off, not rounded up
        // to 60.
        QTest::newRow("59 min") << std::optional(now.addSecs(-59 * 60 - 59)) << now << "59m ago";
        QTest::newRow("61 min") << std::optional(now.addSecs(-61 * 60)) << now << "1h ago";
        // 24 * 3600 - 1 = 86399 seconds is one short of a day and still counts as 23 hours.
        QTest::newRow("23 h") << std::optional(now.addSecs(-(24 * 3600 - 1))) << now << "23h ago";
        // 7 * 24 - 1 = 167 hours is 6 days and 23 hours, cut to 6 days. One hour later, in the
        // next row, the label changes to a date.
        QTest::newRow("6 d 23 h") << std::optional(now.addSecs(-(7 * 24 - 1) * 3600)) << now << "6d ago";
        QTest::newRow("7 d") << std::optional(now.addDays(-7)) << now << "May 13";
        // The year is added only when it is not the present one; the row above, in the same year,
        // goes without.
        QTest::newRow("last year") << std::optional(QDateTime(QDate(2025, 12, 3), QTime(9, 0))) << now
                                   << "Dec 3 2025";
    }

    void formatTime()
    {
        QFETCH(std::optional<QDateTime>, created);
        QFETCH(QDateTime, now);
        QTEST(NotificationsScreen::formatTime(created, now), "label");
    }

private:
    // The first page for the test of a failing "Load more": two of four entries, on the first of
    // two pages. The request is not looked at, as the caller has already chosen by page.
    static Reply feedRequest(const standin::RecordedRequest &)
    {
        return feedReply({entry("a"), entry("b")}, 4, 2);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::NotificationsScreenTest);

#include "notifications-screen-test.moc"
