/*
 * Checks the desktop runner: window placement, closing and painting, the app and launch-at-login
 * channels, the socket that keeps a single copy running, the tray menu, the autostart entry and
 * quitting. Most tests build the real objects in this process and drive them directly or through a
 * method channel, with a Runner built first where a channel is called. Two tests start the built
 * program as a child process and watch it from outside through its socket and exit code.
 * Environment variables, the autostart file and the channels belong to the whole process, so a
 * test that depends on them sets its own starting point.
 */
#include <QAccessible>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "autostart-entry.h"
#include "core/method-channel.h"
#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "main-window.h"
#include "runner.h"
#include "single-instance.h"
#include "tray-menu-bar-item.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace talvix;

namespace {
// A socket file nobody listens on, as a copy that crashed leaves it.
bool leaveStaleSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    // The path must leave room for a closing zero, which memcpy does not copy and the zeroed
    // struct supplies. On Linux sun_path holds 108 bytes, so a name of 107 fits and one of 108 is
    // refused.
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind() creates the file, and without listen() a connection to it is refused. Closing the
    // descriptor does not remove the file, which is what makes it stale. If socket() failed,
    // bind() fails on the bad descriptor and the result is false.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// A view that paints the number it holds, and remembers which it painted last.
class PaintedNumber : public QWidget
{
public:
    int number = 0;
    // Starts at a value no test paints, so a first paint of 0 can be told from no paint at all.
    int painted = -1;

protected:
    void paintEvent(QPaintEvent *) override { painted = number; }
};

// True only if something accepts a connection within a second. A missing file and a stale one both
// give false, so this tells a running copy from a leftover socket. The connection ends when the
// function returns.
bool answers(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    return socket.waitForConnected(1000);
}

// Copies of the program with a runtime folder of their own, apart from any copy the user runs. A copy
// answers at the socket once it holds its terminate signals for its own handler.
struct OwnRuntime
{
    // The folder is deleted with this object, so declare it before the QProcess objects that use
    // it: they are then destroyed first, and a QProcess kills a child that is still running.
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString socketPath;

    OwnRuntime()
    {
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The socket path is worked out from this process's environment, so the variable points at
        // the temporary folder just for that one call. The child gets the same folder through its
        // own environment, and so both sides arrive at the same path.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        socketPath = SingleInstance::defaultSocketPath();
        qputenv("XDG_RUNTIME_DIR", ownRuntime);
    }

    // Returns once the process exists, which is well before it is ready. Callers wait for
    // answers() before they signal it or start another copy.
    bool launch(QProcess &program) const
    {
        program.setProcessEnvironment(environment);
        program.setProgram(QCoreApplication::applicationDirPath() + "/../runner/talvix");
        program.start();
        return program.waitForStarted();
    }
};
} // namespace

