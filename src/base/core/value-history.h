#pragma once

#include <QDateTime>
#include <QList>

namespace talvix {

class JsonReader;

// One point of a value history.
struct WalletChartPoint
{
    QDateTime time;
    double usd = 0;
};

// A value history: of the wallets, or of an exchange account's net worth.
struct WalletChartData
{
    bool syncing = false;
    QList<WalletChartPoint> points;
    // Points whose value cannot be a sum of holdings (not finite, past any real amount, below 0): not in
    // `points`, as one would flatten every real one.
    int leftOut = 0;

    static WalletChartData read(const JsonReader &json);
};

} // namespace talvix
