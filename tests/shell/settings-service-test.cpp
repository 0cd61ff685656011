/*
 * Pins down how typed settings map to the plain values kept in the preferences. One table plants
 * raw values in a fake platform's store and reads them back through Settings, covering absent,
 * native-text and unreadable input. The other test goes the opposite way: it writes and removes
 * through Settings, then looks at the raw store and at the change signal. Both spell the keys out
 * as text, so a key renamed in Settings fails here instead of silently losing what users have
 * stored.
 */
#include <QSignalSpy>
#include <QTest>

#include "fixtures/fakes.h"
#include "fixtures/test-run.h"
#include "state/settings.h"

namespace talvix {

namespace {
// What one setting of each type reads, as a variant, so one table covers them all.
QVariant readSetting(const QString &key)
{
    // Picks the setting by key because each has its own value type. A key that matches no branch
    // reads dashboardSource, so a setting added to the table needs a branch here too.
    if (key == Settings::goalBannerDismissed.key())
        return Settings::goalBannerDismissed.value();
    if (key == Settings::desktopNotifLastSeen.key())
        return Settings::desktopNotifLastSeen.value();
    if (key == Settings::knownSendAddresses.key())
        return Settings::knownSendAddresses.value();
    // Enums go out as int, so that they compare with the int() values in the table.
    if (key == Settings::themeMode.key())
        return int(Settings::themeMode.value());
    if (key == Settings::displayCurrency.key())
        return int(Settings::displayCurrency.value());
    return Settings::dashboardSource.value();
}
} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void valueReadsTheStoredFormat_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<QVariant>("expected");
        const QString flag = QStringLiteral("goal_banner_dismissed");
        const QString time = QStringLiteral("desktop_notif_last_seen");
        const QString list = QStringLiteral("known_send_addresses");
        const QString text = QStringLiteral("dashboard_source");
        const QString theme = QStringLiteral("theme_mode");
        const QString currency = QStringLiteral("display_currency");
        QTest::newRow("flag, none") << flag << QVariant() << QVariant(false);
        QTest::newRow("flag") << flag << QVariant(true) << QVariant(true);
        QTest::newRow("flag as native text") << flag << QVariant(QStringLiteral("true")) << QVariant(true);
        // Qt's own conversion would turn the text "yes" into true, as it does any text but "", "0"
        // and "false". The setting has to be stricter and fall back to false.
        QTest::newRow("flag unreadable") << flag << QVariant(QStringLiteral("yes")) << QVariant(false);
        QTest::newRow("time, none") << time << QVariant() << QVariant(qint64(0));
        // The number is far above the 32-bit limit of 2147483647, so parsing it as an int would
        // lose it.
        QTest::newRow("time as native text")
            << time << QVariant(QStringLiteral("1700000000123")) << QVariant(qint64(1700000000123));
        QTest::newRow("time unreadable") << time << QVariant(QStringLiteral("soon")) << QVariant(qint64(0));
        QTest::newRow("list, none") << list << QVariant() << QVariant(QStringList());
        // A list with one entry may come back as a bare string; it must read as a list of one, not
        // as empty.
        QTest::newRow("list of one, native text")
            << list << QVariant(QStringLiteral("0xab")) << QVariant(QStringList{QStringLiteral("0xab")});
        QTest::newRow("text, none") << text << QVariant() << QVariant(QStringLiteral("onchain"));
        QTest::newRow("text") << text << QVariant(QStringLiteral("c-1")) << QVariant(QStringLiteral("c-1"));
        QTest::newRow("choice, none") << theme << QVariant() << QVariant(int(ThemeMode::dark));
        QTest::newRow("choice") << theme << QVariant(QStringLiteral("light"))
                                << QVariant(int(ThemeMode::light));
        // A word that names no mode reads the same as nothing stored: dark.
        QTest::newRow("choice unknown")
            << theme << QVariant(QStringLiteral("sepia")) << QVariant(int(ThemeMode::dark));
        QTest::newRow("other choice")
            << currency << QVariant(QStringLiteral("toman")) << QVariant(int(DisplayCurrency::toman));
    }
    void valueReadsTheStoredFormat()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        // Built anew for each row, so a value planted by one row cannot reach the next.
        testing::FakePlatform platform;
        // An invalid variant leaves the key out of the store altogether, which is the case the
        // "none" rows are about. Other values go in raw, without passing through Settings.
        if (stored.isValid())
            platform.preferences->values.insert(key, stored);
        QCOMPARE(readSetting(key), expected);
    }

    // A write stores the plain value under the key older versions used, and says which key changed.
    void writesAndRemovesTell()
    {
        testing::FakePlatform platform;
        // Settings is one shared object, so this spy hears the changes of every setting, in order,
        // with the key as first argument.
        QSignalSpy changed(&Settings::instance(), &Settings::changed);
        Settings::desktopNotifLastSeen.set(1700000000123);
        QCOMPARE(platform.preferences->values.value(QStringLiteral("desktop_notif_last_seen")),
                 QVariant(qint64(1700000000123)));
        Settings::knownSendAddresses.set({QStringLiteral("0xab"), QStringLiteral("0xcd")});
        QCOMPARE(platform.preferences->values.value(QStringLiteral("known_send_addresses")).toStringList(),
                 QStringList({QStringLiteral("0xab"), QStringLiteral("0xcd")}));
        Settings::legacyAccessToken.remove();
        // Two writes and one removal. The removal tells as well, although this test never stored
        // that key. The count is taken here because the calls below add more signals.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("desktop_notif_last_seen"));
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("known_send_addresses"));
        QCOMPARE(changed.at(2).at(0).toString(), QStringLiteral("access_token"));
        Settings::desktopNotifLastSeen.remove();
        QVERIFY(!platform.preferences->values.contains(QStringLiteral("desktop_notif_last_seen")));
        // stored() keeps "nothing there" apart from a real value, while value() would answer 0 for
        // the same state, as the "time, none" row shows.
        QCOMPARE(Settings::desktopNotifLastSeen.stored(), std::nullopt);
        // A choice is stored as its text.
        Settings::themeMode.set(ThemeMode::light);
        Settings::displayCurrency.set(DisplayCurrency::toman);
        QCOMPARE(platform.preferences->values.value(QStringLiteral("theme_mode")),
                 QVariant(QStringLiteral("light")));
        QCOMPARE(platform.preferences->values.value(QStringLiteral("display_currency")),
                 QVariant(QStringLiteral("toman")));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SettingsTest);
#include "settings-service-test.moc"
