#include <QAbstractButton>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "hub-tests.h"
#include "platform/platform.h"
#include "screens/hub/hub-screen.h"
#include "screens/hub/idea-card.h"
#include "screens/hub/idea-composer-dialog.h"
#include "screens/shell/home-shell.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "widgets/load-state-view.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// Overridden where a test needs a slow or a failing upload, and counted where none may happen.
const QString kUpload = QStringLiteral("/api/3002/file/upload-file");
const QString kAssets = QStringLiteral("/api/3004/assets");
} // namespace

class IdeaComposerTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Holds the picture for as long as the test object lives; QTemporaryDir deletes it afterwards,
    // so the path stays good from one test to the next.
    QTemporaryDir _files;
    QString _screenshot;

    // The board, then the composer opened for a new idea or for one of the user's own.
    IdeaComposer *openComposer(const QString &editing = {})
    {
        // The wait for the first load matters when editing: before it there may be no cards to
        // search below.
        if (!openTab<HubScreen>(Tab::hub, {1400, 900}, boardLoaded))
            return nullptr;
        QAbstractButton *opener = nullptr;
        // Null is returned if the button is missing or no card has the id, so callers check the
        // result before they touch a field.
        if (editing.isEmpty()) {
            opener = find<QAbstractButton>("newIdeaButton");
        } else {
            // Buttons on different cards share one object name, so the lookup goes through the
            // card with the wanted id and not through the app.
            for (IdeaCard *card : _app->findChild<IdeaGrid *>("ideaGrid")->cards()) {
                if (card->idea().id == editing)
                    opener = card->findChild<QAbstractButton *>("editIdeaButton");
            }
        }
        if (!opener)
            return nullptr;
        QTest::mouseClick(opener, Qt::LeftButton);
        if (!testing::waitFor([this] { return composer() != nullptr; }))
            return nullptr;
        // Drops what the board's load has asked for, so that the counts in the tests start with
        // the open dialog.
        _service.clearRequests();
        return composer();
    }

    // Looked up anew at each call, so null means that the dialog is gone; the tests wait for that
    // as the sign that it closed.
    IdeaComposer *composer() const { return _app->findChild<IdeaComposer *>(); }
    // The composer's coin searches, apart from the dashboard's top assets, which load as their card enters.
    QList<standin::RecordedRequest> coinSearches() const
    {
        QList<standin::RecordedRequest> searches = _service.requestsTo(kAssets);
        searches.removeIf([](const standin::RecordedRequest &r) { return !r.query.hasQueryItem("search"); });
        return searches;
    }
    // Gives null when no descendant has both the name and the type. click() and write() use the
    // result as it is, so they need the composer to be open.
    template <typename T = QWidget> T *find(const QString &name) const { return _app->findChild<T *>(name); }
    bool shown(const QString &name) const
    {
        // A widget that does not exist counts as not shown, as does one whose parent is hidden, so
        // !shown() does not tell these cases apart.
        const QWidget *widget = find(name);
        return widget && widget->isVisible();
    }
    void click(const QString &name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    void write(const QString &title, const QString &description)
    {
        find<QLineEdit>("ideaTitleField")->setText(title);
        find<QPlainTextEdit>("ideaDescriptionField")->setPlainText(description);
    }
    // Sends key events, so the field takes the text as a user's typing, one character at a time;
    // setText() would not count as an edit by the user.
    void typeCoin(const QString &text)
    {
        auto *field = find<QLineEdit>("coinField");
        field->setFocus();
        // The first key then replaces the old text: with "bt" in the field, typing "btc" gives
        // "btc" and not "btbtc".
        field->selectAll();
        // An empty string has no keys to send, so Backspace deletes the selected text instead.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    // Folds the label and the empty box into one string, so a test can wait for either with a
    // single comparison.
    QString screenshotState() const
    {
        const auto *state = find<TextView>("screenshotState");
        return state && state->isVisible() ? state->text() : QStringLiteral("attach box");
    }
    // Finds writes of whatever method: an edit is a PATCH to a path below kIdeasPath, hence the
    // match by prefix, with just the GETs of the list left out.
    QList<standin::RecordedRequest> posts() const
    {
        QList<standin::RecordedRequest> found;
        for (const standin::RecordedRequest &request : _service.requests()) {
            if (request.path.startsWith(kIdeasPath) && request.method != "GET")
                found << request;
        }
        return found;
    }
    // Needs the chooser to answer with the path that init() sets, and returns once the upload is
    // over, so the token is there for a post that follows.
    void attach()
    {
        click("attachScreenshot");
        QTRY_COMPARE(screenshotState(), QString("Screenshot attached"));
    }

private slots:
    void initTestCase()
    {
        // Set on the class and so good for each composer opened later. The 50 ms waits below are
        // long enough for a search to have gone out only because this delay is short.
        IdeaComposer::searchDelay = 10ms;
        QVERIFY(_files.isValid());
        _screenshot = _files.filePath("shot.png");
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(QColor(0x6C63FF));
        // save() takes the format from the suffix of the file name, here PNG.
        QVERIFY(image.save(_screenshot));
    }

    void init()
    {
        // Posts and edits change this data, and each row of editing() expects idea-8 to have its
        // coin and its screenshot again.
        _service.data().hub = standin::HubData();
        // cancelledChooserChangesNothing() empties the path, so the chooser is set up again for
        // each test.
        _platform.imageChooser->path = _screenshot;
        _platform.imageChooser->fails = false;
        signInAfresh();
    }

    void cleanup()
    {
        QVERIFY(tearDown());
        // postsWithCoinAndScreenshot() switches to the light theme; the tests after it start in
        // the dark one again.
        await(ThemeController::setDark(true));
    }

    void refusesShortTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("error");
        // Blanks at the ends do not count: the six characters typed here are two once trimmed.
        QTest::newRow("title of two letters") << "  ab  "
                                              << "Long enough description"
                                              << "Give it a slightly longer title.";
        // When both texts are too short, the message is the one about the title.
        QTest::newRow("both short") << "ab"
                                    << "short"
                                    << "Give it a slightly longer title.";
        // The title's four letters pass. The description is thirteen characters as typed but nine
        // once trimmed, and is refused.
        QTest::newRow("nine characters") << "abcd"
                                         << "  123456789 \n"
                                         << "Add a bit more detail.";
    }

    void refusesShortTexts()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QVERIFY(openComposer());
        write(title, description);
        click("composerSubmit");
        QTRY_VERIFY(shown("composerError"));
        QTEST(find<TextView>("composerError")->text(), "error");
        // The dialog refuses the texts itself, before a request is made.
        QVERIFY(posts().isEmpty());
        QCOMPARE(find<QLineEdit>("ideaTitleField")->text(), title); // what was typed stays
    }

    // A new idea with a coin picked from the search and a screenshot uploaded; the board then reloads.
    void postsWithCoinAndScreenshot()
    {
        QVERIFY(openComposer());
        QVERIFY(!shown("coinResults"));
        QCOMPARE(screenshotState(), QString("attach box"));
        write("Alerts on funding", "Tell me when the funding rate flips sign.");
        // Part of the coin's name, not of its symbol, and enough to leave a single row.
        typeCoin("sola");
        QTRY_VERIFY(shown("coinResults"));
        const QList<QAbstractButton *> rows = _app->findChildren<QAbstractButton *>("coinRow");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->accessibleName(), QString("SOL, Solana"));
        QCOMPARE(coinSearches().last().query.toString(), QString("page=1&limit=8&search=sola"));
        // The coin search goes out without the user's authorization, though the user is signed in.
        QVERIFY(coinSearches().last().header("Authorization").isEmpty());
        QTest::mouseClick(rows.first(), Qt::LeftButton);
        // Picking a row puts the coin's symbol in the field, not the text that was searched for,
        // and closes the list.
        QCOMPARE(find<QLineEdit>("coinField")->text(), QString("SOL"));
        QTRY_VERIFY(!shown("coinResults"));
        attach();
        QTest::qWait(300); // the dialog's entrance
        testing::saveShot(_app.get(), "hub-composer-dark");
        // The theme changes with the dialog open, so the second shot has the same filled-in form
        // in the other colours.
        await(ThemeController::setDark(false));
        QTest::qWait(600);
        testing::saveShot(_app.get(), "hub-composer-light");

        click("composerSubmit");
        QTRY_VERIFY(!composer());
        QCOMPARE(posts().size(), 1);
        const QJsonObject body = posts().first().body.toObject();
        QCOMPARE(body.value("title").toString(), QString("Alerts on funding"));
        // The test picks no category, so this is what the dialog sends by itself.
        QCOMPARE(body.value("category").toString(), QString("feature"));
        QCOMPARE(body.value("assetSymbol").toString(), QString("SOL"));
        const QString token = body.value("imageToken").toString();
        QVERIFY(_service.data().user.files.contains(token));
        // The board reloads after the post (a look before it may read the list as well).
        QTRY_VERIFY(_service.requestsTo(kIdeasPath).last().method == "GET");
        auto *board = _app->findChild<IdeaGrid *>("ideaGrid");
        // The GET is recorded before its reply has been turned into cards, so the count is waited
        // for as well.
        QTRY_COMPARE(board->cards().size(), 13);
    }

    void postWaitsForTheUpload()
    {
        QVERIFY(openComposer());
        // The 300 ms leave time to click "Post idea" and look at the buttons while the upload is
        // still running.
        _service.override("POST", kUpload, [](const standin::RecordedRequest &) {
            return Reply{.status = 201, .body = R"({"data":"slow-file"})", .delay = 300ms};
        });
        // The fixed reply hands out a token without storing a file, so the file is entered here
        // under the same name.
        _service.data().user.files.insert("slow-file", {});
        write("Slow upload", "Post this once the picture is up.");
        click("attachScreenshot");
        QTRY_COMPARE(screenshotState(), QString("Uploading…"));
        click("composerSubmit");
        QTRY_VERIFY(!find<PrimaryButton>("composerSubmit")->isEnabled());
        QVERIFY(!find<QAbstractButton>("composerCancel")->isEnabled());
        // None yet, then one without another click: the dialog keeps the post back until it has
        // the token, and sends it once.
        QCOMPARE(posts().size(), 0);
        QTRY_COMPARE(posts().size(), 1);
        QCOMPARE(posts().first().body.toObject().value("imageToken").toString(), QString("slow-file"));
        QTRY_VERIFY(!composer());
    }

    // Editing an idea that has a coin and a screenshot: what each change sends.
    void editing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject texts{{"title", "Ledger address book"},
                                {"description",
                                 "Keep the withdrawal addresses I use often with a label, so I don't "
                                 "paste them every time."}};
        // An empty assetSymbol says that the coin was taken off, while a body without the key says
        // nothing about the coin. imageToken works the same way below.
        QJsonObject clearedCoin = texts;
        clearedCoin.insert("assetSymbol", "");
        QJsonObject removedImage = texts;
        removedImage.insert("imageToken", "");
        QTest::newRow("untouched") << "untouched" << texts;
        // Typing alone chooses no coin: as long as no row is picked, the body is the one of an
        // untouched idea.
        QTest::newRow("typed another coin") << "typed" << texts;
        QTest::newRow("cleared the coin") << "cleared" << clearedCoin;
        QTest::newRow("removed the screenshot") << "removed" << removedImage;
        // The new token is not known beforehand, so editing() checks it apart and expects nothing
        // else to be left in the body.
        QTest::newRow("removed, then a new one") << "replaced" << QJsonObject();
        // The failed upload takes back the removal too, so the body has no imageToken.
        QTest::newRow("removed, then a failed upload") << "failed" << texts;
    }

    void editing()
    {
        QFETCH(QString, change);
        QVERIFY(openComposer("idea-8"));
        QCOMPARE(find<TextView>("dialogTitle")->text(), QString("Edit idea"));
        QCOMPARE(find<QLineEdit>("coinField")->text(), QString("USDT"));
        QCOMPARE(screenshotState(), QString("Current screenshot"));
        if (change == "typed") {
            typeCoin("ETH");
            QTRY_VERIFY(shown("coinResults"));
        } else if (change == "cleared") {
            click("clearCoin");
            QCOMPARE(find<QLineEdit>("coinField")->text(), QString());
        } else if (change != "untouched") {
            // "removed", "replaced" and "failed" all begin by taking the current screenshot off;
            // the last two go on from the empty box.
            click("removeScreenshot");
            QTRY_COMPARE(screenshotState(), QString("attach box"));
        }
        if (change == "replaced")
            attach();
        if (change == "failed") {
            _service.override("POST", kUpload, Reply::message(500, "disk full"));
            click("attachScreenshot");
            QTRY_VERIFY(shown("composerError"));
            QCOMPARE(find<TextView>("composerError")->text(), QString("Could not upload the image."));
            // The idea's own screenshot is back, although it had been removed before the failed
            // upload.
            QTRY_COMPARE(screenshotState(), QString("Current screenshot"));
        }
        click("composerSubmit");
        QTRY_VERIFY(!composer());
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().method, QByteArray("PATCH"));
        QCOMPARE(posts().first().path, kIdeasPath + "/idea-8");
        QJsonObject body = posts().first().body.toObject();
        // take() checks the token and drops it in one step. With the two texts gone as well, a key
        // that should not be there, such as assetSymbol, would still fail the comparison with the
        // empty object.
        if (change == "replaced") {
            QVERIFY(_service.data().user.files.contains(body.take("imageToken").toString()));
            body.remove("title");
            body.remove("description");
        }
        QTEST(body, "body");
    }

    // Blanks search nothing; emptying the field ends the search; only the newest search shows.
    void coinSearch()
    {
        QVERIFY(openComposer());
        typeCoin("   ");
        // Five times the search delay, so a search for blanks would have gone out by now.
        QTest::qWait(50);
        QCOMPARE(coinSearches().size(), 0);
        QVERIFY(!shown("coinSearching"));
        QVERIFY(!shown("coinResults"));

        // The reply for "bt" takes 300 ms and the one for "btc" comes at once, so the older search
        // is answered last.
        _service.override("GET", kAssets, [](const standin::RecordedRequest &request) {
            const bool slow = request.query.queryItemValue("search") == "bt";
            return Reply{.body = slow ? R"({"data":{"data":[{"symbol":"OLD","name":"Late reply"}]}})"
                                      : R"({"data":{"data":[{"symbol":"BTC","name":"Bitcoin"}]}})",
                         .delay = slow ? 300ms : 0ms};
        });
        typeCoin("bt");
        // The slow search has to be on its way before more is typed, or there would be no late
        // reply to ignore.
        QTRY_COMPARE(coinSearches().size(), 1);
        QVERIFY(shown("coinSearching"));
        typeCoin("btc");
        QTRY_VERIFY(shown("coinResults"));
        QTest::qWait(400); // the slow first reply is in
        const QList<QAbstractButton *> rows = _app->findChildren<QAbstractButton *>("coinRow");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->accessibleName(), QString("BTC, Bitcoin"));

        // Checked without waiting: the sign of a search shows as soon as a letter is typed, before
        // the delay is over, and goes as soon as the field is empty.
        typeCoin("e");
        QVERIFY(shown("coinSearching"));
        typeCoin("");
        QVERIFY(!shown("coinSearching"));
        QVERIFY(!shown("coinResults"));
        QVERIFY(!shown("clearCoin"));
    }

    // A post whose reply cannot be read may have gone through: the user's ideas load again, and one not
    // there may be posted again.
    void failedPostStaysOpen()
    {
        QVERIFY(openComposer());
        _service.override("POST", kIdeasPath, Reply{.body = "not JSON", .contentType = "text/plain"});
        write("A good title", "And a description that is long enough.");
        click("composerSubmit");
        QTRY_VERIFY(shown("composerError"));
        QCOMPARE(find<TextView>("composerError")->text(),
                 QString("Your idea did not go through. You can send it again."));
        // The button is enabled again for another try, with the dialog still open.
        QTRY_VERIFY(find<PrimaryButton>("composerSubmit")->isEnabled());
        // The user's ideas before the post, the post, and the user's ideas after it.
        QCOMPARE(_service.requestsTo(kIdeasPath).size(), 3);
        QCOMPARE(_service.requestsTo(kIdeasPath).last().method, QByteArray("GET"));
        click("composerCancel");
        QTRY_VERIFY(!composer());
        QTest::qWait(50);
        QCOMPARE(_service.requestsTo(kIdeasPath).size(), 3); // no reload after "Cancel"
    }

    void cancelledChooserChangesNothing()
    {
        QVERIFY(openComposer());
        // No path stands for a chooser closed without a choice, which is not an error: the box
        // stays and no message shows.
        _platform.imageChooser->path.reset();
        click("attachScreenshot");
        QTest::qWait(50);
        QCOMPARE(screenshotState(), QString("attach box"));
        QVERIFY(!shown("composerError"));
        QCOMPARE(_service.requestsTo(kUpload).size(), 0);
    }

    void readOut()
    {
        QVERIFY(openComposer());
        // Role and name have to match together, so a field that shows its label but does not pass
        // it on as its name would fail here.
        const auto reaches = [this](QAccessible::Role role, const QString &name) {
            return testing::reachesShown(_app.get(), role, name);
        };
        QVERIFY(reaches(QAccessible::Heading, "New idea"));
        QVERIFY(reaches(QAccessible::EditableText, "Title"));
        QVERIFY(reaches(QAccessible::EditableText, "Description"));
        QVERIFY(reaches(QAccessible::EditableText, "Coin"));
        QVERIFY(reaches(QAccessible::Button, "Attach a screenshot (optional)"));
        QVERIFY(reaches(QAccessible::Button, "Cancel"));
        QVERIFY(reaches(QAccessible::Button, "Post idea"));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::IdeaComposerTest);

#include "idea-composer-test.moc"
