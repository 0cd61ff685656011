/*
 * Checks the functions that turn a double into the text shown for prices, amounts and percentages.
 * Most rows name a rule, a value and the expected text; rules looks the function up by that name,
 * calls it and compares. A second table of extreme values runs through the same slot body, so both
 * tables need the same three columns. The helpers that work on finished texts, or that take more
 * than one number, have tables of their own.
 */
#include <QTest>

#include "core/number-text.h"
#include "fixtures/test-run.h"

#include <limits>

namespace talvix {

namespace {
using Rule = QString (*)(double);

Rule rule(const QByteArray &name)
{
    // Built once, on the first call. An entry must be a plain function of one double; where a
    // function takes more, a lambda without captures fixes the rest and converts to the same
    // pointer type.
    static const QHash<QByteArray, Rule> rules{
        {"marketPrice", marketPriceText},
        {"orderPrice", orderPriceText},
        {"roundedPrice", roundedPriceText},
        {"exchangePrice", exchangePriceText},
        {"coinAmount", coinAmountText},
        {"heldAmount", heldAmountText},
        {"units", unitsText},
        {"sizedFigure", sizedFigureText},
        {"shortFigure", shortFigureText},
        {"groupedAmount", groupedAmountText},
        {"compactDollar", compactDollarText},
        {"compactFigure", compactFigureText},
        {"signedDollar", signedDollarText},
        {"percent", percentText},
        {"roughPercent", roughPercentText},
        {"wholePercent", wholePercentText},
        {"signedPercent", signedPercentText},
        {"change", [](double value) { return changeText(value); }},
        {"changeUp", [](double value) { return changeText(value, true); }},
        {"changeDown", [](double value) { return changeText(value, false); }},
        {"onePlacePercent", onePlacePercentText},
        {"share", shareText},
        {"roundedShare", roundedShareText},
        {"plain", plainNumberText},
        {"places2", [](double value) { return placesText(value, 2); }},
        {"trimmedPlaces6", [](double value) { return trimmedPlacesText(value, 6); }},
    };
    // A name that is not in the table gives a null pointer, which the caller would then call, so
    // every name used in a row needs an entry above.
    return rules.value(name);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

void textColumns()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
}

void row(const char *rule, double value, const char *text)
{
    // The tag shows the value with %g, to six significant digits, but the row stores the full
    // double. The text is passed as an argument and not as part of the format, so the percent
    // signs in it stay literal. It is decoded as UTF-8 because of the dash.
    QTest::addRow("%s(%g) %s", rule, value, text) << QByteArray(rule) << value << QString::fromUtf8(text);
}
} // namespace

class NumberTextTest : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        textColumns();
        row("marketPrice", 0, "$0.000000");
        row("marketPrice", 0.009999, "$0.009999");
        row("marketPrice", 0.01, "$0.0100");
        // The number of places follows from the value before rounding: 0.99995 is below 1 and gets
        // four places, although it rounds to 1.0000.
        row("marketPrice", 0.99995, "$1.0000");
        row("marketPrice", 1, "$1.00");
        // Grouping is decided before rounding too, so 999.999 becomes 1000.00 without a comma.
        row("marketPrice", 999.999, "$1000.00");
        row("marketPrice", 1234567.891, "$1,234,567.89");
        row("marketPrice", -5, "-$5.00");
        row("marketPrice", kNaN, "—");

        row("orderPrice", 0, "0.000000");
        row("orderPrice", 0.1234567, "0.123457");
        row("orderPrice", 1.5, "1.5000");
        row("orderPrice", 65000.129, "65000.13");
        // The size that picks the places ignores the sign: -2 gets four places, as 1.5 does.
        row("orderPrice", -2, "-2.0000");

        row("roundedPrice", 0, "0.0000");
        row("roundedPrice", 0.5, "0.5000");
        row("roundedPrice", 999.5, "999.50");
        row("roundedPrice", 1000, "1000");
        row("roundedPrice", 1234567.5, "1234568");

