/*
 * Turns doubles into display text without keeping any state. Price and amount texts go through
 * ruled, which refuses unreal figures, hands only the absolute size to the caller's small rule and
 * then puts the minus back; withDollarSign slips the "$" in behind that minus. Percentages go
 * through ruledPercent, which checks the range alone and leaves sign and places to each function.
 * plainNumberText, derivedAmountText and fixedText skip the range check and write large values
 * out.
 */
#include "number-text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
// No price, value, amount or change the service sends can reach a thousand trillion.
constexpr double kLargestFigure = 1e15;
constexpr double kBillion = 1e9;

QString noFigure()
{
    // withDollarSign recognises a missing figure by comparing with this very text, so a rule that
    // has no figure must return this and not a dash of its own.
    return QStringLiteral("—");
}

QString places(double value, int decimals)
{
    // QString::number ignores the system's locale: the point is "." and digits are not grouped,
    // which the searches for a point in this code rely on.
    return QString::number(value, 'f', decimals);
}

bool readsAsZero(const QString &text)
{
    // Judges the rounded text and not the number: "0.00" counts as zero, "0.01" does not.
    return !std::any_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
}

// A size from a billion on: "1.23B", "4.56T".
QString shortSize(double size)
{
    return size >= 1e12 ? places(size / 1e12, 2) + QLatin1Char('T')
                        : places(size / kBillion, 2) + QLatin1Char('B');
}

// Decides who writes sizes from a billion on: shortSize, or the caller's own rule, which must then
// handle sizes up to the limit in isRealFigure.
enum class Long
{
    shortened, // a billion and more reads short
    asIs,      // the rule has short forms of its own
};

// `value` by the rules: "—" for what cannot be real, else `sizeText` of its size (short from a billion on),
// with "-" before a negative's text unless that reads as zero.
template <typename SizeText> QString ruled(double value, SizeText sizeText, Long form = Long::shortened)
{
    // Comes first so that neither shortSize nor a caller's rule ever meets NaN or infinity.
    if (!isRealFigure(value))
        return noFigure();
    const double size = std::abs(value);
    const QString text = form == Long::shortened && size >= kBillion ? shortSize(size) : sizeText(size);
    // The sign depends on the finished text: at 2 places -0.004 gives "0.00" and stays bare, while
    // -0.006 gives "-0.01".
    return value < 0 && !readsAsZero(text) ? QLatin1Char('-') + text : text;
}

// A percentage's text, or "—" for one that cannot be real.
template <typename Text> QString ruledPercent(double percent, Text text)
{
    // The text is built only once the percentage has passed. There is no short form here, so a
    // percentage of a billion or more is written out in full.
    return isRealFigure(percent) ? text() : noFigure();
}
} // namespace

QString plainNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::abs(value);
    // Zero is excluded by name, as it lies below 1e-6 and would otherwise take the exponent form.
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        // Qt writes at least two exponent digits ("1e-07"): keep only the significant ones.
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        // Splits at the "e": "1.5e-07" has its mark at 3, the sign "-" and the digits "07", which
        // become "7" and give "1.5e-7". The loop always leaves one digit.
        const qsizetype mark = text.indexOf(QLatin1Char('e'));
        const QChar sign = text.at(mark + 1);
        QString digits = text.mid(mark + 2);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return text.left(mark + 1) + sign + digits;
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString derivedAmountText(double value, std::initializer_list<double> parts)
{
    if (!std::isfinite(value))
        return plainNumberText(value);
    int decimals = 0;
    for (const double part : parts) {
        // Fixed form shows every place, where an exponent would hide them: 1e-7 is written
        // "0.0000001" and counts 7 places. For 1.25 the point is at 1 of 4 characters, so 4 - 1 -
        // 1 = 2.
        const QString shortest = QString::number(part, 'f', QLocale::FloatingPointShortest);
        const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            decimals = std::max(decimals, int(shortest.size() - dot - 1));
    }
    // Reading the rounded text back gives the double nearest to it, whose shortest form is that
    // text again without its trailing zeros.
    const double rounded = QString::number(value, 'f', decimals).toDouble();
    return plainNumberText(rounded == 0 ? 0.0 : rounded); // never "-0.0"
}

