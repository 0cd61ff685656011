#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/markets/market.service.h"
#include "services/shell/currency.h"
#include "services/shell/source-mode.h"
#include "stand-in.h"
#include "state/api-config.h"

#include <limits>
#include <memory>
#include <stdexcept>

namespace talvix {

using standin::Reply;
using standin::StandIn;

namespace {
const QString kRatePath = QStringLiteral("/api/3004/assets/fiat-rate");
const QString kCurrencyKey = QStringLiteral("display_currency");

// The rate is in the body whatever the status, so a failing reply shows that the status decides
// and not the missing number.
Reply rateReply(const QJsonValue &rate, int status = 200)
{
    return Reply::json(QJsonObject{{QStringLiteral("tmnPerUsd"), rate}}, status);
}
} // namespace

// Qt Test runs init and cleanup around each data row, not just each test, so a rate or currency
// chosen by one row is gone in the next.
class CurrencyTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void format_data();
    void format();
    void initReadsThePreferenceAndTheRate_data();
    void initReadsThePreferenceAndTheRate();
    void setChangesOnlyOnANewValue();
    void sourceModeTellsOnlyOfRealChanges();

    void wsBase_data();
    void wsBase();
    void setOrigin_data();
    void setOrigin();

private:
    // Toman chosen with the given rate (none when 0), or dollars.
    void choose(bool toman, double rate);
};

void CurrencyTest::init()
{
    renewPlatform();
    reachStandIn(); // the origin's tests point the app elsewhere
    _service.clearOverrides();
    _service.clearRequests();
    Currency::reset();
}

void CurrencyTest::cleanup()
{
    Currency::reset();
}

// The rate arrives by the same route as in the app, a reply from the service read by refreshRate,
// and is in place before Toman is chosen.
void CurrencyTest::choose(bool toman, double rate)
{
    if (rate > 0) {
        _service.override("GET", kRatePath, rateReply(rate));
        await(Currency::refreshRate());
    }
    if (toman)
        await(Currency::set(DisplayCurrency::toman));
}

void CurrencyTest::format_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("toman");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");

    // Dollar rows carry a rate of 0, so choose neither overrides the reply nor refreshes the rate
    // for them.
    auto dollars = [](const char *name, double amount, bool compact, const char *text) {
        QTest::newRow(name) << amount << compact << false << 0.0 << QString::fromUtf8(text);
    };
    dollars("zero", 0, false, "$0.00");
    dollars("zero, compact", 0, true, "$0.00");
    dollars("a cent", 0.01, false, "$0.01");
    // Rounded to cents this would read $0.00 and look like nothing, so a bound is written instead;
    // a minus sign goes before the "<".
    dollars("under a cent", 0.004, false, "<$0.01");
    dollars("under a cent, negative", -0.004, false, "-<$0.01");
    dollars("grouped", 1234567.891, false, "$1,234,567.89");
    dollars("three digits", 999, false, "$999.00");
    dollars("negative", -1234.5, false, "-$1,234.50");
    // 0.125 is exact in binary, so this is a true tie: it goes to the even digit, 0.12, where
    // rounding half up would give 0.13.
    dollars("tie rounds as the C library does", 0.125, false, "$0.12");
    dollars("thousands, full form", 1500, false, "$1,500.00");
    // The amount is compared with 1,000 before rounding: 999.999 is below it and keeps the full
    // form, though its text then reads 1,000.00.
    dollars("under 1,000 compact rounds up to the full form", 999.999, true, "$1,000.00");
    dollars("1,000 compact", 1000, true, "$1.0K");
    dollars("thousands compact", 1500, true, "$1.5K");
    // 999,999 is under a million, so it is divided by 1,000 to 999.999, and one decimal turns that
    // into 1000.0K rather than $1.00M.
    dollars("unit chosen before rounding", 999999, true, "$1000.0K");
    dollars("millions compact", 2500000, true, "$2.50M");
    dollars("millions compact, negative", -2500000, true, "-$2.50M");
    // The number is finite, so a test for infinity or NaN alone would not give the dash.
    dollars("cannot be real", -1e300, false, "—");
    dollars("cannot be real, compact", 1e15, true, "—");
    dollars("not a number", std::numeric_limits<double>::quiet_NaN(), false, "—");

    auto toman = [](const char *name, double amount, bool compact, double rate, const char *text) {
        QTest::newRow(name) << amount << compact << true << rate << QString::fromUtf8(text);
    };
    // With no rate to convert by, the text falls back to dollars although Toman stays chosen.
    toman("Toman without a rate", 2, false, 0, "$2.00");
    toman("Toman", 2, false, 500, "1,000 TMN");
    // 4 x 500 = 2,000 stays in full: Toman has no K step, unlike compact dollars.
    toman("Toman under a million, compact", 4, true, 500, "2,000 TMN");
    toman("Toman negative", -1, false, 500, "-500 TMN");
    // 12,345 x 100 = 1,234,500, written with one decimal as 1.2M; the billions below take two, so
    // 1,500,000,000 reads 1.50B.
    toman("Toman millions, compact", 12345, true, 100, "1.2M TMN");
    toman("Toman billions, compact", 15000000, true, 100, "1.50B TMN");
    toman("Toman unit chosen before rounding", 999999999, true, 1, "1000.0M TMN");
    // 0.0009 x 500 = 0.45, which rounds to 0; Toman has no "less than" form as cents do.
    toman("under half a Toman", 0.0009, false, 500, "0 TMN");
    toman("Toman of what cannot be real", std::numeric_limits<double>::infinity(), false, 500, "—");
    QTest::newRow("dollars chosen, rate known") << 2.0 << false << false << 500.0 << QStringLiteral("$2.00");
}