// Qt Test runs the slots in the order they are declared, and the last one counts on that. A slot
// named with _data fills the table for the slot of the same name, which then runs once for each
// row.
class RunnerTest : public QObject
{
    Q_OBJECT

private:
    // Waits for the reply in a nested event loop. An error from the handler is thrown out of
    // await() here, which lets the tests check for NotImplementedError around a plain call.
    static QVariant call(const char *channel, const QString &method, const QVariant &arguments = {})
    {
        return await(MethodChannel(QString::fromLatin1(channel)).invokeMethod(method, arguments));
    }

private slots:
    // Sends QStandardPaths to Qt's test locations before any test asks for a path, so files placed
    // through it stay apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void centresOnTheDisplayUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("primary") << QPoint(100, 100) << QRect(0, 0, 1920, 1080).center();
        QTest::newRow("second display") << QPoint(2000, 500) << QRect(1920, 0, 2560, 1440).center();
        // A pointer on no display falls back to the first area in the list, so the expected centre
        // is that of the primary row.
        QTest::newRow("outside every display") << QPoint(-500, -500) << QRect(0, 0, 1920, 1080).center();
    }

    void centresOnTheDisplayUnderThePointer()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, centre);
        testing::FakeScreenInfo screens;
        screens.areas = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
        screens.cursor = cursor;
        const QRect frame = screens.centredFrame(QSize(1400, 900));
        QCOMPARE(frame.size(), QSize(1400, 900));
        // One pixel of slack allows for rounding, as QRect::center() rounds down on even sizes.
        // The 1920 wide display has its centre at x 959; a 1400 wide frame placed at 959 - 700 =
        // 259 spans 259 to 1658 and reports 958.
        QVERIFY(qAbs(frame.center().x() - centre.x()) <= 1 && qAbs(frame.center().y() - centre.y()) <= 1);
    }

    void centresTheWholeWindowFrameIncluded_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("area");
        const QRect primary(0, 0, 1920, 1080);
        const QRect second(1920, 0, 2560, 1440);
        QTest::newRow("no frame") << QPoint(100, 100) << QMargins() << primary;
        // Margins are left, top, right, bottom. With 30 above and 1 below, the content must sit
        // about 15 pixels lower than the middle for the whole frame to be centred.
        QTest::newRow("title bar") << QPoint(100, 100) << QMargins(1, 30, 1, 1) << primary;
        QTest::newRow("title bar, second display") << QPoint(2000, 500) << QMargins(1, 30, 1, 1) << second;
        QTest::newRow("wide left border") << QPoint(2000, 500) << QMargins(40, 0, 0, 0) << second;
    }

    void centresTheWholeWindowFrameIncluded()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QMargins, frame);
        QFETCH(QRect, area);
        testing::FakeScreenInfo screens;
        screens.areas = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)};
        screens.cursor = cursor;
        const QRect client = centredWindowGeometry(screens, QSize(1400, 900), frame);
        QCOMPARE(client.size(), QSize(1400, 900));
        // The geometry returned is the content without its frame, so the margins are added back
        // before the centres are compared. In the row with a 40 pixel left border the content
        // itself lies 20 pixels right of the middle, and that is correct.
        const QPoint offset = client.marginsAdded(frame).center() - area.center();
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("frame off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    }

    void closeButtonOnlyReportsWhilePreventCloseIsOn()
    {
        MainWindow window;
        MainWindowManager windows(&window);
        int requests = 0;
        connect(&windows, &WindowManager::closeRequested, this, [&requests] { ++requests; });
        window.show();
        await(windows.setPreventClose(true));
        // close() returns false when the window refuses the close event. The window then stays up,
        // and the signal leaves the decision to whoever listens.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(requests, 1);
        await(windows.setPreventClose(false));
        QVERIFY(window.close());
        // Still 1: a close that is let through does not also ask for permission.
        QCOMPARE(requests, 1);
    }

    // The window rests a moment after each paint, and loses nothing to it: the last of a burst of changes
    // right after a paint is drawn, and so is one asked to be drawn at once.
    void everyChangeIsDrawn()
    {
        MainWindow window;
        auto *view = new PaintedNumber;
        window.setRootView(view);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits for the first paint, so that the burst below starts right after one, when a change
        // is most easily lost.
        QTRY_COMPARE(view->painted, 0);
        for (int number = 1; number <= 5; ++number) {
            view->number = number;
            view->update();
            QCoreApplication::processEvents();
        }
        // Only the last number has to arrive. The paints for 1 to 4 may be merged into it, so they
        // are not checked one by one.
        QTRY_COMPARE(view->painted, 5);
        view->number = 6;
        view->repaint();
        // repaint() normally draws before it returns; the retry accepts a window that holds the
        // paint back for a moment, as long as it comes.
        QTRY_COMPARE(view->painted, 6);
    }

    void appChannelHidesAndShows()
    {
        MainWindow window;
        Runner runner(&window);
        window.show();
        call(MethodChannel::kApp, "hide");
        // Offscreen there is no tray: hidden all the same, since a later launch shows it again (a minimised
        // window is out of reach where the desktop has no taskbar, and Wayland lets no client restore one).
        QVERIFY(!window.isVisible());
        QVERIFY(!window.isMinimized());
        call(MethodChannel::kApp, "show");
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        call(MethodChannel::kApp, "showPopover");
        QVERIFY(window.isVisible());
        // The popover is cut to a shape with a window mask, and the next show must clear it or the
        // normal window would stay clipped.
        QVERIFY(!window.mask().isEmpty());
        call(MethodChannel::kApp, "show");
        QVERIFY(window.mask().isEmpty());
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, call(MethodChannel::kApp, "maximize"));
        // Hiding, showing and a refused method must not count as leave to end; the quit test at
        // the end sees this turn true.
        QVERIFY(!runner.canTerminate());
    }

    void showAfterPopoverRestoresTheWindowFrame()
    {
        MainWindow window;
        Runner runner(&window);
        window.show();
        // Read before the first popover, so the comparison below covers every flag and not just
        // the two the popover is known to add.
        const Qt::WindowFlags own = window.windowFlags();
        call(MethodChannel::kApp, "showPopover");
        call(MethodChannel::kApp, "showPopover"); // the popover's flags are not taken for the window's own
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        call(MethodChannel::kApp, "show");
        QCOMPARE(window.windowFlags(), own);
        QVERIFY(window.mask().isEmpty());
        // Changing the flags of a visible widget hides it in Qt, so the window has to be shown
        // again after they are restored.
        QVERIFY(window.isVisible());
    }

    void laterCopyShowsTheFirst_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::newRow("launched without an activation token") << QByteArray();
        QTest::newRow("launched with one") << QByteArray("launcher-token-7f3a");
    }

    // A later copy hands the first its launcher's activation token, with which Wayland lets a window be
    // raised.
    void laterCopyShowsTheFirst()
    {
        QFETCH(QByteArray, token);
        const QByteArray own = qgetenv("XDG_ACTIVATION_TOKEN");
        // A failed QVERIFY returns from the test at once; the guard puts the variable back on that
        // path too.
        const auto restore = qScopeGuard([&own] { qputenv("XDG_ACTIVATION_TOKEN", own); });
        QTemporaryDir dir;
        const QString path = dir.filePath("instance.socket");
        {
            // The inner block ends the first copy before the path is checked below, since its
            // destructor is what should remove the socket file.
            SingleInstance first(path);
            QSignalSpy shows(&first, &SingleInstance::showRequested);
            QVERIFY(first.claim());
            // Set after the first copy has claimed the place, so the token can only have come
            // across from the later copy.
            qputenv("XDG_ACTIVATION_TOKEN", token);
            SingleInstance second(path);
            QVERIFY(!second.claim());
            QTRY_COMPARE(shows.count(), 1);
            QCOMPARE(shows.at(0).at(0).toString(), QString::fromLatin1(token));
            // A third copy without a token must hand over an empty one, which shows that the first
            // does not keep and repeat the earlier token.
            qputenv("XDG_ACTIVATION_TOKEN", QByteArray());
            SingleInstance third(path);
            QVERIFY(!third.claim());
            QTRY_COMPARE(shows.count(), 2);
            QCOMPARE(shows.at(1).at(0).toString(), QString());
        }
        // A copy that ended cleanly leaves the place free.
        QVERIFY(!QFileInfo::exists(path));
        SingleInstance next(path);
        QVERIFY(next.claim());
    }

    void socketLeftByACrashIsTakenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("instance.socket");
        QVERIFY(leaveStaleSocket(path));
        SingleInstance revived(path);
        QSignalSpy shows(&revived, &SingleInstance::showRequested);
        QVERIFY(revived.claim());
        SingleInstance later(path);
        // The refused second claim and the signal prove that the revived copy really listens, and
        // did not merely replace the file.
        QVERIFY(!later.claim());
        QTRY_COMPARE(shows.count(), 1);
    }

    void secondLaunchLeavesTheFirstRunning()
    {
        const OwnRuntime own;
        const QString &socketPath = own.socketPath;
        const auto launch = [&own](QProcess &program) { return own.launch(program); };

        QProcess first;
        QVERIFY(launch(first));
        QTRY_VERIFY_WITH_TIMEOUT(answers(socketPath), 20000);
        QProcess second;
        QVERIFY(launch(second));
        QVERIFY(second.waitForFinished(20000));
        // A second copy that crashed would also leave the first running, so its exit is checked
        // too. The message holds the last 4000 bytes of its error output, where the cause is
        // likeliest to be.
        QVERIFY2(second.exitStatus() == QProcess::NormalExit,
                 second.readAllStandardError().right(4000).constData());
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // Killed, the first copy leaves its socket behind; the next launch takes it over and runs.
        first.kill();
        // kill() sends SIGKILL, which no handler can catch, so the first copy has no chance to
        // remove its socket.
        QVERIFY(first.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(socketPath));
        QVERIFY(!answers(socketPath));
        QProcess third;
        QVERIFY(launch(third));
        QTRY_VERIFY_WITH_TIMEOUT(answers(socketPath), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        third.terminate();
        QVERIFY(third.waitForFinished(10000));
        QCOMPARE(third.exitCode(), 0);
    }

    // The tray menu as the desktop shows it: labels, disabled items, separators and the source sub-menu.
    void trayMenuShowsTheItems()
    {
        TrayMenuBarItem tray;
        QStringList clicked;
        connect(&tray, &MenuBarItem::itemClicked, this, [&clicked](const QString &key) { clicked << key; });
        // An item is its key, its label, whether it is disabled, and its sub-items. The key is
        // what a click reports, so it must stay the same when the label changes.
        tray.setMenu({{QStringLiteral("total"), QStringLiteral("On-chain: $12.4K   ▲ +1.25%")},
                      {QStringLiteral("spark"), QStringLiteral("  ▁▂▃▅▇█"), true},
                      MenuItem::separator(),
                      {QStringLiteral("source"),
                       QStringLiteral("Switch to"),
                       false,
                       {{QStringLiteral("src:onchain"), QStringLiteral("✓  On-chain Wallets")},
                        {QStringLiteral("src:c1"), QStringLiteral("     Spot & Futures")}}},
                      {QStringLiteral("quit"), QStringLiteral("Quit Talvix")}});
        const QList<QAction *> actions = tray.contextMenu().actions();
        // The separator counts as an action, so five items give five actions and the positions
        // below match the list.
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("On-chain: $12.4K   ▲ +1.25%"));
        QVERIFY(!actions.at(1)->isEnabled());
        QVERIFY(actions.at(2)->isSeparator());
        QVERIFY(actions.at(3)->menu());
        // A label is plain text: a screen reader reads what the menu draws, "&" and all.
        QAccessibleInterface *sources = QAccessible::queryAccessibleInterface(actions.at(3)->menu());
        QCOMPARE(sources->childCount(), 2);
        // In an action's text a single "&" marks a shortcut letter, so a label passed on unescaped
        // would lose it. The accessible name has to hold it exactly once.
        QCOMPARE(sources->child(1)->text(QAccessible::Name), QStringLiteral("     Spot & Futures"));
        // Clicks in the sub-menu and in the top menu must both arrive at the same signal, in the
        // order they were made.
        actions.at(3)->menu()->actions().first()->trigger();
        actions.at(4)->trigger();
        QCOMPARE(clicked, (QStringList{"src:onchain", "quit"}));
        // contextMenu() gives a const reference; the test needs a writable one to open the menu as
        // the desktop would.
        auto &menu = const_cast<QMenu &>(tray.contextMenu());
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        testing::saveShot(&menu, QStringLiteral("tray-menu"));
        menu.hide();
    }

    // The menu is built again at every refresh of the total: a day of refreshes leaves no old sub-menu or
    // action behind, and the sub-menu shown is the newest.
    void trayMenuRebuildsWithoutLeaking()
    {
        TrayMenuBarItem tray;
        const auto menuOf = [](int round) {
            return QList<MenuItem>{{QStringLiteral("source"),
                                    QStringLiteral("Switch to"),
                                    false,
                                    {{QStringLiteral("src:onchain"), QStringLiteral("On-chain Wallets")},
                                     {QStringLiteral("src:c1"), QString::number(round)}}},
                                   {QStringLiteral("quit"), QStringLiteral("Quit Talvix")}};
        };
        tray.setMenu(menuOf(0));
        // Counted after the first build, as the size every later rebuild must return to. No events
        // are processed before the second count, so an old sub-menu merely waiting for
        // deleteLater() would still be found and fail the test.
        const qsizetype children = tray.contextMenu().findChildren<QObject *>().size();
        for (int round = 1; round <= 200; ++round)
            tray.setMenu(menuOf(round));
        QCOMPARE(tray.contextMenu().findChildren<QObject *>().size(), children);
        const QList<QMenu *> submenus = tray.contextMenu().findChildren<QMenu *>();
        QCOMPARE(submenus.size(), 1);
        // The round is written into the label, so a sub-menu kept from an earlier round would show
        // a lower number.
        QCOMPARE(submenus.first()->actions().last()->text(), QStringLiteral("200"));
    }

    // A refresh while the menu is open changes its texts in place, the open sub-menu included, and an entry
    // that comes or goes waits until the menu has closed: nothing is rebuilt under the pointer.
    void trayMenuOpenAcrossARefresh()
    {
        TrayMenuBarItem tray;
        const auto menuOf = [](const QString &total, const QStringList &sources) {
            QList<MenuItem> switchTo;
            for (const QString &source : sources)
                switchTo.append({QStringLiteral("src:") + source, source});
            return QList<MenuItem>{{QStringLiteral("total"), total},
                                   {QStringLiteral("source"), QStringLiteral("Switch to"), false, switchTo},
                                   {QStringLiteral("quit"), QStringLiteral("Quit Talvix")}};
        };
        tray.setMenu(menuOf(QStringLiteral("$1.00"), {QStringLiteral("On-chain")}));
        auto &menu = const_cast<QMenu &>(tray.contextMenu());
        // A QPointer turns null when its object is deleted. The later comparison therefore notices
        // a rebuilt action even if the new one were to get the old one's address.
        const QList<QPointer<QAction>> actions(menu.actions().cbegin(), menu.actions().cend());
        const QPointer<QMenu> sources = menu.actions().at(1)->menu();
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.setActiveAction(menu.actions().at(1));
        sources->popup(QPoint(200, 0));
        QVERIFY(QTest::qWaitForWindowExposed(sources));

        // Same entries with a new total, so the text changes at once, with no wait in the check.
        // The next call adds a source, which changes the number of entries and has to be held
        // back.
        tray.setMenu(menuOf(QStringLiteral("$2.00"), {QStringLiteral("On-chain")}));
        QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("$2.00"));
        tray.setMenu(menuOf(QStringLiteral("$3.00"), {QStringLiteral("On-chain"), QStringLiteral("Desk")}));
        QCoreApplication::processEvents();
        QVERIFY(menu.isVisible());
        QVERIFY(sources && sources->isVisible());
        QCOMPARE(QList<QPointer<QAction>>(menu.actions().cbegin(), menu.actions().cend()), actions);
        // "Desk" is still missing while the sub-menu is open, although the refresh that brought it
        // has been accepted.
        QCOMPARE(sources->actions().size(), 1);

        sources->hide();
        menu.hide();
        // The held-back change is applied after closing, possibly from the event loop, hence the
        // retries. The actions are looked up afresh, as the old pointers may be gone by then.
        QTRY_COMPARE(menu.actions().size(), 3);
        QTRY_VERIFY(menu.actions().at(1)->menu() && menu.actions().at(1)->menu()->actions().size() == 2);
        QCOMPARE(menu.actions().at(0)->text(), QStringLiteral("$3.00"));
    }

    void launchAtLoginWritesTheAutostartEntry()
    {
        MainWindow window;
        Runner runner(&window);
        QFile::remove(AutostartEntry::path());
        QCOMPARE(call(MethodChannel::kLaunchAtLogin, "isEnabled"), QVariant(false));
        call(MethodChannel::kLaunchAtLogin, "setEnabled", QVariantMap{{"enabled", true}});
        QCOMPARE(call(MethodChannel::kLaunchAtLogin, "isEnabled"), QVariant(true));
        QFile entry(AutostartEntry::path());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The opening quote matters: a program path with a blank in it would otherwise be split
        // into a command and an argument.
        QVERIFY(entry.readAll().contains("Exec=\""));
        call(MethodChannel::kLaunchAtLogin, "setEnabled", QVariantMap{{"enabled", true}}); // no change
        // Anything but a boolean true turns it off.
        call(MethodChannel::kLaunchAtLogin, "setEnabled", QVariantMap{{"enabled", "yes"}});
        QCOMPARE(call(MethodChannel::kLaunchAtLogin, "isEnabled"), QVariant(false));
        call(MethodChannel::kLaunchAtLogin, "setEnabled", QVariantMap{{"enabled", false}}); // already off
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, call(MethodChannel::kLaunchAtLogin, "toggle"));
    }

    // The entry reads the way the desktop reads it, so an entry the desktop turned off reads as off; turning
    // it on again writes an entry that is on.
    void autostartEntryReadsAsTheDesktopDoes_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("on");
        // Ends with a newline inside the main group, so a line added by a row still belongs to
        // that group.
        const QString head = QStringLiteral("[Desktop Entry]\nType=Application\nName=Talvix\nExec=talvix\n");
        QTest::newRow("plain") << head << true;
        QTest::newRow("autostart enabled") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        QTest::newRow("autostart disabled") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("autostart 0") << head + "X-GNOME-Autostart-enabled=0\n" << false;
        // No newline at the end: the last line of the file counts all the same.
        QTest::newRow("hidden") << head + "Hidden=true" << false;
        QTest::newRow("hidden with blanks") << head + "  Hidden = true \n" << false;
        QTest::newRow("hidden first, windows lines") << "[Desktop Entry]\r\nHidden=true\r\nExec=talvix\r\n"
                                                     << false;
        QTest::newRow("not hidden") << head + "Hidden=false\n" << true;
        QTest::newRow("last value counts") << head + "Hidden=true\nHidden=false\n" << true;
        QTest::newRow("a comment") << head + "# Hidden=true\n" << true;
        // The key has to match whole. Neither a longer name nor a translated variant of Hidden
        // turns the entry off.
        QTest::newRow("another key") << head + "NoHidden=true\nHidden[de]=true\n" << true;
        QTest::newRow("another group") << head + "\n[Desktop Action quit]\nHidden=true\n" << true;
        // A malformed file reads as off, even though the lines in head would be on by themselves.
        // The two rows after this one follow the same rule.
        QTest::newRow("a key before the group") << "Name=Talvix\n" + head << false;
        QTest::newRow("not a key file") << head + "Exec talvix\n" << false;
        QTest::newRow("no entry group") << QStringLiteral("Hidden=false\nExec=talvix\n") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void autostartEntryReadsAsTheDesktopDoes()
    {
        QFETCH(QString, entry);
        QFETCH(bool, on);
        // The autostart folder may not exist yet, and QFile does not create folders.
        QVERIFY(QDir().mkpath(QFileInfo(AutostartEntry::path()).absolutePath()));
        QFile file(AutostartEntry::path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(entry.toUtf8());
        // Closing flushes the text to disk; before that the entry could be read back empty or cut
        // short.
        file.close();
        QCOMPARE(AutostartEntry::isEnabled(), on);
        // Run for every row, so turning on must also work from a hidden, malformed or empty file.
        // Turning off then removes the file and does not leave a disabled entry behind.
        AutostartEntry::setEnabled(true);
        QVERIFY(AutostartEntry::isEnabled());
        AutostartEntry::setEnabled(false);
        QVERIFY(!QFile::exists(AutostartEntry::path()));
    }

    void terminateSignalEndsTheProgram()
    {
        const OwnRuntime own;
        QProcess program;
        QVERIFY(own.launch(program));
        // Under load the start-up takes its time; a signal before the program holds it would kill it.
        QTRY_VERIFY_WITH_TIMEOUT(answers(own.socketPath), 20000);
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        // A process ended by an unhandled SIGTERM is reported as CrashExit. NormalExit with code 0
        // shows that the program caught the signal and left through its own shutdown.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // Last: ending the event loop leaves this thread unable to run another nested loop.
    void quitEndsTheEventLoop()
    {
        MainWindow window;
        Runner runner(&window);
        QEventLoop loop;
        // Queued with no delay, so the call is made once the loop below is running and has
        // something to end.
        QTimer::singleShot(
            0, [] { MethodChannel(QString::fromLatin1(MethodChannel::kApp)).invokeMethod("quit"); });
        // If quit does nothing, this ends the loop with 1 after five seconds, and the test fails
        // instead of hanging.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(1); });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(runner.canTerminate());
    }
};

TALVIX_TEST(RunnerTest);
#include "runner-test.moc"
