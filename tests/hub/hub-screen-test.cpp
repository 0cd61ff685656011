#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "hub-tests.h"
#include "screens/community/trader-profile-screen.h"
#include "screens/hub/hub-screen.h"
#include "screens/hub/idea-card.h"
#include "screens/shell/home-shell.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "widgets/app-toast.h"
#include "widgets/load-state-view.h"
#include "widgets/snack-bar.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// The title is the same for whatever id is given, so tests that answer with this idea compare only
// its counts and flags.
QJsonObject ideaJson(const QString &id, int up, int down, bool hasUp, bool hasDown)
{
    return {{"id", id},
            {"title", "Funding rate column in positions"},
            {"upvotes", up},
            {"downvotes", down},
            {"hasUpvoted", hasUp},
            {"hasDownvoted", hasDown}};
}
} // namespace

// QObject has to be the first base for moc to accept the class. QTest runs the private slots as
// tests, apart from initTestCase, init, cleanup and the _data functions, which it calls around
// them.
class HubScreenTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Waits until boardLoaded holds, which a failed load also satisfies. The default width is
    // enough for four columns; narrowWindow passes a smaller one.
    HubScreen *openBoard(QSize size = {1400, 900}) { return openTab<HubScreen>(Tab::hub, size, boardLoaded); }

    LoadStateView *body() const { return _app->findChild<LoadStateView *>("hubBody"); }
    IdeaGrid *grid() const { return _app->findChild<IdeaGrid *>("ideaGrid"); }
    QList<IdeaCard *> cards() const { return grid()->cards(); }
    // Searches the grid's present cards at every call and gives null when the id is gone, which is
    // how deletes() sees that a card was removed.
    IdeaCard *card(const QString &id) const
    {
        for (IdeaCard *each : cards()) {
            if (each->idea().id == id)
                return each;
        }
        return nullptr;
    }
    // Gives null when the card has no such button; showsTheBoard relies on that to prove that
    // another user's idea offers no edit or delete.
    static QAbstractButton *button(QWidget *in, const QString &name)
    {
        return in->findChild<QAbstractButton *>(name);
    }
    static QString votes(IdeaCard *card)
    {
        const Idea &idea = card->idea();
        return QStringLiteral("%1%2/%3%4")
            .arg(idea.upvotes)
            .arg(idea.hasUpvoted ? "*" : "")
            .arg(idea.downvotes)
            .arg(idea.hasDownvoted ? "*" : "");
    }
    // The press and release are delivered before this returns, so the next line can check what the
    // card shows ahead of the service's reply.
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void clickNamed(const QString &name) { click(_app->findChild<QWidget *>(name)); }
    QList<standin::RecordedRequest> loads() const { return _service.requestsTo(kIdeasPath); }
    // Waits for a load of the board to end.
    bool loaded(qsizetype count)
    {
        // Both conditions are needed. Just after a click the body may still show the previous
        // content, so its state alone would pass too early; the request alone would pass before
        // the reply is in. The count is the total for the test, with the load made by opening the
        // board as number one.
        return testing::waitFor([this, count] {
            return loads().size() >= count && body()->state() != LoadStateView::State::loading;
        });
    }
    void search(const QString &text)
    {
        auto *field = _app->findChild<QLineEdit *>("ideaSearch");
        // Setting the text starts no load by itself; the Return key does. chipsAndSearch uses the
        // same fact to leave a text in the field for a chip to pick up.
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private slots:
    // Toasts stay for a minute, so one cannot vanish before a slow run has read its text.
    void initTestCase() { AppToast::lifetime = 60s; }

    void init()
    {
        _service.data().hub = standin::HubData();
        signInAfresh();
    }

    void cleanup()
    {
        QVERIFY(tearDown());
        // showsTheBoard switches to the light look, and the theme outlives the window, so the dark
        // one is put back for the tests that follow.
        await(ThemeController::setDark(true));
    }

    // The demo board, top ideas first, in four columns; only the user's own ideas can be edited or deleted.
    void showsTheBoard()
    {
        QVERIFY(openBoard());
        QCOMPARE(body()->state(), LoadStateView::State::content);
        // Opening the board must ask exactly once, for the first page of 20. The demo data holds
        // 12 ideas, so they all fit on it.
        QCOMPARE(loads().size(), 1);
        QCOMPARE(loads().first().query.toString(), QString("sort=top&page=1&limit=20"));
        QCOMPARE(cards().size(), 12);
        QCOMPARE(cards().first()->idea().title, QString("Dark mode for the trade panel"));
        QCOMPARE(grid()->columns(), 4);
        IdeaCard *mine = card("idea-4");
        QVERIFY(button(mine, "editIdeaButton") && button(mine, "deleteIdeaButton"));
        IdeaCard *theirs = card("idea-1");
        QVERIFY(!button(theirs, "editIdeaButton") && !button(theirs, "deleteIdeaButton"));
        QVERIFY(theirs->findChild<QWidget *>("ideaScreenshot"));
        QVERIFY(!mine->findChild<QWidget *>("ideaScreenshot"));
        QCOMPARE(theirs->findChild<TextView *>("ideaStatus")->text(), QString("In progress"));
        QCOMPARE(theirs->findChild<QAbstractButton *>("ideaAuthor")->text(), QString("quantqueen · 1d ago"));
        QCOMPARE(button(theirs, "upvoteButton")->accessibleName(),
                 "Upvote '" + theirs->idea().title + "' (48)");
        QCOMPARE(button(mine, "deleteIdeaButton")->accessibleName(),
                 "Delete idea '" + mine->idea().title + "'");
        QCOMPARE(button(theirs, "upvoteButton")->accessibleDescription(), QString("You upvoted this idea"));
        QCOMPARE(card("idea-2")->findChild<TextView *>("ideaCoin")->text(), QString("SOL"));
        // The cards of a row are as tall as the tallest, and a short last row keeps the column width.
        QTRY_VERIFY(cards().at(0)->height() == cards().at(3)->height());
        // With four columns, card 8 opens the third row, so this compares the first cards of two
        // different rows.
        QCOMPARE(cards().at(8)->width(), cards().at(0)->width());
        QTest::qWait(300); // screenshots arrive
        testing::saveShot(_app.get(), "hub-board-dark");
        await(ThemeController::setDark(false));
        QTest::qWait(600); // the change of look fades in
        testing::saveShot(_app.get(), "hub-board-light");
    }

    // Each pair of rows sits on the two sides of a breakpoint: 1000 is the first width with four
    // columns, 720 with three and 460 with two.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000") << 1000 << 4;
        QTest::newRow("999") << 999 << 3;
        QTest::newRow("720") << 720 << 3;
        QTest::newRow("719") << 719 << 2;
        QTest::newRow("460") << 460 << 2;
        QTest::newRow("459") << 459 << 1;
    }

    void columns()
    {
        QFETCH(int, width);
        QTEST(IdeaGrid::columnsFor(width), "columns");
    }

    void narrowWindow()
    {
        QVERIFY(openBoard({820, 760}));
        // The column count follows from the laid-out width, which may settle after the board has
        // loaded, so the check retries. 780 lies between the breakpoints 720 and 1000.
        QTRY_COMPARE(grid()->columns(), 3); // 780 px of board
        search("mode");                     // finds one idea: one card in a row of three
        QVERIFY(loaded(2));
        QCOMPARE(cards().size(), 1);
        // A lone card must not stretch over the row. A third of the grid is about 260 px, and the
        // gaps between columns make the card a little narrower still.
        QTRY_VERIFY(cards().first()->width() < grid()->width() / 3);
    }

    void timeAgo_data()
    {
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<QString>("text");
        // The same moment is built again in timeAgo(); the two have to stay equal, or the expected
        // texts no longer fit. Local time is used because the older dates are written out as
        // calendar days.
        const QDateTime now(QDate(2026, 4, 20), QTime(12, 0), Qt::LocalTime);
        QTest::newRow("30 s") << now.addSecs(-30) << "just now";
        // A creation time ahead of the user's clock reads as "just now" instead of a negative age.
        QTest::newRow("future") << now.addSecs(600) << "just now";
        QTest::newRow("90 s") << now.addSecs(-90) << "1m ago";
        QTest::newRow("59 min") << now.addSecs(-59 * 60) << "59m ago";
        // Units are rounded down: 36 hours are one full day, just as 90 seconds are one full
        // minute.
        QTest::newRow("36 h") << now.addSecs(-36 * 3600) << "1d ago";
        QTest::newRow("6 days") << now.addDays(-6) << "6d ago";
        // Older ideas get a date, with the year added only when it differs from that of now.
        QTest::newRow("8 days") << QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::LocalTime) << "Mar 5";
        QTest::newRow("last year") << QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::LocalTime)
                                   << "Mar 5 2024";
        QTest::newRow("none") << QDateTime() << "";
    }

    void timeAgo()
    {
        QFETCH(QDateTime, createdAt);
        const QDateTime now(QDate(2026, 4, 20), QTime(12, 0), Qt::LocalTime);
        // The column holds a plain QDateTime, so an invalid one stands for an idea without a
        // creation time and is turned into an empty optional here.
        const std::optional<QDateTime> time = createdAt.isValid() ? std::optional(createdAt) : std::nullopt;
        QTEST(HubScreen::timeAgo(time, now), "text");
    }

    // The chips and the search field: the same chip again loads nothing, Enter loads with the text.
    void chipsAndSearch()
    {
        QVERIFY(openBoard());
        clickNamed("topSort");
        // Nothing should happen, so there is nothing to wait for; the pause gives an unwanted load
        // time to show up in the count.
        QTest::qWait(50);
        QCOMPARE(loads().size(), 1);
        QVERIFY(_app->findChild<QAbstractButton *>("topSort")->isChecked());
        clickNamed("newSort");
        QVERIFY(loaded(2));
        QCOMPARE(loads().last().query.toString(), QString("sort=new&page=1&limit=20"));
        QCOMPARE(cards().first()->idea().id, QString("idea-11")); // the newest
        QVERIFY(!_app->findChild<QAbstractButton *>("topSort")->isChecked());

        _app->findChild<QLineEdit *>("ideaSearch")->setText("alerts");
        clickNamed("mineScope"); // the text applies to a load started by a chip
        QVERIFY(loaded(3));
        QCOMPARE(loads().last().query.toString(), QString("sort=new&page=1&limit=20&q=alerts&mine=true"));
        // With the user's own ideas selected, the empty text speaks of their posts even though a
        // search text is set too.
        QCOMPARE(body()->message(), QString("You haven't posted any ideas yet."));

        // A search of blanks counts as none: q disappears from the query, while the chosen sort
        // and scope stay.
        search("   ");
        QVERIFY(loaded(4));
        QCOMPARE(loads().last().query.toString(), QString("sort=new&page=1&limit=20&mine=true"));
        QCOMPARE(cards().size(), 2);

        clickNamed("allScope");
        QVERIFY(loaded(5));
        // Set only after the fifth load has ended, so that the chip's load gets the demo board and
        // just the search gets the empty list.
        _service.override("GET", kIdeasPath, Reply::json(QJsonObject{{"items", QJsonArray()}}));
        search("nothing like this");
        QVERIFY(loaded(6));
        QCOMPARE(body()->message(), QString("No ideas yet — be the first!"));
    }

    void failedLoadAndRetry()
    {
        // The override has to be in place before the board opens, because opening it sends the
        // first request.
        _service.override("GET", kIdeasPath, Reply::message(503, "The board is resting."));
        QVERIFY(openBoard());
        QCOMPARE(body()->state(), LoadStateView::State::error);
        QCOMPARE(body()->message(), QString("The board is resting."));
        _service.clearOverrides();
        // Emitting the view's signal tests the board's reaction without depending on how the view
        // offers the retry.
        emit body()->retry();
        QVERIFY(loaded(2));
        QCOMPARE(cards().size(), 12);
    }

    // A vote shows at once; the service's idea then decides.
    void votes()
    {
        QVERIFY(openBoard());
        IdeaCard *idea = card("idea-3");
        QCOMPARE(votes(idea), QString("27/1"));
        // The 200 ms delay leaves time to see the board's own count of 28 first. The reply says
        // 30, a number the board could not reach by counting, so seeing it proves that the reply
        // was applied.
        _service.override(
            "POST", kIdeasPath + "/:id/upvote",
            Reply{.body =
                      QJsonDocument(QJsonObject{{"data", ideaJson("idea-3", 30, 1, true, false)}}).toJson(),
                  .delay = 200ms});
        click(button(idea, "upvoteButton"));
        QCOMPARE(votes(idea), QString("28*/1"));
        QCOMPARE(button(idea, "upvoteButton")->accessibleName(), "Upvote '" + idea->idea().title + "' (28)");
        QTRY_COMPARE(votes(idea), QString("30*/1"));

        // Switching to a down-vote withdraws the up-vote in the same step.
        _service.clearOverrides();
        click(button(idea, "downvoteButton"));
        QCOMPARE(votes(idea), QString("29/2*"));
        QTRY_COMPARE(_service.requestsTo(kIdeasPath + "/idea-3/downvote").size(), 1);
        QTRY_COMPARE(votes(idea), QString("27/2*")); // the stand-in's own count
    }

    // Two quick taps: the card turns on and off again; the late first reply is dropped.
    void onlyTheLatestVoteApplies()
    {
        QVERIFY(openBoard());
        int calls = 0;
        // The first reply says 28 with the vote set and takes 300 ms; the second says 27 without
        // it and comes at once. They therefore arrive in reverse order, and applying the older one
        // would turn the card back on.
        _service.override("POST", kIdeasPath + "/:id/upvote", [&calls](const standin::RecordedRequest &) {
            ++calls;
            const bool first = calls == 1;
            return Reply{
                .status = 201,
                .body =
                    QJsonDocument(QJsonObject{{"data", ideaJson("idea-3", first ? 28 : 27, 1, first, false)}})
                        .toJson(),
                .delay = first ? 300ms : 0ms};
        });
        IdeaCard *idea = card("idea-3");
        click(button(idea, "upvoteButton"));
        QCOMPARE(votes(idea), QString("28*/1"));
        click(button(idea, "upvoteButton"));
        QCOMPARE(votes(idea), QString("27/1"));
        QTRY_COMPARE(calls, 2);
        // Longer than the first reply's 300 ms, so that a late change would have happened by now.
        QTest::qWait(450); // both replies are in
        QCOMPARE(votes(idea), QString("27/1"));
        QCOMPARE(toastText(), QString());
    }

    void failedVoteIsTakenBack()
    {
        QVERIFY(openBoard());
        IdeaCard *idea = card("idea-1"); // already up-voted by the user
        _service.override("POST", kIdeasPath + "/:id/downvote", Reply::message(500, "Voting is closed."));
        click(button(idea, "downvoteButton"));
        // The down-vote replaces the up-vote at once, 48 to 47 and 2 to 3; the refusal must then
        // restore both counts and both flags.
        QCOMPARE(votes(idea), QString("47/3*"));
        QTRY_COMPARE(toastText(), QString("Voting is closed."));
        QCOMPARE(votes(idea), QString("48*/2"));

        // A failed vote followed by another one on the same idea: the later one decides, without a toast.
        AppToast::current()->deleteLater();
        // The first toast has to be gone, since the empty toast text at the end is to prove that
        // the second failure showed none.
        QTRY_VERIFY(!AppToast::current());
        _service.override("POST", kIdeasPath + "/:id/downvote",
                          Reply{.status = 500, .body = R"({"message":"late"})", .delay = 300ms});
        click(button(idea, "downvoteButton"));
        _service.override("POST", kIdeasPath + "/:id/upvote",
                          Reply::json(ideaJson("idea-1", 47, 2, false, false)));
        click(button(idea, "upvoteButton"));
        QTRY_COMPARE(votes(idea), QString("47/2"));
        QTest::qWait(400);
        QCOMPARE(votes(idea), QString("47/2"));
        QCOMPARE(toastText(), QString());
    }

    void deletes()
    {
        QVERIFY(openBoard());
        _service.override("DELETE", kIdeasPath + "/:id", Reply::message(500, "Could not delete your idea."));
        click(button(card("idea-4"), "deleteIdeaButton"));
        QTRY_COMPARE(toastText(), QString("Could not delete your idea."));
        // A refused delete leaves the card on the board, and the same button works again
        // afterwards.
        QVERIFY(card("idea-4"));
        _service.clearOverrides();
        click(button(card("idea-4"), "deleteIdeaButton"));
        QTRY_VERIFY(!card("idea-4"));
        QCOMPARE(toastText(), QString("Idea deleted"));
        QCOMPARE(cards().size(), 11);
        QVERIFY(!_service.data().hub.find("idea-4"));
    }

    void authorLine()
    {
        QJsonObject anonymous{{"id", "x-1"}, {"username", ""}, {"title", "Anonymous"}};
        QJsonObject named{{"id", "x-2"}, {"username", "luna_whale"}, {"title", "Named"}};
        _service.override("GET", kIdeasPath,
                          Reply::json(QJsonObject{{"items", QJsonArray{anonymous, named}}}));
        QVERIFY(openBoard());
        auto *anon = card("x-1")->findChild<QAbstractButton *>("ideaAuthor");
        // The empty name becomes "anon", and without a creation time nothing follows the dot.
        // There is no profile to open, so the button is disabled.
        QCOMPARE(anon->text(), QString("anon · "));
        QVERIFY(!anon->isEnabled());
        auto *author = card("x-2")->findChild<QAbstractButton *>("ideaAuthor");
        QVERIFY(author->isEnabled());
        click(author);
        // The author's profile opens over the board, for the last 30 days.
        QTRY_VERIFY(_app->findChild<TraderProfileScreen *>());
        auto *profile = _app->findChild<TraderProfileScreen *>();
        // The screen exists before its data has arrived, so the profile is waited for separately
        // before it is read.
        QTRY_VERIFY(profile->profile());
        QCOMPARE(profile->profile()->username, QString("luna_whale"));
        QCOMPARE(profile->findChild<TextView *>("profileSubtitle")->text(), QString("Last 30 days overview"));
    }

    // A screenshot that cannot be had leaves no room behind.
    void missingScreenshot()
    {
        const QJsonObject missing{{"id", "x-1"}, {"title", "Missing"}, {"imageToken", "no-such-file"}};
        const QJsonObject present{{"id", "x-2"}, {"title", "Present"}, {"imageToken", "idea-shot-chart"}};
        _service.override("GET", kIdeasPath,
                          Reply::json(QJsonObject{{"items", QJsonArray{missing, present}}}));
        QVERIFY(openBoard());
        auto *broken = card("x-1")->findChild<QWidget *>("ideaScreenshot");
        auto *shown = card("x-2")->findChild<QWidget *>("ideaScreenshot");
        // The widget is hidden and not deleted, so the pointer taken earlier can still be asked.
        QTRY_VERIFY(broken->isHidden());
        QTRY_VERIFY(shown->isVisible());
        // The good screenshot may already be visible before its download ends; a second look after
        // a pause shows that it stays.
        QTest::qWait(100);
        QVERIFY(shown->isVisible());
    }

    // The board read out: heading, controls, each card's title and its buttons.
    void readOut()
    {
        QVERIFY(openBoard());
        // Binds the window, so that each check below names just a role and the exact text to be
        // read out.
        const auto reaches = [this](QAccessible::Role role, const QString &name) {
            return testing::reachesShown(_app.get(), role, name);
        };
        QVERIFY(reaches(QAccessible::Heading, "Idea Hub"));
        QVERIFY(
            reaches(QAccessible::StaticText, "Suggest a feature, report a bug, upvote what matters to you."));
        QVERIFY(reaches(QAccessible::Button, "New idea"));
        // The scope and sort chips are read out as radio buttons. The chip's name is passed as the
        // message, so a failure tells which one was not reached.
        for (const char *chip : {"All ideas", "My ideas", "Top ideas first", "Newest ideas first"})
            QVERIFY2(reaches(QAccessible::RadioButton, chip), chip);
        // reaches() answers only whether a node is there; the checked state has to be read from
        // the node itself.
        const testing::AccessibleNode top =
            testing::findAccessible(_app.get(), [](const testing::AccessibleNode &node) {
                return node.name == QLatin1String("Top ideas first");
            });
        QVERIFY(top.state.checkable && top.state.checked);
        QVERIFY(reaches(QAccessible::EditableText, "Search ideas"));
        QVERIFY(reaches(QAccessible::Heading, "Dark mode for the trade panel"));
        const QString theirs = card("idea-1")->idea().title;
        const QString mine = card("idea-4")->idea().title;
        QVERIFY(reaches(QAccessible::Button, "Upvote '" + theirs + "' (48)"));
        QVERIFY(reaches(QAccessible::Button, "Downvote '" + theirs + "' (2)"));
        QVERIFY(reaches(QAccessible::Button, "Edit idea '" + mine + "'"));
        QVERIFY(reaches(QAccessible::Button, "Delete idea '" + mine + "'"));
        QVERIFY(reaches(QAccessible::Button, "quantqueen · 1d ago"));
        QVERIFY(reaches(QAccessible::StaticText, "In progress"));
    }
};

} // namespace talvix

// Stands outside the namespace, hence the qualified name. The .moc include below is needed because
// a Q_OBJECT class is defined in this source file.
TALVIX_TEST(talvix::HubScreenTest);

#include "hub-screen-test.moc"
