#pragma once

#include <QDateTime>

namespace talvix {

class JsonReader;

// The realized profit or loss of one calendar day, as the P&L calendar shows it.
struct PnlDay
{
    QDateTime date; // the UTC midnight that starts the day
    double pnl = 0;
    qint64 trades = 0;

    // "date" must be a year-month-day text; anything else throws JsonTypeError.
    static PnlDay read(const JsonReader &json);
    bool operator==(const PnlDay &) const = default;
};

} // namespace talvix
