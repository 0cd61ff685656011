/*
 * Packs a QDateTime into a kind, an offset and a millisecond count split over two fields, and
 * rebuilds it on demand. The constructor picks the kind, which decides how the count is read back,
 * so each case there needs its counterpart in value().
 */
#include "sent-time.h"

#include <QTimeZone>

namespace talvix {

SentTime::SentTime(const std::optional<QDateTime> &time)
{
    if (time)
        *this = SentTime(*time);
}

SentTime::SentTime(const QDateTime &time)
{
    std::int64_t ms = 0;
    if (time.isValid()) {
        ms = time.toMSecsSinceEpoch();
        switch (time.timeSpec()) {
        case Qt::UTC:
            _kind = Kind::utc;
            break;
        case Qt::LocalTime:
            _kind = Kind::local;
            break;
        case Qt::OffsetFromUTC:
        case Qt::TimeZone: // a zone is only ever read as its offset at the time
            _kind = Kind::offset;
            _offset = time.offsetFromUtc();
            break;
        }
    } else if (time.timeSpec() == Qt::LocalTime && time.date().isValid() && time.time().isValid()) {
        _kind = Kind::localWall;
        // A time in the gap has no instant of its own, so its clock reading is stored as if it
        // were UTC; value() takes the date and time back out the same way.
        ms = QDateTime(time.date(), time.time(), Qt::UTC).toMSecsSinceEpoch();
    } else {
        _kind = Kind::invalid;
    }
    _low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
    // The shift keeps the sign, so times before 1970 survive: -1 gives a _low of 0xFFFFFFFF and a
    // _high of -1, which msecs() joins to -1 again.
    _high = static_cast<std::int32_t>(ms >> 32);
}

std::int64_t SentTime::msecs() const
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(_high)) << 32) |
                                     _low);
}

std::optional<std::int64_t> SentTime::fixedInstant() const
{
    if (_kind == Kind::utc || _kind == Kind::offset)
        return msecs();
    return std::nullopt;
}

QDateTime SentTime::value() const
{
    switch (_kind) {
    case Kind::none:
    case Kind::invalid:
        return {};
    case Kind::utc:
        return QDateTime::fromMSecsSinceEpoch(msecs(), Qt::UTC);
    case Kind::offset:
        return QDateTime::fromMSecsSinceEpoch(msecs(), Qt::OffsetFromUTC, _offset);
    case Kind::local:
        return QDateTime::fromMSecsSinceEpoch(msecs(), Qt::LocalTime);
    case Kind::localWall: {
        const QDateTime wall = QDateTime::fromMSecsSinceEpoch(msecs(), Qt::UTC);
        return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
    }
    }
    return {};
}

SentTime::operator std::optional<QDateTime>() const
{
    if (!has_value())
        return std::nullopt;
    return value();
}

bool operator==(const SentTime &a, const SentTime &b)
{
    // An invalid time still counts as a value, so it differs from none and goes on to the
    // comparison below.
    if (!a.has_value() || !b.has_value())
        return a.has_value() == b.has_value();
    return a.value() == b.value();
}

} // namespace talvix