        // Here 0 means that there is no price and reads as a dash, where orderPrice writes the
        // zero out.
        row("exchangePrice", 0, "—");
        row("exchangePrice", 0.00012345, "0.000123");
        // The double nearest to 1.005 lies just below it, so two places give 1.00 and not 1.01.
        row("exchangePrice", 1.005, "1.00");
        row("exchangePrice", 64250.5, "64,250.50");
        row("exchangePrice", -3, "-3.00");

        row("coinAmount", 0, "0");
        row("coinAmount", 2, "2");
        row("coinAmount", 1.5, "1.5");
        row("coinAmount", 0.00012, "0.00012");
        // Too small for the places given, the amount rounds to zeros, and trimming them leaves a
        // bare 0.
        row("coinAmount", 0.0000004, "0");
        row("coinAmount", 1234.56789, "1234.5679");
        row("coinAmount", -0.25, "-0.25");
        row("coinAmount", 1e15, "—");
        row("coinAmount", kNaN, "—");

        row("heldAmount", 0, "0");
        row("heldAmount", 0.5, "0.500000");
        row("heldAmount", 1.23456789, "1.2346");
        row("heldAmount", 1500.7, "1501");
        row("heldAmount", -1, "-1.0000");

        row("units", 0, "0");
        row("units", 0.1234567, "0.123457");
        row("units", 0.5, "0.5");
        row("units", 1.23456, "1.235");
        // Trailing zeros are dropped from a small amount, as in 0.5, but kept at this size.
        row("units", 1000, "1000.00");
        row("units", -0.5, "-0.5");

        row("sizedFigure", 0, "0");
        row("sizedFigure", 0.12345, "0.1235");
        row("sizedFigure", -1.5, "-1.50");
        // Halves round away from 0. Rounding to the even neighbour would give -1500 here and 2000
        // in the next row.
        row("sizedFigure", -1500.5, "-1501");
        row("sizedFigure", 2000.5, "2001");

        row("shortFigure", 0, "0");
        row("shortFigure", 0.5, "0.5000");
        row("shortFigure", -0.5, "-0.5000");
        row("shortFigure", -12.345, "-12.35");
        row("shortFigure", 1e9, "1.00B");

        row("compactDollar", 0, "$0");
        row("compactDollar", 999.4, "$999");
        // Thousands and millions carry one place, billions and trillions two, and below a thousand
        // there are none.
        row("compactDollar", 1500, "$1.5K");
        row("compactDollar", 2345678, "$2.3M");
        row("compactDollar", 3.456e9, "$3.46B");
        row("compactDollar", 1.2e12, "$1.20T");
        row("compactDollar", -5000, "-$5.0K");

        row("compactFigure", 0, "0.00");
        // The suffix is chosen before rounding, so 999.999 gives 1000.00 and not 1.00K.
        row("compactFigure", 999.999, "1000.00");
        row("compactFigure", 1234, "1.23K");
        row("compactFigure", -2.5e6, "-2.50M");
        row("compactFigure", 7.891e9, "7.89B");
        // This rule stops at billions, where compactDollar goes on to T.
        row("compactFigure", 1e13, "10000.00B");

        row("signedDollar", 0, "+$0.00");
        row("signedDollar", 12.3, "+$12.30");
        row("signedDollar", -4, "-$4.00");
        // The sign comes from the value and not from the rounded text, so a loss too small to show
        // still reads as one.
        row("signedDollar", -0.001, "-$0.00");
        row("signedDollar", 1e6, "+$1000000.00");

