/*
 * Exercises the light and dark look from the stored preference, through the process-wide
 * ThemeController, to the colours widgets get and the toggle that switches them. The store is a
 * fake platform's preference map, which the tests fill before a load or read after a switch.
 * init() and cleanup() put the controller back to dark around each test, so expected signal counts
 * and toggle names are reckoned from dark.
 */
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "services/shell/theme-controller.h"
#include "support/await.h"
#include "support/fakes.h"
#include "support/shots.h"
#include "widgets/app-colors.h"
#include "widgets/theme-toggle.h"

#include <memory>

namespace talvix {

namespace {
const QString kThemeKey = QStringLiteral("theme_mode");
// A dynamic property on a widget: true forces dark for what lies under it, false forces light, and
// unset leaves the choice to a forced widget further up or else to the controller.
const char *const kForced = "talvixDark";
} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test runs a slot once for each row its _data twin adds, with init() and cleanup() around
    // every row.
    void loadReadsThePreference_data();
    void loadReadsThePreference();
    void setDarkWritesAndTells();
    void colorsFollowAForcedSubtree_data();
    void colorsFollowAForcedSubtree();
    void toggleSwitchesTheLook_data();
    void toggleSwitchesTheLook();
    void toggleInBothLooks();

private:
    // Replaced in init() but kept through cleanup(), which still switches the look.
    std::unique_ptr<testing::FakePlatform> _platform;
};

void ThemeTest::init()
{
    _platform = std::make_unique<testing::FakePlatform>();
    // The controller lives for the process: every test starts from the dark look and no stored choice.
    await(ThemeController::setDark(true));
    // Cleared after the switch, not before, since setDark can itself write "dark" to the store.
    _platform->preferences->values.clear();
}

void ThemeTest::cleanup()
{
    // Qt Test calls this after a failed check too, so a test that stops while light does not pass
    // that on.
    await(ThemeController::setDark(true));
}

void ThemeTest::loadReadsThePreference_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("dark");

    // Only the exact word "light" gives the light look; an absent, unknown or differently cased
    // value ends in dark.
    QTest::newRow("nothing stored") << QVariant() << true;
    QTest::newRow("light") << QVariant("light") << false;
    QTest::newRow("dark") << QVariant("dark") << true;
    QTest::newRow("another word") << QVariant("sepia") << true;
    QTest::newRow("other letter case") << QVariant("Light") << true;
}

void ThemeTest::loadReadsThePreference()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, dark);
    if (stored.isValid())
        _platform->preferences->setValue(kThemeKey, stored);
    QSignalSpy changed(&ThemeController::instance(), &ThemeController::changed);

    await(ThemeController::load());

    QCOMPARE(ThemeController::instance().isDark(), dark);
    // The look is dark before the load, so only "light" changes it: one signal for that row, none
    // for the others.
    QCOMPARE(changed.count(), dark ? 0 : 1);
}

void ThemeTest::setDarkWritesAndTells()
{
    QSignalSpy changed(&ThemeController::instance(), &ThemeController::changed);
    // A reference to the live map, so the checks below see each write without fetching it again.
    const auto &stored = _platform->preferences->values;

    await(ThemeController::setDark(false));
    QCOMPARE(ThemeController::instance().mode(), ThemeMode::light);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stored.value(kThemeKey), QVariant("light"));

    await(ThemeController::setDark(true));
    QCOMPARE(ThemeController::instance().mode(), ThemeMode::dark);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(stored.value(kThemeKey), QVariant("dark"));
}

void ThemeTest::colorsFollowAForcedSubtree_data()
{
    QTest::addColumn<bool>("controllerDark");
    QTest::addColumn<QVariant>("outer");
    QTest::addColumn<QVariant>("inner");
    QTest::addColumn<bool>("dark");

    QTest::newRow("dark, nothing forced") << true << QVariant() << QVariant() << true;
    QTest::newRow("light, nothing forced") << false << QVariant() << QVariant() << false;
    QTest::newRow("dark, subtree forced light") << true << QVariant(false) << QVariant() << false;
    QTest::newRow("light, subtree forced dark") << false << QVariant(true) << QVariant() << true;
    // Here the controller and the top widget say dark, but the middle one, closer to the view,
    // says light, so light is expected.
    QTest::newRow("the nearest forcing wins") << true << QVariant(true) << QVariant(false) << false;
}

void ThemeTest::colorsFollowAForcedSubtree()
{
    QFETCH(bool, controllerDark);
    QFETCH(QVariant, outer);
    QFETCH(QVariant, inner);
    QFETCH(bool, dark);
    await(ThemeController::setDark(controllerDark));
    QWidget top;
    auto *middle = new QWidget(&top);
    auto *view = new QWidget(middle);
    // Setting an invalid QVariant leaves the dynamic property absent, which is how the rows
    // express "not forced". The view itself is never marked, so its look must come from above.
    top.setProperty(kForced, outer);
    middle->setProperty(kForced, inner);

    const AppColors colors = AppColors::of(view);

    QCOMPARE(colors.isDark, dark);
    QCOMPARE(colors.background(), dark ? QColor(0xFF0D1117) : QColor(0xFFF3F5F9));
    QCOMPARE(colors.text(), dark ? QColor(Qt::white) : QColor(0xFF171C26));
}

void ThemeTest::toggleSwitchesTheLook_data()
{
    QTest::addColumn<int>("key"); // 0: a click

    QTest::newRow("click") << 0;
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
}

void ThemeTest::toggleSwitchesTheLook()
{
    QFETCH(int, key);
    ThemeToggle toggle;
    toggle.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toggle));
    auto activate = [&] {
        if (key)
            QTest::keyClick(&toggle, Qt::Key(key));
        else
            QTest::mouseClick(&toggle, Qt::LeftButton);
    };
    QCOMPARE(QAccessible::queryAccessibleInterface(&toggle)->role(), QAccessible::Button);
    QCOMPARE(toggle.objectName(), QStringLiteral("themeToggle"));
    // The name tells what a press will do, not the present look: in the dark it offers light.
    QCOMPARE(toggle.accessibleName(), QStringLiteral("Switch to light mode"));

    activate();
    // Waits with the event loop running, because a press returns nothing to await. The name and
    // the stored value are then checked without waiting, so they must be up to date once the look
    // has changed.
    QTRY_VERIFY(!ThemeController::instance().isDark());
    QCOMPARE(toggle.accessibleName(), QStringLiteral("Switch to dark mode"));
    QCOMPARE(_platform->preferences->values.value(kThemeKey), QVariant("light"));

    activate();
    QTRY_VERIFY(ThemeController::instance().isDark());
    QCOMPARE(toggle.accessibleName(), QStringLiteral("Switch to light mode"));
    QCOMPARE(_platform->preferences->values.value(kThemeKey), QVariant("dark"));
}

void ThemeTest::toggleInBothLooks()
{
    for (const bool dark : {true, false}) {
        await(ThemeController::setDark(dark));
        // A toggle made in a look shows it settled, without the slide.
        QWidget page;
        // Taken after the switch, so the page behind the toggle is painted in the background of
        // the look being pictured.
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, AppColors::of(&page).background());
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        page.resize(96, 64);
        (new ThemeToggle(&page))->move(16, 16);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        testing::saveShot(&page,
                          dark ? QStringLiteral("theme-toggle-dark") : QStringLiteral("theme-toggle-light"));
    }
}

} // namespace talvix

QTEST_MAIN(talvix::ThemeTest)
#include "theme-test.moc"
