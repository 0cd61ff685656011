#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvix {

// How long ago `time` was at `now`, in whole units: `justNow` under a minute (also for a time still to
// come), then "5m ago", "3h ago", "2d ago". From `dateAfterDays` days on, when given, the local date
// instead: "Mar 5", with the year when it differs from `now`'s ("Mar 5 2024").
QString ageText(const QDateTime &time, const QDateTime &now, const QString &justNow,
                std::optional<int> dateAfterDays = std::nullopt);

} // namespace talvix