        row("percent", 0, "0.00%");
        // The sign is dropped, so the caller has to show the direction by other means;
        // signedPercent keeps it.
        row("percent", -1.234, "1.23%");
        row("percent", 12.345, "12.35%");
        row("roughPercent", 0, "0.0%");
        row("roughPercent", 2.46, "2.5%");
        row("roughPercent", -2.46, "2.5%");
        row("roughPercent", 0.04, "0.0%");
        row("wholePercent", 0, "0%");
        // Takes a ratio, not a percentage: 2/3 is multiplied by 100 and rounded to 67.
        row("wholePercent", 2.0 / 3, "67%");
        row("wholePercent", 0.005, "1%");
        row("wholePercent", 1, "100%");
        row("wholePercent", 1.5, "150%");
        row("signedPercent", 0, "+0.00%");
        row("signedPercent", -0.5, "-0.50%");
        row("signedPercent", 2.349, "+2.35%");
        row("signedPercent", kNaN, "—");
        row("change", 0, "+0.00%");
        row("change", 1.234, "+1.23%");
        row("change", -1.235, "-1.24%");
        row("change", -0.001, "-0.00%");
        row("changeUp", 0, "+0.00%");
        row("changeUp", 62.5, "+62.50%");
        // The flag settles how zero reads: a plus when it is true and no sign when it is false.
        // Without the flag, zero gets the plus.
        row("changeDown", 0, "0.00%");
        row("changeDown", -1.25, "-1.25%");
        row("changeDown", kNaN, "—");
        row("onePlacePercent", 0, "0.0%");
        row("onePlacePercent", 0.05, "0.1%");
        row("onePlacePercent", 0.04, "0.0%");
        row("onePlacePercent", 12.34, "12.3%");
        row("onePlacePercent", -2.46, "-2.5%");
        row("onePlacePercent", kInfinity, "—");

        row("groupedAmount", 1234567.891, "1,234,567.89");
        row("groupedAmount", 0, "0.00");
        // Unlike marketPrice, this groups the digits after rounding: 999.999 becomes 1000.00 first
        // and then gets its comma.
        row("groupedAmount", 999.999, "1,000.00");
        row("groupedAmount", 1234.5, "1,234.50");
        row("groupedAmount", 12.5, "12.50");
        row("groupedAmount", 3, "3.00");
        row("groupedAmount", 0.000123, "0.00");
        row("groupedAmount", 0.0000001, "0.00");
        row("groupedAmount", -1234.5, "-1,234.50");
        row("groupedAmount", -123, "-123.00");
        // A negative that rounds to zero loses its minus here, unlike in signedDollar.
        row("groupedAmount", -0.001, "0.00");

        row("share", 0, "0.0%");
        // A share above 0 but below 0.1 must not look like nothing, so it gets its own text; an
        // exact 0 still reads 0.0%.
        row("share", 0.05, "<0.1%");
        row("share", 0.1, "0.1%");
        // The nearest double to 55.55 lies just below it, so one place gives 55.5.
        row("share", 55.55, "55.5%");
        row("share", 100, "100.0%");
        row("roundedShare", 0, "0.0%");
        row("roundedShare", 0.05, "<0.1%");
        row("roundedShare", 9.5, "9.5%");
        row("roundedShare", 10, "10%");
        row("roundedShare", 99.5, "100%");

