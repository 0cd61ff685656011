#include <QAccessible>
#include <QApplication>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QTest>

#include "atspi-bus.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/shell/home-shell.h"
#include "screens/shell/lock-screen.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "state/biometric-lock.h"
#include "trading-app.h"

using namespace talvix;
using testing::AtSpiBus;

namespace {
// What a user acts on; a focusable one must be reachable with Tab.
bool isControl(const QString &role)
{
    static const QSet<QString> controls{
        QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
        QStringLiteral("radio button"), QStringLiteral("combo box"),     QStringLiteral("entry"),
        QStringLiteral("text"),         QStringLiteral("password text"), QStringLiteral("spin button"),
        QStringLiteral("slider"),       QStringLiteral("page tab"),      QStringLiteral("link"),
        QStringLiteral("table"),        QStringLiteral("list"),          QStringLiteral("tree"),
    };
    return controls.contains(role);
}

bool isButton(const QString &role)
{
    return role == QLatin1String("push button") || role == QLatin1String("toggle button") ||
           role == QLatin1String("link");
}

bool holdsItems(const QString &role)
{
    return role == QLatin1String("table") || role == QLatin1String("list") || role == QLatin1String("tree");
}
} // namespace

// Every tab walked with Tab and Shift+Tab under a real X server, read on the desktop's accessibility bus as
// a screen reader reads it: the focus goes round without a trap and back the same way, every stop is named
// and showing, no two buttons share a name, and every control a user acts on is one of the stops.
class TabWalkTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    AtSpiBus _bus;

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(_app->windowHandle(), Qt::Key(key), modifiers);
    }

    // The next stop of the focus after a key, as the bridge reported it; empty when it reported none.
    QString step(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(key, modifiers);
        return _bus.takeFocusReport();
    }

    // Shows `tab` (or, with `view`, that view of the dashboard) and waits for its first loads.
    bool visit(Tab tab, const QString &view = {})
    {
        _shell->select(tab);
        QWidget *screen = _shell->tabScreen(tab);
        if (!view.isEmpty() &&
            !testing::act(testing::findAccessible(screen, testing::isShown(QAccessible::PageTab, view))))
            return false;
        return QTest::qWaitFor([this, screen] { return isSettled(screen); }, 20000);
    }

    // Walks the window from its focus with Tab until the focus comes round, then back with Shift+Tab; what
    // went wrong, each line beginning with `where`.
    QStringList walk(const QString &where)
    {
        QStringList problems;
        const auto problem = [&problems, &where](const QString &text) {
            problems << where + QStringLiteral(": ") + text;
        };
        QHash<QString, AtSpiBus::Node> controls;
        for (const AtSpiBus::Node &node : _bus.showingTree(_bus.rootPath())) {
            if (isControl(node.role) && node.has(AtSpiBus::Focusable) && node.has(AtSpiBus::Sensitive))
                controls.insert(node.path, node);
        }
        if (controls.isEmpty())
            return {where + QStringLiteral(": no control on the bus")};

        _bus.takeFocusReport(); // what showing the tab moved
        QStringList stops{step(Qt::Key_Tab)};
        if (stops.first().isEmpty())
            return {where + QStringLiteral(": Tab reports no focus")};
        const int limit = int(controls.size()) + 40;
        while (true) {
            const QString next = step(Qt::Key_Tab);
            if (next.isEmpty()) {
                const QWidget *focused = QApplication::focusWidget();
                problem(QStringLiteral("Tab from %1 reports no new focus (the keyboard is on %2 %3)")
                            .arg(_bus.node(stops.last()).said(),
                                 focused ? QString::fromLatin1(focused->metaObject()->className())
                                         : QStringLiteral("nothing"),
                                 focused ? focused->objectName() : QString()));
                break;
            }
            if (next == stops.first())
                break;
            stops << next;
            if (stops.size() > limit) {
                QStringList last;
                for (const QString &stop : stops.mid(stops.size() - 8))
                    last << _bus.node(stop).said();
                problem(QStringLiteral("Tab never comes round (a trap?); it ends going through ") +
                        last.join(QStringLiteral(", ")));
                return problems;
            }
        }

        QSet<QString> reached;
        QHash<QString, QString> names;
        for (const QString &stop : std::as_const(stops)) {
            const AtSpiBus::Node node = _bus.node(stop);
            if (node.name.trimmed().isEmpty())
                problem(QStringLiteral("unnamed focus stop ") + node.said());
            if (!node.has(AtSpiBus::Showing))
                problem(QStringLiteral("focus stop not showing ") + node.said());
            reached << stop;
            if (controls.contains(stop) && !holdsItems(node.role)) {
                // A button read on its own must say what it acts on; a choice is read within its group.
                const QString said = node.role + QLatin1Char(' ') + node.name;
                if (isButton(node.role) && names.contains(said))
                    problem(QStringLiteral("two buttons named alike: ") + node.said() +
                            QStringLiteral(" and ") + _bus.node(names.value(said)).said());
                names.insert(said, stop);
            } else {
                reached << _bus.parentOf(stop); // a cell or item reaches its table or list
            }
        }
        for (const AtSpiBus::Node &control : std::as_const(controls)) {
            if (!reached.contains(control.path))
                problem(QStringLiteral("unreachable with Tab: ") + control.said());
        }

        // Back the same way: Shift+Tab retraces the stops, and leaves a table as Tab does.
        for (qsizetype i = stops.size() - 1; i >= 0; --i) {
            const QString back = step(Qt::Key_Tab, Qt::ShiftModifier);
            if (back != stops.at(i)) {
                problem(QStringLiteral("Shift+Tab from %1 goes to %2, not back to %3")
                            .arg(_bus.node(stops.value(i + 1, stops.first())).said(),
                                 back.isEmpty() ? QStringLiteral("nothing") : _bus.node(back).said(),
                                 _bus.node(stops.at(i)).said()));
                break;
            }
        }
        return problems;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QString error;
        QVERIFY2(_bus.open(&error), qPrintable(error));
    }

    void init()
    {
        SourceMode::set(false);
        await(ThemeController::setDark(true));
        signIn();
    }

    void cleanup()
    {
        BiometricLock::setLocked(false);
        showFuturesDesk(false);
        QVERIFY(tearDown());
    }

    void everyTab_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("on-chain") << false;
        QTest::newRow("exchange") << true;
    }

    void everyTab()
    {
        QFETCH(bool, exchange);
        showFuturesDesk(exchange);
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QStringList problems;
        for (const TabInfo &info : kTabs) {
            const QString label = QString::fromLatin1(info.label);
            QVERIFY2(visit(info.tab), qPrintable(label));
            QStringList views{QString()};
            if (exchange && info.tab == Tab::dashboard) {
                views.clear();
                for (const testing::AccessibleNode &node :
                     testing::accessibleTree(_shell->tabScreen(Tab::dashboard))) {
                    if (node.role == QAccessible::PageTab && !node.state.invisible)
                        views << node.name;
                }
            }
            for (const QString &view : std::as_const(views)) {
                QVERIFY2(visit(info.tab, view), qPrintable(label + QLatin1Char(' ') + view));
                problems << walk(view.isEmpty() ? label : label + QStringLiteral(" / ") + view);
            }
        }
        for (const QString &problem : std::as_const(problems))
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("%1 problems, listed above").arg(problems.size())));
    }

    // Locked, a client that walks the whole tree, hidden objects included, finds the lock and nothing of the
    // screens it keeps; the keyboard, back from a check that failed, is on "Unlock".
    void lockedShowsOnlyTheLock()
    {
        QVERIFY(openHome({1400, 900}) && activate(_app.get()));
        QVERIFY(visit(Tab::settings));
        _platform.authenticator->hold = true;
        _platform.authenticator->confirm = false;
        BiometricLock::setLocked(true);
        auto *lock = _app->findChild<LockScreen *>();
        QVERIFY(lock);
        QTRY_VERIFY(lock->isBusy());
        _bus.takeFocusReport();
        _platform.authenticator->release();
        QTRY_VERIFY(lock->hasFailed());
        const AtSpiBus::Node focused = _bus.node(_bus.takeFocusReport());
        QCOMPARE(focused.role + QLatin1Char(' ') + focused.name, QStringLiteral("push button Unlock"));

        // Outside the lock: the window, and the lock's note that the check failed as screen readers heard it.
        bool lockFound = false;
        QStringList named;
        const auto enter = [&lockFound](const AtSpiBus::Node &node) {
            const bool isLock =
                node.role == QLatin1String("layered pane") && node.name == QLatin1String("Talvix is locked");
            lockFound = lockFound || isLock;
            return !isLock;
        };
        for (const AtSpiBus::Node &node : _bus.wholeTree(_bus.rootPath(), enter)) {
            if (!node.name.isEmpty() && node.name != QLatin1String("Talvix is locked"))
                named << node.role + QLatin1Char(' ') + node.name;
        }
        QVERIFY(lockFound);
        QCOMPARE(named, QStringList({QStringLiteral("filler Talvix"),
                                     QStringLiteral("notification Authentication failed. Try again.")}));
    }
};

TALVIX_TEST(TabWalkTest);
#include "tab-walk-test.moc"
