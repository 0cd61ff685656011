/*
 * Checks that the dark or light look reaches both the colours a widget reads and the toggle that
 * switches them. The process-wide controller is the shared state, so init and cleanup put it back
 * to dark around each test row, while a fresh fake platform records the stored choice. The tests
 * work from the outside in: colours resolved through parent widgets, then the toggle driven by
 * mouse and keys, then its painted pixels, then the colour functions behind those pixels.
 */
#include <QAccessible>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/theme-toggle.h"

#include <memory>

namespace talvix {

namespace {
const QString kThemeKey = QStringLiteral("theme_mode");
const char *const kForced = "talvixDark";

// Compares channel by channel, alpha included, and the tolerance is inclusive: with the default 2,
// reds of 100 and 102 match but 100 and 103 do not.
bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}
} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a test with its rows by the _data suffix, so the two names must change
    // together. init and cleanup run around each row, not just once per function.
    void colorsFollowAForcedSubtree_data();
    void colorsFollowAForcedSubtree();
    void toggleSwitchesTheLook_data();
    void toggleSwitchesTheLook();
    void toggleInBothLooks();
    void toggleBorderMovesWithTheFill_data();
    void toggleBorderMovesWithTheFill();

private:
    // Kept as a member so that a test can read what was stored; init replaces it for each row.
    std::unique_ptr<testing::FakePlatform> _platform;
};

void ThemeTest::init()
{
    _platform = std::make_unique<testing::FakePlatform>();
    // The controller lives for the process: every test starts from the dark look and no stored choice.
    await(ThemeController::setDark(true));
    // Clearing comes after the reset, so a value stored by setDark cannot pass for one stored by
    // the test.
    _platform->preferences->values.clear();
}

void ThemeTest::cleanup()
{
    // A failed QVERIFY or QCOMPARE returns from the test at once, perhaps with the light look on;
    // cleanup still runs then and restores dark.
    await(ThemeController::setDark(true));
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
    // All three sources disagree in part here: controller dark, outer dark, inner light. The
    // expected light result can come only from the inner widget, the closer ancestor of the view.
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
    // Setting an invalid QVariant leaves the dynamic property unset, so an empty column means "not
    // forced" rather than "forced to false".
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
    QCOMPARE(toggle.accessibleName(), QStringLiteral("Switch to light mode"));

    activate();
    // The switch may finish after the event returns, so this waits for it. The name and the stored
    // value are then compared without waiting, so both must be up to date once isDark changes.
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
        const QColor background = AppColors::of(&page).background();
        QPalette palette = page.palette();
        // The page is filled with the same colour as the reference image below, because the border
        // is translucent and its final pixels depend on what lies under it.
        palette.setColor(QPalette::Window, background);
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        page.resize(96, 64);
        auto *toggle = new ThemeToggle(&page);
        toggle->setFocusPolicy(Qt::NoFocus); // its look at rest, without the keyboard's ring
        toggle->move(16, 16);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        testing::saveShot(&page,
                          dark ? QStringLiteral("theme-toggle-dark") : QStringLiteral("theme-toggle-light"));

        const QImage shown = toggle->grab().toImage();
        // On the toggle's scale 0 is the dark end and 1 the light end.
        const double t = dark ? 0 : 1;
        // The knob rests at the end of the look; the track beside it has the look's fill.
        const int knobLeft = dark ? 3 : 64 - 3 - 26;
        QCOMPARE(shown.pixelColor(knobLeft + 3, 16), AppColors::accent());
        QVERIFY(near(shown.pixelColor(dark ? 48 : 16, 16), ThemeToggle::fillAt(t)));
        // The border is the look's, as a pill drawn on its own with those colours shows it.
        QImage reference(toggle->size(), QImage::Format_ARGB32_Premultiplied);
        reference.fill(background);
        QPainter painter(&reference);
        paintBorderedBox(painter, QRectF(reference.rect()), ThemeToggle::fillAt(t), ThemeToggle::borderAt(t),
                         15.5);
        painter.end();
        // The points are the middle of the top and bottom edges and the end away from the knob.
        for (const QPoint at : {QPoint(32, 0), QPoint(32, 31), QPoint(dark ? 63 : 0, 16)})
            QVERIFY2(near(shown.pixelColor(at), reference.pixelColor(at)),
                     qPrintable(shown.pixelColor(at).name()));
        // Guards the comparison above: if both looks had similar borders, matching the reference
        // would not show that the right one was drawn.
        QVERIFY(!near(ThemeToggle::borderAt(t), ThemeToggle::borderAt(1 - t), 20));
    }
}

void ThemeTest::toggleBorderMovesWithTheFill_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("border");

    // The border is the text colour of each look at 0.12: white in the dark one, ink in the light one.
    QTest::newRow("dark end") << 0.0 << QColor(0x0D, 0x11, 0x17) << QColor(255, 255, 255, 31);
    // Each channel is the mean of the two ends: fill red is (13 + 226) / 2 = 119.5, given as 0x78
    // = 120, and border red is (255 + 23) / 2 = 139. Alpha stays at 31, which is 0.12 * 255
    // rounded.
    QTest::newRow("half way") << 0.5 << QColor(0x78, 0x7C, 0x85) << QColor(139, 142, 147, 31);
    QTest::newRow("light end") << 1.0 << QColor(0xE2, 0xE7, 0xF3) << QColor(0x17, 0x1C, 0x26, 31);
}

void ThemeTest::toggleBorderMovesWithTheFill()
{
    QFETCH(double, t);
    QFETCH(QColor, fill);
    QFETCH(QColor, border);
    // A tolerance of 1 absorbs rounding of halves such as 119.5, yet is tight enough to catch a
    // wrong blend.
    QVERIFY2(near(ThemeToggle::fillAt(t), fill, 1), qPrintable(ThemeToggle::fillAt(t).name(QColor::HexArgb)));
    QVERIFY2(near(ThemeToggle::borderAt(t), border, 1),
             qPrintable(ThemeToggle::borderAt(t).name(QColor::HexArgb)));
}

} // namespace talvix

// The moc include that follows is needed because the Q_OBJECT class is defined in this source
// file, not in a header.
TALVIX_TEST(talvix::ThemeTest);
#include "theme-test.moc"