void CurrencyTest::format()
{
    QFETCH(double, amount);
    QFETCH(bool, compact);
    QFETCH(bool, toman);
    QFETCH(double, rate);
    QFETCH(QString, text);
    choose(toman, rate);

    QCOMPARE(Currency::format(amount, compact), text);
}

void CurrencyTest::initReadsThePreferenceAndTheRate_data()
{
    QTest::addColumn<QVariant>("preference");
    QTest::addColumn<int>("rateStatus");
    QTest::addColumn<bool>("toman");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QString>("twoDollars");

    QTest::newRow("toman, rate arrives")
        << QVariant("toman") << 200 << true << 1 << QStringLiteral("1,000 TMN");
    // The first column's choice survives a failed rate request: Toman is still selected, no change
    // is signalled and amounts read in dollars. The 500 here is the HTTP status, not the rate.
    QTest::newRow("toman, no rate") << QVariant("toman") << 500 << true << 0 << QStringLiteral("$2.00");
    QTest::newRow("usd") << QVariant("usd") << 200 << false << 1 << QStringLiteral("$2.00");
    QTest::newRow("no preference") << QVariant() << 200 << false << 1 << QStringLiteral("$2.00");
    // The stored word is matched with its case, so this one counts as no choice of Toman.
    QTest::newRow("another word") << QVariant("TOMAN") << 200 << false << 1 << QStringLiteral("$2.00");
}

void CurrencyTest::initReadsThePreferenceAndTheRate()
{
    QFETCH(QVariant, preference);
    QFETCH(int, rateStatus);
    QFETCH(bool, toman);
    QFETCH(int, changes);
    QFETCH(QString, twoDollars);
    // An invalid QVariant stands for a key that was never written, so nothing is stored for it.
    if (preference.isValid())
        _platform.preferences->setValue(kCurrencyKey, preference);
    _service.override("GET", kRatePath, rateReply(500, rateStatus));
    // Made before init runs, or the signal sent while loading would be missed.
    QSignalSpy changed(&Currency::notifier(), &Currency::changed);

    await(Currency::init());

    QCOMPARE(Currency::isToman(), toman);
    // Loading both the preference and the rate gives one signal at most, not one for each.
    QCOMPARE(changed.count(), changes);
    QCOMPARE(Currency::format(2), twoDollars);
    QCOMPARE(_service.requestsTo(kRatePath).size(), 1);
}

