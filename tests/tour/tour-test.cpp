#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "screens/settings/setting-row.h"
#include "screens/settings/settings-screen.h"
#include "screens/shell/home-shell.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "support/accessibility.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/service.h"
#include "support/shots.h"
#include "trading-app.h"
#include "widgets/app-fonts.h"
#include "widgets/fade-slide-in.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/progress-ring.h"

#include <memory>

using namespace talvix;
using testing::AccessibleNode;

namespace {

// Roles a user acts on: a screen reader must be able to name each one it reaches.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::Table:
    case QAccessible::List:
        return true;
    default:
        return false;
    }
}

// Every control on screen under `root` that a screen reader reaches without a name.
QStringList unnamedControls(QObject *root)
{
    QStringList unnamed;
    for (const AccessibleNode &node : testing::accessibleTree(root)) {
        if (isControl(node.role) && !node.state.invisible && node.name.trimmed().isEmpty() && node.object)
            unnamed << QStringLiteral("%1 %2 (%3)")
                           .arg(QString::fromLatin1(node.object->metaObject()->className()),
                                node.object->objectName())
                           .arg(int(node.role), 0, 16);
    }
    return unnamed;
}

// Every picture on screen under `window` that a screen reader reaches without a name: a painted view of
// content size with nothing inside. Icons beside their text and layers the size of the window are left out.
QStringList unnamedPictures(QWidget *window)
{
    QStringList unnamed;
    for (const AccessibleNode &node : testing::accessibleTree(window)) {
        const auto *widget = qobject_cast<const QWidget *>(node.object);
        if (!widget || node.state.invisible || !node.name.trimmed().isEmpty() || widget->width() < 120 ||
            widget->height() < 80 || widget->size() == window->size())
            continue;
        if (QAccessible::queryAccessibleInterface(node.object)->childCount() == 0)
            unnamed << QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                   widget->objectName());
    }
    return unnamed;
}

// Every shown widget under `screen` that reaches past the right edge of `window`: cut off.
QStringList clipped(const QWidget *window, const QWidget *screen)
{
    QStringList cut;
    for (const QWidget *widget : screen->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        // Inside a scrolling area a widget may run past the area; the area itself must not.
        const QWidget *clip = widget->parentWidget();
        bool insideScroller = false;
        for (; clip && clip != screen; clip = clip->parentWidget())
            insideScroller = insideScroller || clip->inherits("QAbstractScrollArea");
        if (insideScroller)
            continue;
        const int right = widget->mapTo(window, QPoint(widget->width(), 0)).x();
        if (right > window->width() + 1)
            cut << QStringLiteral("%1 %2 ends at %3")
                       .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                       .arg(right);
    }
    return cut;
}

bool stillLoading(const QWidget *screen)
{
    for (const LoadStateView *view : screen->findChildren<LoadStateView *>()) {
        if (view->isVisible() && view->state() == LoadStateView::State::loading)
            return true;
    }
    for (const ProgressRing *spinner : screen->findChildren<ProgressRing *>()) {
        if (spinner->isVisible())
            return true;
    }
    return false;
}

bool entering(const QWidget *window)
{
    for (const FadeSlideIn *entrance : window->findChildren<FadeSlideIn *>()) {
        if (entrance->isVisible() && entrance->progress() < 1)
            return true;
    }
    return false;
}
} // namespace

class TourTest : public QObject
{
    Q_OBJECT

private:
    testing::FakePlatform _platform;
    standin::StandIn _service;
    std::unique_ptr<TradingApp> _app;
    HomeShell *_shell = nullptr;

    bool openHome(QSize size)
    {
        _app = std::make_unique<TradingApp>();
        _app->resize(size);
        _app->show();
        if (!QTest::qWaitForWindowExposed(_app.get()))
            return false;
        return QTest::qWaitFor([this] { return (_shell = _app->findChild<HomeShell *>()) != nullptr; },
                               10000);
    }

