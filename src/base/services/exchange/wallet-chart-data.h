#pragma once

#include <QDateTime>
#include <QList>

namespace talvix {

class JsonReader;

// One point of a value history.
struct WalletChartPoint
{
    QDateTime time; // local; the epoch when the service sent none
    double usd = 0;
};

// A value history in US dollars: a wallet's, and the exchange net worth's.
struct WalletChartData
{
    bool syncing = false;
    QList<WalletChartPoint> points;

    // "t" (Unix milliseconds) and "usd" must be numbers, "points" a list whose non-object items are
    // skipped, and "type", which is not kept, a text; anything else throws JsonTypeError.
    static WalletChartData read(const JsonReader &json);
};

} // namespace talvix