void CurrencyTest::setChangesOnlyOnANewValue()
{
    QSignalSpy changed(&Currency::notifier(), &Currency::changed);
    // A reference to the live map, so each lookup below sees what was written since.
    const auto &stored = _platform.preferences->values;

    // Dollars are already in force after the reset, so nothing is signalled and no key is written.
    await(Currency::set(DisplayCurrency::usd));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!stored.contains(kCurrencyKey));

    await(Currency::set(DisplayCurrency::toman));
    QCOMPARE(changed.count(), 1);
    QVERIFY(Currency::isToman());
    QCOMPARE(stored.value(kCurrencyKey), QVariant("toman"));

    await(Currency::toggle());
    QCOMPARE(changed.count(), 2);
    QVERIFY(!Currency::isToman());
    QCOMPARE(stored.value(kCurrencyKey), QVariant("usd"));
}

void CurrencyTest::sourceModeTellsOnlyOfRealChanges()
{
    QSignalSpy changed(&SourceMode::instance(), &SourceMode::changed);

    // init leaves the source mode alone, so this test needs it off on entry, and its last step
    // turns it off again.
    SourceMode::set(false);
    QCOMPARE(changed.count(), 0);

    SourceMode::set(true);
    SourceMode::set(true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(SourceMode::isExchange());

    SourceMode::set(false);
    QCOMPARE(changed.count(), 2);
    QVERIFY(!SourceMode::isExchange());
}

void CurrencyTest::wsBase_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("wsBase");

    // The scheme follows the origin's, https to wss and http to ws, while host and port are kept
    // as they are.
    QTest::newRow("https") << "https://api.talvix.example"
                           << "wss://api.talvix.example/api/3008";
    QTest::newRow("https with a port") << "https://api.talvix.example:8443"
                                       << "wss://api.talvix.example:8443/api/3008";
    QTest::newRow("loopback http") << "http://127.0.0.1:8787"
                                   << "ws://127.0.0.1:8787/api/3008";
}

void CurrencyTest::wsBase()
{
    QFETCH(QString, origin);
    QFETCH(QString, wsBase);

    ApiConfig::setOrigin(QUrl(origin));

    QCOMPARE(ApiConfig::wsBase(), wsBase);
    QCOMPARE(ApiConfig::service(3001), origin + QStringLiteral("/api/3001"));
}

void CurrencyTest::setOrigin_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");

    // Plain http is accepted for a loopback host alone; a remote or private address needs https.
    QTest::newRow("https") << "https://api.talvix.example" << true;
    QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8787" << true;
    QTest::newRow("http on localhost") << "http://localhost:8787" << true;
    QTest::newRow("http on ::1") << "http://[::1]:8787" << true;
    QTest::newRow("http to a remote host") << "http://api.talvix.example" << false;
    QTest::newRow("http to a private address") << "http://10.0.0.1" << false;
    // The host is a name that merely begins with the loopback address, so comparing prefixes would
    // wrongly accept it.
    QTest::newRow("http to a name that starts like loopback") << "http://127.0.0.1.talvix.example" << false;
    QTest::newRow("http to a name that starts with localhost") << "http://localhost.talvix.example" << false;
    QTest::newRow("another scheme") << "ftp://api.talvix.example" << false;
}

void CurrencyTest::setOrigin()
{
    QFETCH(QString, origin);
    QFETCH(bool, accepted);
    const QUrl before = ApiConfig::origin();

    if (accepted) {
        ApiConfig::setOrigin(QUrl(origin));
        QCOMPARE(ApiConfig::origin(), QUrl(origin));
    } else {
        // A refused origin throws before anything is changed, so the earlier one stays in force.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ApiConfig::setOrigin(QUrl(origin)));
        QCOMPARE(ApiConfig::origin(), before);
    }
}

} // namespace talvix

TALVIX_TEST(talvix::CurrencyTest);
#include "currency-service-test.moc"