        row("plain", 0, "0.0");
        row("plain", 10, "10.0");
        row("plain", -2.5, "-2.5");
        // The exponent has no padding zero, where QString::number would write 1e-07.
        row("plain", 1e-7, "1e-7");
        row("plain", 1e21, "1e+21");
        row("plain", kNaN, "NaN");
    }
    void rules()
    {
        QFETCH(QByteArray, rule);
        QFETCH(double, value);
        // The fetched variable hides the function of the same name, so the call has to be
        // qualified. QTEST compares the result with the row's text column.
        QTEST(talvix::rule(rule)(value), "text");
    }

    // Figures out of any sane range: what cannot be real reads "—", what is long reads short, and a
    // negative reads as money does everywhere.
    void extremes_data()
    {
        textColumns();
        row("marketPrice", -123.45, "-$123.45");
        row("marketPrice", -0.05, "-$0.0500");
        // Once rounded to zeros the price carries no minus, so -$0.000000 cannot appear.
        row("marketPrice", -0.0000001, "$0.000000");
        row("marketPrice", -1234.5, "-$1,234.50");
        row("marketPrice", 999999999, "$999,999,999.00");
        // From a billion on, the price is shortened to a suffix with two places; the row before
        // shows one just below that, still written out in full.
        row("marketPrice", 1.5e9, "$1.50B");
        row("marketPrice", 2.5e12, "$2.50T");
        // The dash starts at 1e15 itself, and compactDollar still shows 9e14 as $900.00T.
        row("marketPrice", 1e15, "—");
        row("marketPrice", -1e300, "—");
        row("marketPrice", kInfinity, "—");
        row("marketPrice", -kInfinity, "—");

        row("compactDollar", -1e300, "—");
        row("compactDollar", 1e300, "—");
        row("compactDollar", 9e14, "$900.00T");
        row("compactDollar", -2.5e9, "-$2.50B");
        row("compactDollar", -999, "-$999");
        row("compactDollar", kNaN, "—");
        row("compactFigure", -1e300, "—");
        row("compactFigure", kInfinity, "—");

        row("orderPrice", 2e9, "2.00B");
        row("orderPrice", kNaN, "—");
        row("roundedPrice", -1e300, "—");
        row("roundedPrice", -1500, "-1500");
        row("exchangePrice", -0.5, "-0.500000");
        row("exchangePrice", 3.2e10, "32.00B");
        row("exchangePrice", 1e300, "—");
        row("places2", -123.456, "-123.46");
        row("places2", 4.2e9, "4.20B");
        row("places2", 1e300, "—");
        row("places2", -0.001, "0.00");
        row("trimmedPlaces6", -0.25, "-0.25");
        row("trimmedPlaces6", kNaN, "—");

        row("coinAmount", 1.5e9, "1.50B");
        row("coinAmount", -2.5e12, "-2.50T");
        row("coinAmount", -1234.56789, "-1234.5679");
        row("coinAmount", kInfinity, "—");
        row("heldAmount", 3e9, "3.00B");
        row("heldAmount", -1500.7, "-1501");
        row("heldAmount", -1e300, "—");
        row("units", 1.234e9, "1.23B");
        row("units", -1e300, "—");
        row("sizedFigure", -kInfinity, "—");
        row("sizedFigure", 5e11, "500.00B");
        row("shortFigure", -0.00001, "0.0000");
        row("shortFigure", kNaN, "—");
        row("groupedAmount", -1.5e9, "-1.50B");
        row("groupedAmount", 999999999.99, "999,999,999.99");
        row("groupedAmount", 1e300, "—");

        row("signedDollar", 2.5e9, "+$2.50B");
        row("signedDollar", -7.5e12, "-$7.50T");
        row("signedDollar", 1e300, "—");
        row("signedDollar", -kInfinity, "—");

        row("percent", 1e300, "—");
        row("percent", kNaN, "—");
        row("roughPercent", kInfinity, "—");
        row("wholePercent", 1e300, "—");
        row("wholePercent", kNaN, "—");
        row("signedPercent", -kInfinity, "—");
        row("change", 1e16, "—");
        row("change", -250000, "-250000.00%");
        row("share", kNaN, "—");
        row("roundedShare", kInfinity, "—");
    }
    // QFETCH and QTEST read the row of the slot that is running, so calling rules here checks the
    // rows of extremes_data.
    void extremes() { rules(); }

    void dollarSign_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("dollars");
        QTest::newRow("positive") << "1,234.50"
                                  << "$1,234.50";
        QTest::newRow("negative") << "-2.50"
                                  << "-$2.50";
        QTest::newRow("short") << "1.23B"
                               << "$1.23B";
        // With no figure there is nothing to price, so the dash passes through without a sign.
        QTest::newRow("no figure") << "—"
                                   << "—";
    }
    void dollarSign()
    {
        QFETCH(QString, figure);
        QTEST(withDollarSign(figure), "dollars");
    }

    void digits_data()
    {
        QTest::addColumn<QString>("fixedPoint");
        QTest::addColumn<QString>("grouped");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("short") << "999.50"
                               << "999.50"
                               << "999.5";
        QTest::newRow("thousand") << "1000.00"
                                  << "1,000.00"
                                  << "1000";
        // Commas go only into the digits before the point; the fraction is left as it is.
        QTest::newRow("millions") << "1234567.891"
                                  << "1,234,567.891"
                                  << "1234567.891";
        // With no point in the text there is no fraction to trim, so only the grouping changes it.
        QTest::newRow("whole") << "1234567"
                               << "1,234,567"
                               << "1234567";
        QTest::newRow("zero") << "0.000"
                              << "0.000"
                              << "0";
        QTest::newRow("negative") << "-1234.50"
                                  << "-1,234.50"
                                  << "-1234.5";
    }
    void digits()
    {
        QFETCH(QString, fixedPoint);
        QTEST(groupedDigits(fixedPoint), "grouped");
        QTEST(withoutTrailingZeros(fixedPoint), "trimmed");
    }

    // An amount worked out from two others reads at the places they have, never a double's rounding error.
    void derivedAmounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<QString>("text");
        // In doubles 0.3 - 0.1 is 0.19999999999999998. Both parts have one place, so the result is
        // written with one and reads 0.2.
        QTest::newRow("0.3 less 0.1") << 0.3 - 0.1 << 0.3 << 0.1 << "0.2";
        QTest::newRow("0.1 and 0.2") << 0.1 + 0.2 << 0.1 << 0.2 << "0.3";
        // The part with more places decides: 0.0001 has four, so the result keeps four even though
        // 1.005 has three.
        QTest::newRow("places of the finer part") << 1.005 - 0.0001 << 1.005 << 0.0001 << "1.0049";
        QTest::newRow("whole") << 10.0 - 2.0 << 10.0 << 2.0 << "8.0";
        QTest::newRow("to nothing") << 0.1 - 0.1 << 0.1 << 0.1 << "0.0";
        // The part's short form is 1e-7, so its seven places have to be worked out from the
        // exponent and not from counting digits after a point.
        QTest::newRow("a tiny fee") << 0.5 - 1e-7 << 0.5 << 1e-7 << "0.4999999";
        QTest::newRow("a whole amount, a fee in cents") << 25 - 0.35 << 25.0 << 0.35 << "24.65";
    }
    void derivedAmounts()
    {
        QFETCH(double, value);
        QFETCH(double, first);
        QFETCH(double, second);
        QTEST(derivedAmountText(value, {first, second}), "text");
    }

    void trimmedFixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing zeros") << 1.5 << 6 << "1.5";
        QTest::newRow("whole") << 2.0 << 2 << "2";
        QTest::newRow("rounded") << 0.123456789 << 4 << "0.1235";
        QTest::newRow("no places") << 12.6 << 0 << "13";
        // A negative count of places acts as 0, so the result matches the row before.
        QTest::newRow("below 0 places") << 12.6 << -3 << "13";
        QTest::newRow("above 20 places") << 0.5 << 99 << "0.5";
        QTest::newRow("tiny") << 0.0000001 << 6 << "0";
        QTest::newRow("negative") << -0.25 << 8 << "-0.25";
        // Trimming must stop at the decimal point: the zeros of the whole part are digits of the
        // number, and only the two after the point go.
        QTest::newRow("huge") << 1e20 << 2 << "100000000000000000000";
    }
    void trimmedFixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        // The slot has the same name as the function under test and hides it inside the class, so
        // the namespace is spelled out.
        QTEST(talvix::trimmedFixed(value, decimals), "text");
    }
};

} // namespace talvix

TALVIX_TEST(talvix::NumberTextTest);
#include "number-text-test.moc"