    // Shows `tab` and waits for its first loads.
    bool visit(Tab tab)
    {
        _shell->select(tab);
        QWidget *screen = _shell->tabScreen(tab);
        if (!screen)
            return false;
        // The cross-fade between tabs lies over the window as a picture until it is over.
        return QTest::qWaitFor(
                   [this, screen] {
                       return screen->isVisible() && !stillLoading(screen) && !entering(_app.get()) &&
                              _app->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).isEmpty();
                   },
                   15000) &&
               settle();
    }

    // Lets the tab's own cross-fade (a quarter of a second) finish before a picture is taken.
    static bool settle()
    {
        QTest::qWait(400);
        return true;
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
        QVERIFY(_service.listen());
        ApiConfig::setOrigin(_service.origin());
    }

    void init()
    {
        SourceMode::set(false);
        testing::signIn(_service);
    }

    void cleanup()
    {
        _app.reset();
        _shell = nullptr;
        QVERIFY(testing::signOut(_service));
    }

    void everyTab_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("800x600 dark") << QSize(800, 600) << true;
        QTest::newRow("800x600 light") << QSize(800, 600) << false;
        QTest::newRow("1920x1080 dark") << QSize(1920, 1080) << true;
        QTest::newRow("1920x1080 light") << QSize(1920, 1080) << false;
    }

    // Every tab, small and large, in each look: loaded, nothing cut off at the right edge, every control and
    // picture it shows named for a screen reader.
    void everyTab()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        await(ThemeController::setDark(dark));
        QVERIFY(openHome(size));
        for (const TabInfo &info : kTabs) {
            QVERIFY2(visit(info.tab), info.label);
            QWidget *screen = _shell->tabScreen(info.tab);
            const QStringList cut = clipped(_app.get(), screen);
            QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(info.label) + QStringLiteral(": ") +
                                               cut.join(QStringLiteral(", "))));
            const QStringList unnamed = unnamedControls(_app.get()) + unnamedPictures(_app.get());
            QVERIFY2(unnamed.isEmpty(), qPrintable(QString::fromLatin1(info.label) + QStringLiteral(": ") +
                                                   unnamed.join(QStringLiteral(", "))));
            testing::saveShot(_app.get(), QStringLiteral("tour-%1-%2x%3-%4")
                                              .arg(QString::fromLatin1(info.label).toLower())
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }

    // Each settings row that leads somewhere opens a real page or dialog, never a page that names a page to
    // come, and the user gets back to the settings from it.
    void everySettingsRow()
    {
        QVERIFY(openHome(QSize(1400, 900)));
        QVERIFY(visit(Tab::settings));
        auto *settings = qobject_cast<SettingsScreen *>(_shell->tabScreen(Tab::settings));
        QVERIFY(settings);
        Navigator *navigator = Navigator::of(settings);
        QVERIFY(navigator);
        const QStringList pages{QStringLiteral("Notifications"),   QStringLiteral("Trade settings"),
                                QStringLiteral("Goal planner"),    QStringLiteral("Change password"),
                                QStringLiteral("Active sessions"), QStringLiteral("Following"),
                                QStringLiteral("Telegram"),        QStringLiteral("Contact support")};
        for (const QString &title : pages) {
            SettingRow *row = nullptr;
            for (SettingRow *candidate : settings->findChildren<SettingRow *>()) {
                if (candidate->accessibleName() == title || candidate->text() == title)
                    row = candidate;
            }
            QVERIFY2(row, qPrintable(title));
            Route *before = navigator->top();
            row->click();
            QTRY_VERIFY2(navigator->top() != before, qPrintable(title));
            Route *opened = navigator->top();
            QTRY_VERIFY2_WITH_TIMEOUT(!stillLoading(opened), qPrintable(title), 15000);
            QVERIFY2(!opened->findChild<QWidget *>(QStringLiteral("comingPage")), qPrintable(title));
            QVERIFY2(unnamedControls(opened).isEmpty(),
                     qPrintable(title + QStringLiteral(": ") +
                                unnamedControls(opened).join(QStringLiteral(", "))));
            testing::saveShot(_app.get(), QStringLiteral("tour-row-") +
                                              title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
            navigator->popRoute(opened);
            QTRY_COMPARE(navigator->top(), before);
        }
    }
};

QTEST_MAIN(TourTest)
#include "tour-test.moc"
