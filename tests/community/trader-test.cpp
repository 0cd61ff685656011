#include <QAbstractButton>
#include <QAccessible>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "core/detach.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/community/following-dialog.h"
#include "screens/community/trader-profile-link.h"
#include "screens/community/trader-profile-screen.h"
#include "services/account/user.service.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "widgets/accessible-alerts.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/remote-icon.h"
#include "widgets/remote-images.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kDemoId = QStringLiteral("u-1001");
const QString kFollowPath = QStringLiteral("/api/3001/user/follow/:username");
const QString kFollowingPath = QStringLiteral("/api/3001/user/me/following");
const QString kFilePath = QStringLiteral("/api/3002/file/download/:id");
const QString kProfilePath = QStringLiteral("/api/3006/exchange/leaderboard/user/:username");

// The count of traders this profile follows stays at its default, which is why the expected lines
// end in "0 following".
TraderProfile profileOf(qint64 followers, bool following)
{
    TraderProfile profile;
    profile.username = QStringLiteral("quantqueen");
    profile.followersCount = followers;
    profile.isFollowing = following;
    return profile;
}
} // namespace

class TraderTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    QWidget *window() const { return _window.get(); }
    // The text must be on screen already: the widget found is used at once, without a check for
    // null.
    QString text(const QString &name) const { return window()->findChild<TextView *>(name)->text(); }
    // Gives the matching requests in the order they were recorded, so first() is the oldest. The
    // prefix must be literal text, not a pattern with a parameter.
    QList<RecordedRequest> calls(const QByteArray &method, const QString &prefix) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : _service.requests()) {
            if (request.method == method && request.path.startsWith(prefix))
                found << request;
        }
        return found;
    }
    // A page under everything, so that closing what opens over it has somewhere to go back to.
    void openStage()
    {
        openWindow({1100, 900}, SnackBars::shown);
        auto *base = new QWidget;
        base->setObjectName("basePage");
        showPage(base, _window->size());
    }
    // Gives null when another page is on top or the profile did not load in time, so each caller
    // checks the result before it uses it.
    TraderProfileScreen *openProfile(const QString &username, int days = 30)
    {
        openStage();
        openTraderProfile(top(), username, days);
        auto *profile = qobject_cast<TraderProfileScreen *>(top());
        // profile() stays empty until a load succeeds. A load that fails would only run out the
        // wait, so profileFailure() opens its page without this helper.
        if (!profile || !testing::waitFor([profile] { return profile->profile().has_value(); }))
            return nullptr;
        return profile;
    }
    // Waits for the spinner to go rather than for rows to come, so it also returns the dialog when
    // the load failed, as loadFailure() needs.
    FollowingDialog *openFollowing()
    {
        openStage();
        // The task is not awaited: the test has to go on and use the dialog while it is open.
        detach(showFollowingDialog(top()));
        auto *dialog = qobject_cast<FollowingDialog *>(top());
        if (!dialog ||
            !testing::waitFor([this] { return !window()->findChild<QWidget *>("followingSpinner"); }))
            return nullptr;
        return dialog;
    }
    // Looked up afresh on each call, because an unfollow takes a row away and a list kept from
    // before would point at widgets that are gone.
    QList<QWidget *> rows() const { return window()->findChildren<QWidget *>("followedTrader"); }
    // Finds a row by its accessible name, which is the username. Null means the trader is no
    // longer listed, and the tests wait for that as the sign of a finished unfollow.
    QWidget *row(const QString &username) const
    {
        for (QWidget *each : rows()) {
            if (each->accessibleName() == username)
                return each;
        }
        return nullptr;
    }
