#include "intent.h"

#include <algorithm>
#include <cmath>

namespace talvix {

bool sameAtPlaces(double a, double b, int places)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    // Half a unit of the last place, and a little more for the binary forms of decimal texts.
    const double unit = std::pow(10.0, -std::clamp(places, 0, 18));
    return std::abs(a - b) <= unit / 2 + 1e-12 * std::max({1.0, std::abs(a), std::abs(b)});
}

bool keptAsSent(const QString &kept, const QString &sent)
{
    return kept.trimmed() == sent.trimmed();
}

int placesOf(const QString &number)
{
    const QString text = number.trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    qsizetype end = point + 1;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    return int(end - point - 1);
}

} // namespace talvix
