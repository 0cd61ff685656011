#include <QAccessible>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "core/method-channel.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/pixels.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/markets/markets-screen.h"
#include "screens/shell/app-dock.h"
#include "screens/shell/command-palette.h"
#include "screens/shell/home-shell.h"
#include "screens/shell/session-ring.h"
#include "services/account/auth.service.h"
#include "services/account/user.service.h"
#include "services/notifications/notification.service.h"
#include "services/shell/currency.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "trading-app.h"
#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"
#include "widgets/avatar-view.h"
#include "widgets/fade-slide-in.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;

namespace {

// Whether some pixel of a view drawn on its own has this colour but for rounding.
bool shows(QWidget *view, const QColor &colour)
{
    // Grabbing the view by itself leaves out its neighbours, so a match comes from this view or
    // its children.
    const QImage image = view->grab().toImage();
    return testing::anyPixel(image, image.rect(), colour);
}

// The order matters as well as the wording. Tests address entries by row, and the first seven rows
// follow the tab numbers: row 2 is Markets and tab 2, row 6 is Settings and tab 6.
const QStringList kAllCommands{"Go to Dashboard",   "Go to Wallets", "Go to Markets",
                               "Go to Leaderboard", "Go to Hub",     "Go to Notifications",
                               "Go to Settings",    "Toggle theme"};
} // namespace

// Qt Test runs the private slots in order of declaration, with init and cleanup around each data
// row. A slot ending in _data supplies the rows for the slot it is named after. The members with a
// leading underscore are inherited from the fixture.
class HomeTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Searches the whole window by object name and gives null when nothing matches. Callers use
    // the result unchecked, so renaming an object in the shell means renaming it here.
    template <typename T = QWidget> T *find(const QString &name) const { return _app->findChild<T *>(name); }

    FadeSlideIn *dockEntrance() const
    {
        // The search stops at direct children so that a FadeSlideIn deeper down, such as one
        // inside a tab's screen, is not mistaken for the dock's.
        return _shell->findChild<FadeSlideIn *>(QString(), Qt::FindDirectChildrenOnly);
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // The key goes to whichever widget has the focus, as a user's would, so a shortcut must
        // work from there. The window has to be open with something focused.
        QTest::keyClick(_app->focusWidget(), Qt::Key(key), modifiers);
    }

    // Gives null if the shortcut opened nothing. Callers often keep the result in a QPointer,
    // which turns null when the palette is deleted; that is how they see it close.
    CommandPalette *openPalette()
    {
        press(Qt::Key_K);
        return _app->findChild<CommandPalette *>();
    }

    QStringList offered() const
    {
        // Reading the model rather than the painted list also counts entries scrolled out of view.
        // The palette must be open, or there is no list to find.
        const QAbstractItemModel *model = find<QListView>(QStringLiteral("commandList"))->model();
        QStringList titles;
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row, 0).data().toString();
        return titles;
    }