private slots:
    void init()
    {
        // The order matters: followingList() expects quantqueen first. delta_dan is left out, so
        // he is the trader to follow.
        _service.data().user.following = {{kDemoId, {"quantqueen", "luna_whale"}}};
        signInAfresh();
    }

    // The check makes a teardown that went wrong fail the test it belongs to.
    void cleanup() { QVERIFY(tearDown()); }

    void followState_data()
    {
        QTest::addColumn<qint64>("followers");
        QTest::addColumn<bool>("from");
        QTest::addColumn<bool>("to");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("line");

        // The count moves by one with the state, 0 to 1, and a count of 1 takes the singular
        // "follower".
        QTest::newRow("follow") << qint64(0) << false << true << qint64(1) << "1 follower · 0 following";
        QTest::newRow("unfollow") << qint64(2) << true << false << qint64(1) << "1 follower · 0 following";
        // Setting the state it already has must not count the user twice, so 5 stays 5.
        QTest::newRow("unchanged") << qint64(5) << true << true << qint64(5) << "5 followers · 0 following";
        // The count is not held at 0: a service count of 0 with a follow in place goes to -1,
        // which takes the plural.
        QTest::newRow("below zero") << qint64(0) << true << false << qint64(-1)
                                    << "-1 followers · 0 following";
    }

    void followState()
    {
        QFETCH(qint64, followers);
        QFETCH(bool, from);
        QFETCH(bool, to);
        QFETCH(qint64, after);
        QFETCH(QString, line);
        const TraderProfile changed = TraderProfileScreen::withFollowState(profileOf(followers, from), to);
        QCOMPARE(changed.isFollowing, to);
        QCOMPARE(changed.followersCount, after);
        QCOMPARE(TraderProfileScreen::followLine(changed), line);
    }

    // A profile over a window: its figures, its calendar and ideas; the name goes into the path as one
    // segment.
    void profile()
    {
        // The 7 differs from the default of 30, so it shows that the days asked for reach both the
        // query and the subtitle.
        TraderProfileScreen *profile = openProfile("delta_dan", 7);
        QVERIFY(profile);
        const RecordedRequest request = calls("GET", "/api/3006/exchange/leaderboard/user/").first();
        QCOMPARE(request.param("username"), QString("delta_dan"));
        QCOMPARE(request.query.queryItemValue("days"), QString("7"));
        QCOMPARE(text("profileSubtitle"), QString("Last 7 days overview"));
        QCOMPARE(text("profileUsername"), QString("delta_dan"));
        QVERIFY(window()->findChild<QWidget *>("followButton"));
        QVERIFY(window()->findChild<QWidget *>("pnlCalendar"));
        QCOMPARE(window()->findChild<QWidget *>("recentIdeasCard") != nullptr,
                 !profile->profile()->recentIdeas.isEmpty());
        QVERIFY(testing::reachesShown(window(), QAccessible::CheckBox, "Follow delta_dan"));
        QVERIFY(testing::reachesShown(window(), QAccessible::Heading, "delta_dan"));
        shot("trader-profile", 300ms); // the pictures

        // The user's own profile without any trading. The handler sends back the username it
        // decoded from the path, so the text on the page shows whether the name made the trip
        // whole.
        _service.override("GET", kProfilePath, [](const RecordedRequest &request) {
            return Reply::json(QJsonObject{{"username", request.param("username")},
                                           {"rank", 0},
                                           {"tradedDays", 0},
                                           {"isSelf", true},
                                           {"daily", QJsonArray()}});
        });
        // Left unencoded, the slash would split the name into two segments and the route for one
        // username would not match.
        profile = openProfile("a/b c");
        QVERIFY(profile);
        QCOMPARE(text("profileUsername"), QString("a/b c"));
        // With isSelf set there is nobody to follow, so the button is absent rather than disabled.
        QVERIFY(!window()->findChild<QWidget *>("followButton"));
        QVERIFY(!window()->findChild<QWidget *>("recentIdeasCard"));
        // A rank of 0 stands for no rank and reads as "Unranked", not as a position.
        QCOMPARE(window()->findChild<QWidget *>("rankChip")->accessibleName(), QString("Unranked"));
        // With no traded days the rate is 0, where a plain division would be 0 by 0.
        QCOMPARE(TraderProfileScreen::winRate(*profile->profile()), 0.0);
    }

    void profileFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");

        // A refusal shows the service's own message if it has one and a general text if not. A 200
        // whose content cannot be read as a profile gets the text for an unexpected response.
        QTest::newRow("with a message")
            << 404 << QByteArray(R"({"message": "Trader not found"})") << "Trader not found";
        QTest::newRow("without one") << 500 << QByteArray("{}") << "Could not load this profile.";
        QTest::newRow("data no object")
            << 200 << QByteArray(R"({"data": []})") << "Unexpected response. Please try again.";
        QTest::newRow("no JSON") << 200 << QByteArray("<html>") << "Unexpected response. Please try again.";
    }

    // A profile that cannot be had says why and offers "Retry", which brings it once the service answers.
    void profileFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        _service.override("GET", kProfilePath, Reply{.status = status, .body = body});
        openStage();
        // The spy has to be there before the page opens, or it could miss the announcement. One
        // alert is expected, so a failure is not read out twice.
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        openTraderProfile(top(), "delta_dan");
        auto *profile = qobject_cast<TraderProfileScreen *>(top());
        QVERIFY(profile);
        auto *shownBody = profile->findChild<LoadStateView *>("profileBody");
        QTRY_COMPARE(shownBody->state(), LoadStateView::State::error);
        QCOMPARE(shownBody->message(), shown);
        QCOMPARE(alerts.size(), 1);
        // The second argument of the signal is the text that is read out.
        QCOMPARE(alerts.at(0).at(1).toString(), shown);
        QVERIFY(testing::reachesShown(window(), QAccessible::Button, "Retry"));
        _service.clearOverrides();
        QTest::mouseClick(profile->findChild<QAbstractButton *>("retryButton"), Qt::LeftButton);
        QTRY_VERIFY(profile->profile());
        // The same view switches from error to content; the page is not opened anew.
        QCOMPARE(shownBody->state(), LoadStateView::State::content);
    }

    // The button reads as a check box named for what it does, checked while the user follows; a screen
    // reader's press or toggle follows and unfollows as a click does, and the shown text stays.
    void followReadsAsAToggle_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("following");
        QTest::addColumn<QString>("action");

        // Between them the two rows cover both directions and both accessible actions. Their
        // starting states rest on the follows set in init().
        QTest::newRow("follow by toggling")
            << "delta_dan" << false << QAccessibleActionInterface::toggleAction();
        QTest::newRow("unfollow by pressing")
            << "quantqueen" << true << QAccessibleActionInterface::pressAction();
    }

    void followReadsAsAToggle()
    {
        QFETCH(QString, username);
        QFETCH(bool, following);
        QFETCH(QString, action);
        TraderProfileScreen *profile = openProfile(username);
        QVERIFY(profile);
        auto *button = window()->findChild<QAbstractButton *>("followButton");
        // Qt's accessibility cache owns this interface; it must not be deleted here.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(read->role(), QAccessible::CheckBox);
        QCOMPARE(read->text(QAccessible::Name), "Follow " + username);
        QVERIFY(read->state().checkable);
        QCOMPARE(read->state().checked, following);
        // The shown text changes with the state while the accessible name does not, so the two are
        // checked apart.
        QCOMPARE(button->text(), following ? QString("Following") : QString("Follow"));
        QVERIFY(read->actionInterface()->actionNames().contains(action));
        read->actionInterface()->doAction(action);
        // The state flips before the service has answered, so this wait can end early. The same
        // check after the busy time shows that the answer did not turn it back.
        QTRY_COMPARE(profile->profile()->isFollowing, !following);
        QTRY_VERIFY(!profile->isBusy());
        QCOMPARE(profile->profile()->isFollowing, !following);
        QCOMPARE(read->state().checked, !following);
        QCOMPARE(read->text(QAccessible::Name), "Follow " + username);
        QCOMPARE(button->text(), following ? QString("Follow") : QString("Following"));
    }

    void follow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");

        // An empty failure text means that the follow stands; the checks below choose their
        // expected values by it.
        QTest::newRow("taken") << 201 << QString();
        QTest::newRow("no such user") << 404 << "User not found.";
        QTest::newRow("refused") << 500 << "Failed to follow.";
    }

    // A follow shows at once, and only one runs however often the button is pressed; a refused one gives
    // back the former state and count and says why.
    void follow()
    {
        QFETCH(int, status);
        QFETCH(QString, failure);
        TraderProfileScreen *profile = openProfile("delta_dan");
        QVERIFY(profile);
        const qint64 followers = profile->profile()->followersCount;
        QVERIFY(!profile->profile()->isFollowing);
        // The service's message "x" is shown in no case: the page has its own text for a 404 and
        // another for other refusals.
        Reply reply = Reply::message(status, "x");
        // The delay holds the call open long enough for the busy state and the second press to
        // fall within it.
        reply.delay = 100ms;
        _service.override("POST", kFollowPath, reply);
        auto *button = window()->findChild<QAbstractButton *>("followButton");
        QTest::mouseClick(button, Qt::LeftButton);
        // No wait is needed: the press sets the new state and starts the call before it returns.
        QVERIFY(profile->isBusy());
        QCOMPARE(button->text(), QString("Following"));
        QCOMPARE(profile->profile()->followersCount, followers + 1);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!profile->isBusy());
        QCOMPARE(calls("POST", "/api/3001/user/follow/").size(), 1);
        QCOMPARE(calls("POST", "/api/3001/user/follow/").first().param("username"), QString("delta_dan"));
        QCOMPARE(profile->profile()->isFollowing, failure.isEmpty());
        QCOMPARE(button->text(), failure.isEmpty() ? QString("Following") : QString("Follow"));
        // With 12 followers the page shows 13 during the call; a refusal brings back 12, and a
        // success keeps 13 without adding a second one.
        QCOMPARE(profile->profile()->followersCount, failure.isEmpty() ? followers + 1 : followers);
        QCOMPARE(snackBarText(), failure);
    }

    void unfollowFromProfile()
    {
        TraderProfileScreen *profile = openProfile("quantqueen");
        QVERIFY(profile);
        QVERIFY(profile->profile()->isFollowing);
        QTest::mouseClick(window()->findChild<QAbstractButton *>("followButton"), Qt::LeftButton);
        QTRY_VERIFY(!profile->isBusy());
        QVERIFY(!profile->profile()->isFollowing);
        QCOMPARE(_service.data().user.following.value(kDemoId), QStringList{"luna_whale"});
    }

    // The dialog lists who the user follows in the service's order; the last unfollow leaves the empty
    // state, without a reload.
    void followingList()
    {
        FollowingDialog *dialog = openFollowing();
        QVERIFY(dialog);
        QCOMPARE(rows().size(), 2);
        QCOMPARE(rows().first()->accessibleName(), QString("quantqueen"));
        QVERIFY(testing::reachesShown(window(), QAccessible::Button, "quantqueen"));
        QVERIFY(testing::reachesShown(window(), QAccessible::Button, "Unfollow"));
        shot("following-dialog", 300ms);

        // The row is looked up again for each trader, and its disappearance is awaited before the
        // next press.
        for (const QString username : {"quantqueen", "luna_whale"}) {
            QTest::mouseClick(row(username)->findChild<QAbstractButton *>("unfollowButton"), Qt::LeftButton);
            QTRY_VERIFY(!row(username));
        }
        QCOMPARE(text("followingEmpty"), QString("You're not following anyone yet"));
        // The one GET is the first load, so rows leave the dialog without the list being fetched
        // again.
        QCOMPARE(calls("GET", kFollowingPath).size(), 1);
        QVERIFY(_service.data().user.following.value(kDemoId).isEmpty());
        shot("following-dialog-empty", 300ms);
    }

    // A trader whose picture is still loading, or cannot be had, shows nothing in its place.
    void avatarWithoutPicture()
    {
        // One handler makes both cases: the picture of luna_whale is refused at once, that of
        // quantqueen is still on its way while the pixels are read.
        _service.override("GET", kFilePath, [](const RecordedRequest &request) {
            Reply reply = Reply::message(404, "No such file");
            if (request.param("id") == "avatar-quantqueen")
                reply.delay = 2s;
            return reply;
        });
        FollowingDialog *dialog = openFollowing();
        QVERIFY(dialog);
        for (const FollowedTrader &trader : dialog->traders()) {
            QVERIFY(!trader.avatar.isEmpty());
            // Only the refused picture is waited for. Waiting for the other as well would leave no
            // picture that is still loading.
            if (trader.username == "luna_whale")
                QTRY_VERIFY(!RemoteImages::instance().isLoading(UserService::avatarUrl(trader.avatar)));
            auto *avatar = row(trader.username)->findChild<RemoteIcon *>("traderAvatar");
            // Starting from full transparency, anything the widget paints leaves a pixel with an
            // alpha above 0.
            QImage drawn(avatar->size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            // DrawChildren alone leaves out the window background, which would otherwise fill the
            // image and hide the answer.
            avatar->render(&drawn, {}, {}, QWidget::DrawChildren);
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    QVERIFY2(qAlpha(drawn.pixel(x, y)) == 0, qPrintable(trader.username));
            }
        }
    }

    // Each running unfollow keeps its own row busy: the end of one leaves the other's spinner in place.
    void busyPerUsername()
    {
        // luna_whale is pressed second but answered first, after 50 ms against 400 ms, so the
        // calls end in the reverse of their order.
        _service.override("DELETE", kFollowPath, [](const RecordedRequest &request) {
            Reply reply = Reply::message(200, "Unfollowed");
            reply.delay = request.param("username") == "quantqueen" ? 400ms : 50ms;
            return reply;
        });
        FollowingDialog *dialog = openFollowing();
        QVERIFY(dialog);
        QTest::mouseClick(row("quantqueen")->findChild<QAbstractButton *>("unfollowButton"), Qt::LeftButton);
        QTest::mouseClick(row("luna_whale")->findChild<QAbstractButton *>("unfollowButton"), Qt::LeftButton);
        // Both are busy at once, which a single flag for the whole dialog could not tell apart.
        QVERIFY(dialog->isBusy("quantqueen") && dialog->isBusy("luna_whale"));
        QTRY_VERIFY(!row("luna_whale"));
        QVERIFY(dialog->isBusy("quantqueen"));
        QVERIFY(row("quantqueen")->findChild<QWidget *>("unfollowSpinner"));
        QTRY_VERIFY(!row("quantqueen"));
        // The busy mark goes together with the row and does not stay behind for the username.
        QVERIFY(!dialog->isBusy("quantqueen"));
    }

    void unfollowRefused()
    {
        _service.override("DELETE", kFollowPath, Reply::message(404, "User not found"));
        FollowingDialog *dialog = openFollowing();
        QVERIFY(dialog);
        QTest::mouseClick(row("luna_whale")->findChild<QAbstractButton *>("unfollowButton"), Qt::LeftButton);
        // The full stop shows whose text it is: the service sent "User not found", the dialog
        // shows its own words for a 404.
        QTRY_COMPARE(snackBarText(), QString("User not found."));
        QVERIFY(!dialog->isBusy("luna_whale"));
        QCOMPARE(rows().size(), 2);
        // The button is back in place of the spinner, so the unfollow can be tried again.
        QVERIFY(row("luna_whale")->findChild<QAbstractButton *>("unfollowButton"));
    }

    // A failed load offers "Retry"; the list comes with the next answer.
    void loadFailure()
    {
        _service.override("GET", kFollowingPath, Reply::message(500, "Down"));
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        FollowingDialog *dialog = openFollowing();
        QVERIFY(dialog);
        QCOMPARE(text("followingError"), QString("Could not load who you follow."));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).at(1).toString(), QString("Could not load who you follow."));
        _service.clearOverrides();
        QTest::mouseClick(window()->findChild<QAbstractButton *>("retryButton"), Qt::LeftButton);
        // The spinner returns within the click itself, so the user sees at once that the retry has
        // begun.
        QVERIFY(window()->findChild<QWidget *>("followingSpinner"));
        QTRY_COMPARE(dialog->traders().size(), 2);
        QCOMPARE(rows().size(), 2);
    }

    // A row tap closes the dialog first: back from the profile is the page under the dialog.
    void rowOpensProfile()
    {
        QVERIFY(openFollowing());
        // The point is counted from the row's top left corner; without one the click would go to
        // its middle.
        QTest::mouseClick(row("luna_whale"), Qt::LeftButton, {}, QPoint(60, 10));
        // The profile reaches the top only after the dialog has closed, hence the wait before the
        // pointer is taken.
        QTRY_VERIFY(qobject_cast<TraderProfileScreen *>(top()));
        auto *profile = qobject_cast<TraderProfileScreen *>(top());
        QTRY_VERIFY(profile->profile());
        QCOMPARE(profile->profile()->username, QString("luna_whale"));
        QTest::mouseClick(profile->findChild<QAbstractButton *>("backButton"), Qt::LeftButton);
        // A dialog left in the stack would come up here instead of the base page.
        QTRY_COMPARE(top()->objectName(), QString("basePage"));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::TraderTest);

#include "trader-test.moc"
