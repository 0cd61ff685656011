#pragma once

#include <QDateTime>

#include <cstdint>
#include <optional>

namespace talvix {

// A time as the web service sent it, or none: what a std::optional<QDateTime> holds, read the same way, in
// 12 bytes and never an allocation. A QDateTime with an offset from UTC allocates a private of its own, and a
// long history holds two per record; this keeps the instant with its offset, and gives back an equal
// QDateTime of the same offset (or UTC or local time) on each read.
class SentTime
{
public:
    SentTime() = default;
    SentTime(std::nullopt_t) {}                     // NOLINT(google-explicit-constructor)
    SentTime(const QDateTime &time);                // NOLINT(google-explicit-constructor)
    SentTime(const std::optional<QDateTime> &time); // NOLINT(google-explicit-constructor)

    bool has_value() const { return _kind != Kind::none; }
    explicit operator bool() const { return has_value(); }
    // The time; an invalid QDateTime when there is none.
    QDateTime value() const;
    QDateTime operator*() const { return value(); }
    // Gives `time->member()` as on an optional.
    struct Arrow
    {
        QDateTime time;
        const QDateTime *operator->() const { return &time; }
    };
    Arrow operator->() const { return {value()}; }
    operator std::optional<QDateTime>() const; // NOLINT(google-explicit-constructor)
    // The milliseconds since the epoch of a time sent in UTC or with an offset: one instant whatever the
    // system's zone, so such times order as numbers. None for a local time, an invalid one or none.
    std::optional<std::int64_t> fixedInstant() const;
    void reset() { *this = SentTime(); }

    // As the optional's: both none, or the same instant.
    friend bool operator==(const SentTime &a, const SentTime &b);

private:
    enum class Kind : std::uint8_t
    {
        none,
        invalid,
        utc,
        offset,    // _offset seconds east of UTC
        local,     // the system's local time
        localWall, // a local time in a daylight-saving gap, as its date and time read (invalid, as Qt has it)
    };

    std::int64_t msecs() const;

    // The milliseconds since the epoch (of the wall clock for localWall), split so that the whole packs in
    // 12 bytes.
    std::uint32_t _low = 0;
    std::int32_t _high = 0;
    std::int32_t _offset : 24 = 0;
    Kind _kind : 8 = Kind::none;
};
static_assert(sizeof(SentTime) == 12);

} // namespace talvix
