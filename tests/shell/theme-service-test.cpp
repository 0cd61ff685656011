/*
 * Checks that ThemeController takes its look from the stored preference and writes it back on a
 * change. The controller outlives each test while the fake platform is renewed, so init() and
 * cleanup() bring it back to dark. The tests then compare the controller's mode, its change signal
 * and the raw stored word.
 */
#include <QSignalSpy>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/shell/theme-controller.h"

namespace talvix {

namespace {
const QString kThemeKey = QStringLiteral("theme_mode");
} // namespace

// The look: read from the preferences at start, written there when it changes.
class ThemeServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        renewPlatform();
        // The controller lives for the process: every test starts from the dark look and no stored choice.
        await(ThemeController::setDark(true));
        // Comes after setDark(), which can write the key itself; the other way round, the "nothing
        // stored" row could find "dark".
        _platform.preferences->values.clear();
    }

    void cleanup() { await(ThemeController::setDark(true)); }

    void loadReadsThePreference_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("dark");

        QTest::newRow("nothing stored") << QVariant() << true;
        QTest::newRow("light") << QVariant("light") << false;
        QTest::newRow("dark") << QVariant("dark") << true;
        QTest::newRow("another word") << QVariant("sepia") << true;
        // The match is exact, so "Light" counts as an unknown word and gives dark.
        QTest::newRow("other letter case") << QVariant("Light") << true;
    }

    void loadReadsThePreference()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, dark);
        if (stored.isValid())
            _platform.preferences->setValue(kThemeKey, stored);
        QSignalSpy changed(&ThemeController::instance(), &ThemeController::changed);

        await(ThemeController::load());

        QCOMPARE(ThemeController::instance().isDark(), dark);
        // The controller is already dark here, so only the "light" row changes anything; loading
        // the look it already has stays silent.
        QCOMPARE(changed.count(), dark ? 0 : 1);
    }

    void setDarkWritesAndTells()
    {
        QSignalSpy changed(&ThemeController::instance(), &ThemeController::changed);
        // A reference to the live map, so the checks below see each write as it lands.
        const auto &stored = _platform.preferences->values;

        await(ThemeController::setDark(false));
        QCOMPARE(ThemeController::instance().mode(), ThemeMode::light);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored.value(kThemeKey), QVariant("light"));

        await(ThemeController::setDark(true));
        QCOMPARE(ThemeController::instance().mode(), ThemeMode::dark);
        QCOMPARE(changed.count(), 2);
        // Going back to dark stores the word; it does not just remove the key.
        QCOMPARE(stored.value(kThemeKey), QVariant("dark"));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::ThemeServiceTest);
#include "theme-service-test.moc"
