#pragma once

#include <QDateTime>

namespace talvix::standin {

// The clock the service stamps its records with, which a test may set off true time: a service whose clock
// runs minutes behind or ahead of the machine the app runs on.
struct ServiceClock
{
    static inline qint64 offsetSeconds = 0;

    static QDateTime now() { return QDateTime::currentDateTimeUtc().addSecs(offsetSeconds); }
    static qint64 secsSinceEpoch() { return now().toSecsSinceEpoch(); }
    static qint64 msecsSinceEpoch() { return now().toMSecsSinceEpoch(); }
};

} // namespace talvix::standin
