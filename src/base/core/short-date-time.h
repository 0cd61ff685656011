#pragma once

#include <QDateTime>
#include <QString>

namespace talvix {

// A local time as lists show it: "Mar 5, 09:07" in the year of `now`, "Dec 31 2024, 23:59" in any other.
QString shortDateTime(const QDateTime &time, const QDateTime &now);

} // namespace talvix
