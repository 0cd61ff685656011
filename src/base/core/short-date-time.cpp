/*
 * Formats a time on the system's local clock, on which both years are compared too.
 */
#include "short-date-time.h"

#include <array>

namespace talvix {

namespace {
// English whatever the system's language: the texts around them are English too.
constexpr std::array<const char *, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

QString shortDateTime(const QDateTime &time, const QDateTime &now)
{
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    // `time` must be valid: month() is 0 for an invalid date, and at() throws on the index that
    // results. March gives 3, so index 2, "Mar".
    QString text =
        QString::fromLatin1(kMonths.at(date.month() - 1)) + QLatin1Char(' ') + QString::number(date.day());
    if (date.year() != now.toLocalTime().date().year())
        text += QLatin1Char(' ') + QString::number(date.year());
    return text + QStringLiteral(", ") + local.toString(QStringLiteral("HH:mm"));
}

} // namespace talvix