// Expects no sign: a minus would be counted as a digit, "-123" giving "-,123". Callers here pass
// the size alone, and ruled adds the minus afterwards.
QString groupedDigits(const QString &fixedPoint)
{
    const qsizetype dot = fixedPoint.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? fixedPoint : fixedPoint.left(dot);
    const QString rest = dot < 0 ? QString() : fixedPoint.mid(dot);
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one before
        // index 1 (6 left) and index 4 (3 left). The test on i keeps "123" from starting with a
        // comma.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += whole.at(i);
    }
    return out + rest;
}

QString withoutTrailingZeros(QString fixedPoint)
{
    // Without this check the zeros of a whole number would go too, and "100" would become "1".
    if (!fixedPoint.contains(QLatin1Char('.')))
        return fixedPoint;
    while (fixedPoint.endsWith(QLatin1Char('0')))
        fixedPoint.chop(1);
    if (fixedPoint.endsWith(QLatin1Char('.')))
        fixedPoint.chop(1);
    return fixedPoint;
}

QString fixedText(double value, int decimals)
{
    // Places out of range are clamped: -1 gives a whole number and 25 gives 20 places.
    return QString::number(value, 'f', qBound(0, decimals, 20));
}

QString trimmedFixed(double value, int decimals)
{
    return withoutTrailingZeros(fixedText(value, decimals));
}

bool isRealFigure(double value)
{
    return std::isfinite(value) && std::abs(value) < kLargestFigure;
}

bool isRealAmount(double value)
{
    return isRealFigure(value) && value >= 0;
}

QString withDollarSign(const QString &figureText)
{
    if (figureText == noFigure())
        return figureText;
    if (figureText.startsWith(QLatin1Char('-')))
        return QStringLiteral("-$") + figureText.mid(1);
    return QLatin1Char('$') + figureText;
}

QString placesText(double value, int decimals)
{
    return ruled(value, [decimals](double size) { return fixedText(size, decimals); });
}

QString trimmedPlacesText(double value, int decimals)
{
    return ruled(value, [decimals](double size) { return trimmedFixed(size, decimals); });
}

QString marketPriceText(double price)
{
    // The "$" is added outside ruled so that it lands after the minus: -1234.5 becomes "1,234.50",
    // then "-1,234.50", then "-$1,234.50". A price of 0.0123 reads "$0.0123".
    return withDollarSign(ruled(price, [](double size) {
        if (size >= 1000)
            return groupedDigits(places(size, 2));
        return places(size, size >= 1 ? 2 : size >= 0.01 ? 4 : 6);
    }));
}

QString orderPriceText(double price)
{
    return ruled(price, [](double size) { return places(size, size >= 1000 ? 2 : size >= 1 ? 4 : 6); });
}

QString roundedPriceText(double price)
{
    return ruled(price, [](double size) { return places(size, size >= 1000 ? 0 : size >= 1 ? 2 : 4); });
}

QString exchangePriceText(double price)
{
    // Zero stands for no price here, unlike in the other price texts, which write it out with its
    // places.
    if (price == 0)
        return noFigure();
    return ruled(price, [](double size) {
        if (size >= 1000)
            return groupedDigits(places(size, 2));
        return places(size, size >= 1 ? 2 : 6);
    });
}

QString coinAmountText(double amount)
{
    if (amount == 0)
        return QStringLiteral("0");
    // Trimming follows rounding: 0.00012 becomes "0.000120", then "0.00012".
    return ruled(amount, [](double size) { return withoutTrailingZeros(places(size, size >= 1 ? 4 : 6)); });
}

QString heldAmountText(double amount)
{
    // Without this, zero would fall to the smallest step and read "0.000000".
    if (amount == 0)
        return QStringLiteral("0");
    return ruled(amount, [](double size) { return places(size, size >= 1000 ? 0 : size >= 1 ? 4 : 6); });
}

QString unitsText(double units)
{
    if (units == 0)
        return QStringLiteral("0");
    // Only units below 1 are trimmed: 1.5 reads "1.500", but 0.25 reads "0.25".
    return ruled(units, [](double size) {
        if (size >= 1)
            return places(size, size >= 1000 ? 2 : 3);
        return withoutTrailingZeros(places(size, 6));
    });
}

QString sizedFigureText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return ruled(value, [](double size) { return places(size, size >= 1000 ? 0 : size >= 1 ? 2 : 4); });
}

