#include "number-text.h"

#include <QLocale>

#include <cmath>

namespace talvix {

QString plainNumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const double magnitude = std::abs(value);
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        // Qt writes at least two exponent digits ("1e-07"): keep only the significant ones.
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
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

QString groupedDigits(const QString &fixedPoint)
{
    const qsizetype dot = fixedPoint.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? fixedPoint : fixedPoint.left(dot);
    const QString rest = dot < 0 ? QString() : fixedPoint.mid(dot);
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += whole.at(i);
    }
    return out + rest;
}

QString withoutTrailingZeros(QString fixedPoint)
{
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
    return QString::number(value, 'f', qBound(0, decimals, 20));
}

QString trimmedFixed(double value, int decimals)
{
    return withoutTrailingZeros(fixedText(value, decimals));
}

QString marketPriceText(double price)
{
    if (price >= 1000)
        return QLatin1Char('$') + groupedDigits(QString::number(price, 'f', 2));
    return QLatin1Char('$') + QString::number(price, 'f', price >= 1 ? 2 : price >= 0.01 ? 4 : 6);
}

QString orderPriceText(double price)
{
    return QString::number(price, 'f', price >= 1000 ? 2 : price >= 1 ? 4 : 6);
}

QString roundedPriceText(double price)
{
    return QString::number(price, 'f', price >= 1000 ? 0 : price >= 1 ? 2 : 4);
}

QString exchangePriceText(double price)
{
    if (price == 0)
        return QStringLiteral("—");
    if (price >= 1000)
        return groupedDigits(QString::number(price, 'f', 2));
    return QString::number(price, 'f', price >= 1 ? 2 : 6);
}

QString coinAmountText(double amount)
{
    if (amount == 0)
        return QStringLiteral("0");
    return withoutTrailingZeros(QString::number(amount, 'f', amount >= 1 ? 4 : 6));
}

QString heldAmountText(double amount)
{
    if (amount == 0)
        return QStringLiteral("0");
    return QString::number(amount, 'f', amount >= 1000 ? 0 : amount >= 1 ? 4 : 6);
}

QString unitsText(double units)
{
    if (units == 0)
        return QStringLiteral("0");
    if (units >= 1)
        return QString::number(units, 'f', units >= 1000 ? 2 : 3);
    return withoutTrailingZeros(QString::number(units, 'f', 6));
}

QString sizedFigureText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::abs(value);
    return QString::number(value, 'f', magnitude >= 1000 ? 0 : magnitude >= 1 ? 2 : 4);
}

QString shortFigureText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'f', std::abs(value) >= 1 ? 2 : 4);
}

QString groupedAmountText(double amount)
{
    const QString digits = groupedDigits(QString::number(std::abs(amount), 'f', 2));
    return amount < 0 && digits != QLatin1String("0.00") ? QLatin1Char('-') + digits : digits;
}

QString compactDollarText(double value)
{
    if (value >= 1e12)
        return QStringLiteral("$%1T").arg(value / 1e12, 0, 'f', 2);
    if (value >= 1e9)
        return QStringLiteral("$%1B").arg(value / 1e9, 0, 'f', 2);
    if (value >= 1e6)
        return QStringLiteral("$%1M").arg(value / 1e6, 0, 'f', 1);
    if (value >= 1e3)
        return QStringLiteral("$%1K").arg(value / 1e3, 0, 'f', 1);
    return QStringLiteral("$%1").arg(value, 0, 'f', 0);
}

QString compactFigureText(double value)
{
    const double size = std::abs(value);
    if (size >= 1e9)
        return QString::number(value / 1e9, 'f', 2) + QLatin1Char('B');
    if (size >= 1e6)
        return QString::number(value / 1e6, 'f', 2) + QLatin1Char('M');
    if (size >= 1e3)
        return QString::number(value / 1e3, 'f', 2) + QLatin1Char('K');
    return QString::number(value, 'f', 2);
}

QString signedDollarText(double pnl)
{
    return (pnl >= 0 ? QStringLiteral("+$") : QStringLiteral("-$")) + QString::number(std::abs(pnl), 'f', 2);
}

QString percentText(double percent)
{
    return QString::number(std::abs(percent), 'f', 2) + QLatin1Char('%');
}

QString roughPercentText(double percent)
{
    return QString::number(std::abs(percent), 'f', 1) + QLatin1Char('%');
}

QString wholePercentText(double fraction)
{
    return QString::number(std::llround(fraction * 100)) + QLatin1Char('%');
}

QString signedPercentText(double percent)
{
    return (percent >= 0 ? QLatin1Char('+') : QLatin1Char('-')) + percentText(percent);
}

QString changeText(double percent)
{
    return (percent >= 0 ? QStringLiteral("+") : QString()) + QString::number(percent, 'f', 2) +
           QLatin1Char('%');
}

QString shareText(double percent)
{
    if (percent > 0 && percent < 0.1)
        return QStringLiteral("<0.1%");
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QString roundedShareText(double percent)
{
    if (percent > 0 && percent < 0.1)
        return QStringLiteral("<0.1%");
    return QString::number(percent, 'f', percent >= 10 ? 0 : 1) + QLatin1Char('%');
}

} // namespace talvix