private slots:
    void init()
    {
        // Drops canned answers such as the unread count that unreadBadge installs, which would
        // otherwise reach later tests.
        _service.clearOverrides();
        _service.data().notifications.setUnreadCount(QStringLiteral("u-1001"), 3);
        // ringFollowsTheSession sets a lifetime of more than two hours, so the short one is put
        // back here, before signing in.
        _service.data().auth.accessLifetime = 15min;
        SourceMode::set(false);
        // Tests may leave the light look on, as the palette's theme command does, and several
        // later checks rely on starting dark.
        await(ThemeController::setDark(true));
        signIn();
    }

    // A false result from tearDown counts as a failure of the test that just ran.
    void cleanup() { QVERIFY(tearDown()); }

    // A tab's screen is made on its first visit and then kept, whichever way the user comes back.
    void tabsAreMadeOnceAndKeptAlive()
    {
        QVERIFY(openHome({1400, 900}));
        // A QPointer would turn null if the shell deleted the screen on leaving the tab, which a
        // plain pointer could not show.
        QPointer<QWidget> dashboard = _shell->tabScreen(Tab::dashboard);
        QTRY_VERIFY(dashboard->isAncestorOf(_app->focusWidget())); // the keyboard starts on the tab
        QVERIFY(qobject_cast<DashboardScreen *>(dashboard));
        // Starts at 1 because the dashboard, tab 0, is made on opening. The others must still be
        // null.
        for (int tab = 1; tab < kTabCount; ++tab)
            QVERIFY(!_shell->tabScreen(Tab(tab)));

        // The digit is one more than the tab's number: Ctrl+3 selects tab 2, Markets.
        press(Qt::Key_3);
        QCOMPARE(_shell->currentTab(), Tab::markets);
        QPointer<QWidget> markets = _shell->tabScreen(Tab::markets);
        QVERIFY(qobject_cast<MarketsScreen *>(markets));
        QVERIFY(markets->isVisible());
        QVERIFY(!dashboard->isVisible());

        // The same shortcut must work with Meta as well as with Ctrl.
        press(Qt::Key_1, Qt::MetaModifier);
        QCOMPARE(_shell->currentTab(), Tab::dashboard);
        QCOMPARE(_shell->tabScreen(Tab::dashboard), dashboard.data());
        QVERIFY(dashboard->isVisible());
        QVERIFY(markets); // kept while hidden
        // Counting in the whole window catches a second dashboard that was made but is not the one
        // the shell returns.
        QCOMPARE(_app->findChildren<DashboardScreen *>().size(), 1);

        // Dock buttons are numbered from 0 like the tabs, so this is the button for the tab that
        // Ctrl+3 reached.
        const QWidget *marketsButton = find(QStringLiteral("dockTab2"));
        // The click goes to the window at the button's place, not straight to the button, so
        // anything lying over the dock would take it and fail the test.
        QTest::mouseClick(_app->windowHandle(), Qt::LeftButton, {},
                          marketsButton->mapTo(_app.get(), marketsButton->rect().center()));
        QCOMPARE(_shell->tabScreen(Tab::markets), markets.data());
        QCOMPARE(_shell->currentTab(), Tab::markets);
        // A screen inside the shell can find its way back to the shell that holds it.
        QCOMPARE(HomeShell::of(markets), _shell);
    }

    // The home shell in each look: the page in the look's background with the dashboard on it, the whole dock
    // at the bottom centre with the selected tab in the accent.
    void homeShots()
    {
        QVERIFY(openHome({1400, 900}));
        // The profile arrives after the window opens. Waiting for it keeps the shots from
        // depending on how fast it loads.
        QTRY_VERIFY(_shell->dock()->profile().has_value());
        // The dock moves while it enters, so its place is measured only once the entrance is
        // complete.
        QTRY_COMPARE(dockEntrance()->progress(), 1.0);
        for (const bool dark : {true, false}) {
            await(ThemeController::setDark(dark));
            const AppColors look = AppColors::forMode(dark);
            const QWidget *bar = find(QStringLiteral("dockBar"));
            const QRect barRect(bar->mapTo(_app.get(), QPoint(0, 0)), bar->size());
            QVERIFY(_shell->tabScreen(Tab::dashboard)->isVisible());
            // The page above the dock has its text in the look's ink once the cross-fade from the old look is
            // over.
            const QRect page(0, 0, _app->width(), barRect.top() - 16);
            // The cross-fade is a picture in a QLabel placed directly on the window, so no such
            // label means that the fade is over.
            QTRY_VERIFY(_app->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).isEmpty());
            QTRY_VERIFY(testing::anyPixel(_app->grab().toImage(), page, look.text()));
            // A point close to the corner lies on bare page, so it shows the background itself.
            QTRY_VERIFY(testing::nearColour(_app->grab().toImage().pixelColor(5, 5), look.background()));

            QVERIFY(_app->rect().contains(barRect));
            // Adds the height to y because QRect::bottom() is one pixel short of the true edge. In
            // a window 900 high the bar must end at 888.
            QCOMPARE(_app->height() - (barRect.y() + barRect.height()), 12);
            // Whole-pixel centres round, so an odd and an even width may differ by one.
            QVERIFY(qAbs(barRect.center().x() - _app->width() / 2) <= 1);
            for (int tab = 0; tab < kTabCount; ++tab) {
                const QWidget *button = find(QStringLiteral("dockTab%1").arg(tab));
                // Wallets and Leaderboard take turns in the dock, and the one that is hidden has
                // no meaningful place to check.
                if (button->isVisible())
                    QVERIFY(bar->rect().contains(QRect(button->mapTo(bar, QPoint(0, 0)), button->size())));
            }
            // The dashboard is the selected tab here. The check on Markets that follows proves
            // that the accent marks the selection and is not on every button.
            QVERIFY(shows(find(QStringLiteral("dockTab0")), AppColors::accent()));
            QVERIFY(!shows(find(QStringLiteral("dockTab2")), AppColors::accent()));
            testing::saveShot(_app.get(), dark ? QStringLiteral("home-dark") : QStringLiteral("home-light"));
        }
    }

    // A change of look fades the old look out: the picture over the page is the look before the change.
    void crossFadeStartsFromTheOldLook()
    {
        QVERIFY(openHome({1400, 900}));
        await(ThemeController::setDark(true));
        // Any picture left from an earlier change must be gone, or the count below could include
        // it.
        QTRY_VERIFY(_app->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).isEmpty());
        await(ThemeController::setDark(false));
        // Looked up at once, without waiting, because the picture must already cover the page when
        // the change completes.
        const QList<QLabel *> pictures = _app->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(pictures.size(), 1);
        // The label's own pixmap is read because a grab of the window could show a mix of both
        // looks in mid-fade.
        const QImage old = pictures.first()->pixmap().toImage();
        QVERIFY(testing::nearColour(old.pixelColor(5, 5), AppColors::forMode(true).background()));
    }

    // The source mode decides which of the two tabs has a button. They swap without changing the
    // bar's width, so the other buttons need not shift.
    void dockOffersWalletsOrLeaderboard()
    {
        QVERIFY(openHome({1400, 900}));
        QWidget *wallets = find(QStringLiteral("dockTab1"));
        QWidget *leaderboard = find(QStringLiteral("dockTab3"));
        QVERIFY(wallets->isVisible());
        QVERIFY(!leaderboard->isVisible());
        const int width = _shell->dock()->barSize().width();

        // The dock must follow at once: the checks after this do not wait.
        SourceMode::set(true);
        QVERIFY(!wallets->isVisible());
        QVERIFY(leaderboard->isVisible());
        QCOMPARE(_shell->dock()->barSize().width(), width);

        // The shortcut reaches the tab the dock hides.
        press(Qt::Key_2);
        QCOMPARE(_shell->currentTab(), Tab::wallets);
        QVERIFY(_shell->tabScreen(Tab::wallets)->isVisible());
    }

    void dockAvatar_data()
    {
        QTest::addColumn<bool>("validImage");
        QTest::newRow("picture") << true;
        QTest::newRow("unreadable picture") << false;
    }

    // The dock shows the profile's picture, or the initials while it cannot be loaded.
    void dockAvatar()
    {
        QFETCH(bool, validImage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("me.png"));
        if (validImage) {
            QImage image(60, 60, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QVERIFY(image.save(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n but then no picture"); // taken for upload, but no image
        }
        // The picture is uploaded and set on the profile before the home opens, so the dock's
        // first load of the profile already refers to it.
        const auto id = await(UserService().uploadAvatar(path));
        // The id is tested first because a failed upload leaves nothing to dereference.
        QVERIFY(id && await(UserService().setAvatar(*id)).ok());

        QVERIFY(openHome({1400, 900}));
        QTRY_VERIFY(_shell->dock()->profile().has_value());
        QCOMPARE(_shell->dock()->profile()->initials(), QStringLiteral("DE"));
        auto *avatar = _app->findChild<AvatarView *>();
        // While loading, hasPicture could be false for either row, so the unreadable picture might
        // pass before it had been tried.
        QTRY_VERIFY(!avatar->isLoading());
        QCOMPARE(avatar->hasPicture(), validImage);
        _service.data().user.profiles[QStringLiteral("u-1001")].avatar.clear();
    }

    // Zero gives an empty description rather than "0 unread", and 100 shows that counts past 99
    // are capped.
    void unreadBadge_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("seven") << 7 << "7 unread";
        QTest::newRow("a hundred") << 100 << "99+ unread";
    }

    void unreadBadge()
    {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        // The count is shared by the whole process. Starting from 42, which no row expects, means
        // the comparison below can pass only after the service's answer has replaced it.
        NotificationService::unreadCount().setValue(42);
        _service.override("GET", QStringLiteral("/api/3003/notifications/unread-count"),
                          Reply::json(QJsonObject{{"count", unread}}));
        QVERIFY(openHome({1400, 900}));
        QTRY_COMPARE(NotificationService::unreadCount().value(), unread);
        // Tab 5 is Notifications. The badge is checked through the text a screen reader gets.
        QCOMPARE(find(QStringLiteral("dockTab5"))->accessibleDescription(), badge);
    }

    // Both limits belong to the lower band: 0.51 is still a gain but 0.5 is a warning, and 0.21 is
    // a warning but 0.2 is a loss.
    void ringColour_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0.51") << 0.51 << AppColors::gain();
        QTest::newRow("0.5") << 0.5 << AppColors::warning();
        QTest::newRow("0.21") << 0.21 << AppColors::warning();
        QTest::newRow("0.2") << 0.2 << AppColors::loss();
    }

    void ringColour()
    {
        QFETCH(double, progress);
        QTEST(SessionRing::ringColour(progress), "colour");
    }

    // Units are cut off, not rounded: 3599 s is 59 min 59 s and reads 59m. From an hour up, hours
    // and minutes show: 7380 s is 2 × 3600 + 3 × 60, so 2h 3m.
    void ringText_data()
    {
        QTest::addColumn<int>("seconds"); // -1: unknown
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << -1 << "Profile";
        QTest::newRow("59 s") << 59 << "Session · 59s left";
        QTest::newRow("59 min 59 s") << 3599 << "Session · 59m left";
        QTest::newRow("1 h 5 min") << 3900 << "Session · 1h 5m left";
        QTest::newRow("2 h 3 min") << 7380 << "Session · 2h 3m left";
    }

    void ringText()
    {
        QFETCH(int, seconds);
        // Test columns hold plain integers, so -1 stands for a missing time and becomes an empty
        // optional here.
        const auto remaining = seconds < 0 ? std::nullopt : std::optional(std::chrono::seconds(seconds));
        QTEST(SessionRing::ringText(remaining), "text");
    }

    void ringFollowsTheSession()
    {
        // init has already signed in with the 15-minute lifetime, so that session ends first and a
        // new one starts with the longer lifetime.
        await(AuthService::logout());
        // The extra 20 s is slack for opening the window: 7400 s are left at first, and the text
        // stays at 2h 3m until fewer than 7380 remain.
        _service.data().auth.accessLifetime = 2h + 3min + 20s;
        signIn();
        QVERIFY(openHome({1400, 900}));
        auto *ring = find<SessionRing>(QStringLiteral("sessionRing"));
        QTRY_COMPARE(ring->toolTip(), QStringLiteral("Session · 2h 3m left"));
        // Hardly any of the session has passed, so the ring must read almost full, not almost
        // empty.
        QVERIFY(ring->progress() > 0.99);

        await(AuthService::logout());
        // Logging out while the home is open must reach the ring without reopening anything.
        QTRY_COMPARE(ring->toolTip(), QStringLiteral("Profile"));
        QVERIFY(!ring->progress());
    }

    // A window too narrow for the bar makes the dock scale down as a whole, its height and buttons
    // included, instead of being cut off.
    void dockShrinksInANarrowWindow()
    {
        QVERIFY(openHome({1400, 900}));
        QCOMPARE(_shell->dock()->scale(), 1.0);
        const QSize natural = _shell->dock()->barSize();
        _app->resize(300, 700);
        QTRY_VERIFY(_shell->dock()->scale() < 1.0);
        // At 300 wide the bar may take up to 268 pixels, which leaves 32 free across both sides.
        QVERIFY(_shell->dock()->barSize().width() <= 300 - 32);
        QVERIFY(_shell->dock()->barSize().height() < natural.height());
        QVERIFY(find(QStringLiteral("dockTab0"))->width() < 46);
        QTest::qWait(700); // the dock's entrance
        testing::saveShot(_app.get(), QStringLiteral("home-narrow"));
    }

    // The rows pin down the filter: case is ignored, spaces around the text are dropped, and
    // titles and subtitles are searched but the shortcut hints are not.
    void paletteFilters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("nothing") << "" << kAllCommands;
        QTest::newRow("set") << "set" << QStringList{"Go to Settings"};
        QTest::newRow("DARK, in a subtitle") << "DARK" << QStringList{"Toggle theme"};
        QTest::newRow("spaces around") << "  hub  " << QStringList{"Go to Hub"};
        QTest::newRow("hint not searched") << "Ctrl+" << QStringList{};
        QTest::newRow("no match") << "xyz" << QStringList{};
    }

    void paletteFilters()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        QVERIFY(openHome({1400, 900}));
        QVERIFY(openPalette());
        auto *search = find<QLineEdit>(QStringLiteral("commandSearch"));
        // The search field has the focus as soon as the palette opens, so the user can type
        // straight away.
        QCOMPARE(_app->focusWidget(), search);
        search->insert(typed); // as typed, without QTest's ASCII-only key table
        QCOMPARE(offered(), titles);
        // The empty note shows exactly when the list has no entries, never beside them.
        QCOMPARE(find(QStringLiteral("commandEmpty"))->isVisible(), titles.isEmpty());
    }

    // The palette in each look: its box whole in the window, centred, on the look's surface, with every
    // command, one after filtering, and the empty note when nothing matches.
    void paletteShots()
    {
        for (const bool dark : {true, false}) {
            await(ThemeController::setDark(dark));
            const AppColors look = AppColors::forMode(dark);
            const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
            QVERIFY(openHome({1400, 900}));
            QTRY_COMPARE(dockEntrance()->progress(), 1.0);
            QVERIFY(openPalette());
            const QWidget *box = find(QStringLiteral("commandPaletteBox"));
            // Measures afresh on each call, because the box changes height as the list is
            // filtered.
            const auto placed = [&] { return QRect(box->mapTo(_app.get(), QPoint(0, 0)), box->size()); };
            QVERIFY(_app->rect().contains(placed()));
            QCOMPARE(placed().width(), 520);
            QVERIFY(qAbs(placed().center().x() - _app->width() / 2) <= 1);
            QCOMPARE(offered(), kAllCommands);
            const QImage shown = _app->grab().toImage();
            // Four pixels below the top edge is inside the box but above its contents, so the
            // plain surface shows there.
            QVERIFY(testing::nearColour(shown.pixelColor(placed().center().x(), placed().top() + 4),
                                        look.surface()));
            testing::saveShot(_app.get(), QStringLiteral("palette") + suffix);

            const int fullHeight = placed().height();
            QTest::keyClicks(find<QLineEdit>(QStringLiteral("commandSearch")), QStringLiteral("set"));
            QCOMPARE(offered(), QStringList{"Go to Settings"});
            QVERIFY(placed().height() < fullHeight);
            testing::saveShot(_app.get(), QStringLiteral("palette-filtered") + suffix);

            // setText replaces the earlier "set"; typing would have added to it.
            find<QLineEdit>(QStringLiteral("commandSearch"))->setText(QStringLiteral("xyz"));
            auto *empty = find<TextView>(QStringLiteral("commandEmpty"));
            QVERIFY(empty->isVisible());
            QCOMPARE(empty->text(), QStringLiteral("No matching commands"));
            QCOMPARE(empty->colour(), look.text(0.4));
            QVERIFY(_app->rect().contains(placed()));
            testing::saveShot(_app.get(), QStringLiteral("palette-empty") + suffix);
        }
    }

    void paletteArrowsWrapAround()
    {
        QVERIFY(openHome({1400, 900}));
        QPointer<CommandPalette> palette = openPalette();
        auto *search = find<QLineEdit>(QStringLiteral("commandSearch"));
        QCOMPARE(palette->highlighted(), 0);
        QTest::keyClick(search, Qt::Key_Up);
        // Up from the first entry goes to the last: eight commands, so row 7. Down from there
        // comes back to 0.
        QCOMPARE(palette->highlighted(), 7);
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(palette->highlighted(), 0);
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(palette->highlighted(), 2);
        QTest::keyClicks(search, QStringLiteral("go"));
        // Changing the text moves the highlight from row 2 back to the first match.
        QCOMPARE(palette->highlighted(), 0);

        // With "go" typed, row 1 is Wallets, which is the tab Return must reach.
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!palette);
        QCOMPARE(_shell->currentTab(), Tab::wallets);
        QVERIFY(_shell->tabScreen(Tab::wallets)->isAncestorOf(_app->focusWidget())); // on the tab now
        press(Qt::Key_1); // and the shortcuts work from there
        QCOMPARE(_shell->currentTab(), Tab::dashboard);
    }

    // Pointing at an entry highlights it; clicking it runs it.
    void palettePointer()
    {
        QVERIFY(openHome({1400, 900}));
        QPointer<CommandPalette> palette = openPalette();
        auto *list = find<QListView>(QStringLiteral("commandList"));
        // visualRect is relative to the list's viewport, hence the mapping from the viewport
        // below; mapping from the list itself would ignore any frame around it.
        const QPoint markets = list->visualRect(list->model()->index(2, 0)).center();
        QTest::mouseMove(_app->windowHandle(), list->viewport()->mapTo(_app.get(), markets));
        QTRY_COMPARE(palette->highlighted(), 2);
        QTest::mouseClick(_app->windowHandle(), Qt::LeftButton, {},
                          list->viewport()->mapTo(_app.get(), markets));
        QTRY_VERIFY(!palette);
        QCOMPARE(_shell->currentTab(), Tab::markets);
    }

    // A screen reader runs any command, highlighted or not, by its entry's action, as a click would.
    void paletteCommandRunsByAccessibleAction_data()
    {
        // The row counts within the filtered list. "go to" leaves the seven tab commands and drops
        // the theme one, so row 6 is Settings.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("tab");
        QTest::newRow("highlighted") << QString() << 0 << int(Tab::dashboard);
        QTest::newRow("further down") << QString() << 3 << int(Tab::leaderboard);
        QTest::newRow("among matches") << QStringLiteral("go to") << 6 << int(Tab::settings);
    }

    void paletteCommandRunsByAccessibleAction()
    {
        QFETCH(QString, filter);
        QFETCH(int, row);
        QFETCH(int, tab);
        QVERIFY(openHome({1400, 900}));
        // Starts on Markets, which no row expects, so that even the dashboard row proves its
        // command ran.
        press(Qt::Key_3);
        QPointer<CommandPalette> palette = openPalette();
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("commandSearch")), filter);
        // The list's accessible children are taken by row, so an entry can be reached without
        // moving the highlight, which stays on the first match.
        QAccessibleInterface *entry =
            QAccessible::queryAccessibleInterface(find<QListView>(QStringLiteral("commandList")))->child(row);
        QVERIFY(entry);
        QCOMPARE(entry->role(), QAccessible::ListItem);
        QAccessibleActionInterface *actions = entry->actionInterface();
        QVERIFY(actions);
        const QString run = QStringLiteral("Run");
        QVERIFY2(actions->actionNames().contains(run), qPrintable(actions->actionNames().join(", ")));
        // The action also announces Return as its key, matching what the keyboard does in the
        // palette.
        QCOMPARE(actions->keyBindingsForAction(run), QStringList{QStringLiteral("Return")});
        actions->doAction(run);
        QTRY_VERIFY(!palette);
        QCOMPARE(_shell->currentTab(), Tab(tab));
    }

    // A command lands on its tab's first control inside a page named for the tab, which a screen reader says
    // as the keyboard comes into it.
    void paletteCommandLandsInANamedPage_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("page");
        QTest::newRow("dashboard") << QStringLiteral("Go to Dashboard")
                                   << QStringLiteral("Dashboard, Overview");
        QTest::newRow("wallets") << QStringLiteral("Go to Wallets") << QStringLiteral("Wallets");
        QTest::newRow("markets") << QStringLiteral("Go to Markets") << QStringLiteral("Markets");
        QTest::newRow("notifications")
            << QStringLiteral("Go to Notifications") << QStringLiteral("Notifications");
        QTest::newRow("settings") << QStringLiteral("Go to Settings") << QStringLiteral("Settings");
    }

    void paletteCommandLandsInANamedPage()
    {
        QFETCH(QString, command);
        QFETCH(QString, page);
        QVERIFY(openHome({1400, 900}));
        press(Qt::Key_7); // away from the dashboard, so that each command changes the tab
        QPointer<CommandPalette> palette = openPalette();
        auto *search = find<QLineEdit>(QStringLiteral("commandSearch"));
        // A full title leaves a single match, and that match is highlighted, so Return runs it.
        search->insert(command);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!palette);
        // The focus may move into the new tab a little after the palette is gone, hence the wait.
        QTRY_VERIFY(_shell->tabScreen(_shell->currentTab())->isAncestorOf(_app->focusWidget()));
        QString named;
        // Climbs from the focused control through its accessible parents and stops at the nearest
        // layered pane that has a name. Panes without one are passed over.
        for (QAccessibleInterface *read = QAccessible::queryAccessibleInterface(_app->focusWidget());
             read && named.isEmpty(); read = read->parent()) {
            if (read->role() == QAccessible::LayeredPane)
                named = read->text(QAccessible::Name);
        }
        QCOMPARE(named, page);
    }

    // Whoever works by accessible actions finds the palette among the actions of the home, with its keys; the
    // action does nothing more while a dialog (the palette) is open.
    void paletteOpensByAccessibleAction()
    {
        QVERIFY(openHome({1400, 900}));
        // Looks for whichever accessible object offers the action instead of naming one, as an
        // assistive tool would.
        const testing::AccessibleNode home =
            testing::findAccessible(_app.get(), [](const testing::AccessibleNode &node) {
                QAccessibleInterface *read = QAccessible::accessibleInterface(node.id);
                return read->actionInterface() && read->actionInterface()->actionNames().contains(
                                                      QStringLiteral("Open command palette"));
            });
        QVERIFY(home.object);
        QAccessibleActionInterface *actions = QAccessible::accessibleInterface(home.id)->actionInterface();
        QCOMPARE(actions->keyBindingsForAction(QStringLiteral("Open command palette")),
                 QStringList{QStringLiteral("Ctrl+K")});
        actions->doAction(QStringLiteral("Open command palette"));
        QTRY_VERIFY(_app->findChild<CommandPalette *>());
        // Opened this way, the palette must take the keyboard just as it does after Ctrl+K.
        QTRY_COMPARE(_app->focusWidget(), find(QStringLiteral("commandSearch")));
        actions->doAction(QStringLiteral("Open command palette"));
        QCOMPARE(_app->findChildren<CommandPalette *>().size(), 1);
    }

    void paletteRunsTheHighlightedCommand()
    {
        QVERIFY(openHome({1400, 900}));
        QPointer<CommandPalette> palette = openPalette();
        auto *search = find<QLineEdit>(QStringLiteral("commandSearch"));
        QTest::keyClicks(search, QStringLiteral("xyz"));
        // With no matches there is nothing to highlight or run, so Down and Return must leave the
        // palette open and the tab unchanged.
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(palette);
        QCOMPARE(_shell->currentTab(), Tab::dashboard);

        search->clear();
        QTest::keyClicks(search, QStringLiteral("set"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!palette);
        QCOMPARE(_shell->currentTab(), Tab::settings);

        palette = openPalette();
        // "DARK" is found in the subtitle of the theme command, so this runs Toggle theme.
        QTest::keyClicks(find<QLineEdit>(QStringLiteral("commandSearch")), QStringLiteral("DARK"));
        // Enter on the number pad has its own key code and must work like Return.
        QTest::keyClick(find<QLineEdit>(QStringLiteral("commandSearch")), Qt::Key_Enter);
        QTRY_VERIFY(!palette);
        // init turned the dark look on, so one toggle leaves it off.
        QVERIFY(!ThemeController::instance().isDark());
    }

    void paletteClosesWithoutAction_data()
    {
        QTest::addColumn<QPoint>("click"); // none: Escape
        QTest::newRow("Escape") << QPoint();
        QTest::newRow("barrier at the edge") << QPoint(5, 5);
        // The box is 520 wide and centred in 1400, so it spans x from 440 to 960; 150 is well to
        // its left.
        QTest::newRow("barrier beside the box") << QPoint(150, 300);
        QTest::newRow("barrier below the box") << QPoint(700, 700);
    }

    void paletteClosesWithoutAction()
    {
        QFETCH(QPoint, click);
        QVERIFY(openHome({1400, 900}));
        QPointer<CommandPalette> palette = openPalette();
        // A default QPoint is (0, 0) and counts as null, so a click row must not use the window's
        // origin.
        if (click.isNull())
            QTest::keyClick(find<QLineEdit>(QStringLiteral("commandSearch")), Qt::Key_Escape);
        else
            QTest::mouseClick(_app->windowHandle(), Qt::LeftButton, {}, click);
        QTRY_VERIFY(!palette);
        QCOMPARE(_shell->currentTab(), Tab::dashboard);
    }

    // A click inside the box, but on no entry, keeps it open.
    void paletteStaysOpenOnItsBox()
    {
        QVERIFY(openHome({1400, 900}));
        QPointer<CommandPalette> palette = openPalette();
        const QWidget *search = find(QStringLiteral("commandSearch"));
        // Eight pixels left of the field, at half its height, falls on the box's own margin.
        const QPoint besideTheField = search->mapTo(_app.get(), QPoint(-8, search->height() / 2));
        QTest::mouseClick(_app->windowHandle(), Qt::LeftButton, {}, besideTheField);
        // Closing may take effect a little later, as the waits in the other tests allow for, so
        // the palette gets time to vanish before it is checked.
        QTest::qWait(50);
        QVERIFY(palette);
    }

    void paletteQuitsOnlyWithoutATray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("the desktop shows the tray") << true << kAllCommands;
        QTest::newRow("no tray (a Wayland desktop)") << false << kAllCommands + QStringList{"Quit Talvix"};
    }

    // The tray menu's "Quit Talvix" is the only way to quit: where the desktop shows no tray, the palette
    // offers it.
    void paletteQuitsOnlyWithoutATray()
    {
        QFETCH(bool, tray);
        // A failed check returns from the test early, and the guard still puts the tray back for
        // later tests.
        const auto shown = qScopeGuard([this] { _platform.menuBar->available = true; });
        // Set before the home opens, so this covers what the palette offers from the start; the
        // next test changes the tray under an open palette.
        _platform.menuBar->available = tray;
        QVERIFY(openHome({1400, 900}));
        QVERIFY(openPalette());
        QTEST(offered(), "titles");
    }

    // The palette follows a tray that comes or goes while it is open; its "Quit Talvix" quits as the tray's
    // does.
    void paletteFollowsTheTrayAndQuits()
    {
        const auto shown = qScopeGuard([this] { _platform.menuBar->available = true; });
        QStringList appCalls;
        // The handler belongs to the channel's name, not to this temporary object. It records the
        // calls and does nothing else, so the test can run on after a quit.
        MethodChannel(QString::fromLatin1(MethodChannel::kApp))
            .setMethodCallHandler([&appCalls](const QString &method, const QVariant &) {
                appCalls << method;
                return QVariant();
            });
        // The handler refers to appCalls. This guard is declared later and so runs first, removing
        // the handler before the list is destroyed.
        const auto unanswered = qScopeGuard(
            [] { MethodChannel(QString::fromLatin1(MethodChannel::kApp)).setMethodCallHandler(nullptr); });
        QVERIFY(openHome({1400, 900}));
        QPointer<CommandPalette> palette = openPalette();
        QCOMPARE(offered(), kAllCommands);
        // setAvailable must reach the open palette at once, since the list is compared without
        // waiting.
        _platform.menuBar->setAvailable(false);
        QCOMPARE(offered(), kAllCommands + QStringList{"Quit Talvix"});
        _platform.menuBar->setAvailable(true);
        QCOMPARE(offered(), kAllCommands);
        // Takes the tray away again so that the quit entry is there to be searched for and run.
        _platform.menuBar->setAvailable(false);

        auto *search = find<QLineEdit>(QStringLiteral("commandSearch"));
        QTest::keyClicks(search, QStringLiteral("quit"));
        QCOMPARE(offered(), QStringList{"Quit Talvix"});
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!palette);
        // The whole list is compared, so a second quit or any other recorded call would fail.
        QTRY_COMPARE(appCalls, QStringList{"quit"});
    }

    void paletteReachesTabsTheDockHides()
    {
        // With the source mode on, the dock shows Leaderboard in place of Wallets, yet the palette
        // must still offer Wallets and go there.
        SourceMode::set(true);
        QVERIFY(openHome({1400, 900}));
        QPointer<CommandPalette> palette = openPalette();
        auto *search = find<QLineEdit>(QStringLiteral("commandSearch"));
        QTest::keyClicks(search, QStringLiteral("wallets"));
        QCOMPARE(offered(), QStringList{"Go to Wallets"});
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!palette);
        QCOMPARE(_shell->currentTab(), Tab::wallets);
    }
};

// The moc include after this is needed because a class with Q_OBJECT is declared in a source file,
// not in a header.
TALVIX_TEST(HomeTest);
#include "home-shell-test.moc"