QString shortFigureText(double value)
{
    // Matches an exact zero only; a tiny value such as 0.00001 goes on to the rule and reads
    // "0.0000".
    if (value == 0)
        return QStringLiteral("0");
    return ruled(value, [](double size) { return places(size, size >= 1 ? 2 : 4); });
}

QString groupedAmountText(double amount)
{
    return ruled(amount, [](double size) { return groupedDigits(places(size, 2)); });
}

QString compactDollarText(double value)
{
    return withDollarSign(ruled(
        value,
        [](double size) {
            if (size >= 1e12)
                return places(size / 1e12, 2) + QLatin1Char('T');
            if (size >= kBillion)
                return places(size / kBillion, 2) + QLatin1Char('B');
            if (size >= 1e6)
                return places(size / 1e6, 1) + QLatin1Char('M');
            if (size >= 1e3)
                return places(size / 1e3, 1) + QLatin1Char('K');
            return places(size, 0);
        },
        Long::asIs));
}

// Has no step for trillions, so Long::asIs matters: 2.5e12 reads "2500.00B", where shortSize would
// write "2.50T".
QString compactFigureText(double value)
{
    return ruled(
        value,
        [](double size) {
            if (size >= kBillion)
                return places(size / kBillion, 2) + QLatin1Char('B');
            if (size >= 1e6)
                return places(size / 1e6, 2) + QLatin1Char('M');
            if (size >= 1e3)
                return places(size / 1e3, 2) + QLatin1Char('K');
            return places(size, 2);
        },
        Long::asIs);
}

// Does not use ruled, which writes no plus sign; the range check and the short form are therefore
// repeated here. Zero counts as a gain and reads "+$0.00".
QString signedDollarText(double pnl)
{
    if (!isRealFigure(pnl))
        return noFigure();
    const double size = std::abs(pnl);
    return (pnl >= 0 ? QStringLiteral("+$") : QStringLiteral("-$")) +
           (size >= kBillion ? shortSize(size) : places(size, 2));
}

QString percentText(double percent)
{
    return ruledPercent(percent, [percent] { return places(std::abs(percent), 2) + QLatin1Char('%'); });
}

QString roughPercentText(double percent)
{
    return ruledPercent(percent, [percent] { return places(std::abs(percent), 1) + QLatin1Char('%'); });
}

QString wholePercentText(double fraction)
{
    // The range is checked on the percentage, before llround, which has no defined result for NaN
    // or infinity. Halves round away from zero: 0.125 gives 12.5 and reads "13%".
    return ruledPercent(fraction * 100, [fraction] {
        return QString::number(std::llround(fraction * 100)) + QLatin1Char('%');
    });
}

QString signedPercentText(double percent)
{
    return ruledPercent(percent, [percent] {
        // percentText writes the size alone, so the sign added here is the only one.
        return (percent >= 0 ? QLatin1Char('+') : QLatin1Char('-')) + percentText(percent);
    });
}

QString changeText(double percent)
{
    return changeText(percent, percent >= 0);
}

QString changeText(double percent, bool up)
{
    return ruledPercent(percent, [percent, up] {
        // `up` controls the plus alone; a minus comes from the number itself, so -1.5 with `up`
        // false reads "-1.50%".
        return (up ? QStringLiteral("+") : QString()) + places(percent, 2) + QLatin1Char('%');
    });
}

QString onePlacePercentText(double percent)
{
    return ruledPercent(percent, [percent] { return places(percent, 1) + QLatin1Char('%'); });
}

QString shareText(double percent)
{
    return ruledPercent(percent, [percent] {
        // Exactly 0 is no sliver and reads "0.0%"; 0.04 would round to that same text, so it reads
        // "<0.1%" instead.
        if (percent > 0 && percent < 0.1)
            return QStringLiteral("<0.1%");
        return places(percent, 1) + QLatin1Char('%');
    });
}

QString roundedShareText(double percent)
{
    return ruledPercent(percent, [percent] {
        if (percent > 0 && percent < 0.1)
            return QStringLiteral("<0.1%");
        // A share of 42.4 reads "42%", one of 4.24 reads "4.2%".
        return places(percent, percent >= 10 ? 0 : 1) + QLatin1Char('%');
    });
}

} // namespace talvix
