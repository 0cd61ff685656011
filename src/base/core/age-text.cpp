/*
 * Turns the span between two times into a short label, trying minutes, hours, days and then a
 * date.
 */
#include "age-text.h"

#include <QLocale>

namespace talvix {

QString ageText(const QDateTime &time, const QDateTime &now, const QString &justNow,
                std::optional<int> dateAfterDays)
{
    // Each division truncates: 7199 seconds give 119 minutes, so 1 hour. A time still to come
    // gives zero or less.
    const qint64 minutes = time.secsTo(now) / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (minutes < 1)
        return justNow;
    if (hours < 1)
        return QStringLiteral("%1m ago").arg(minutes);
    if (days < 1)
        return QStringLiteral("%1h ago").arg(hours);
    if (!dateAfterDays || days < *dateAfterDays)
        return QStringLiteral("%1d ago").arg(days);
    const QDate date = time.toLocalTime().date();
    // The C locale keeps the month names English whatever the user's locale.
    QString label = QLocale::c().monthName(date.month(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    QString::number(date.day());
    if (date.year() != now.toLocalTime().date().year())
        label += QLatin1Char(' ') + QString::number(date.year());
    return label;
}

} // namespace talvix
