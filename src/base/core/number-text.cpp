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

} // namespace talvix
