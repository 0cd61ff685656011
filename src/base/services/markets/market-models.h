#pragma once

#include <QString>

namespace talvix {

// One listed crypto-currency asset with its market figures (prices in US dollars, changes in percent).
struct MarketAsset
{
    QString icon; // image address; empty when none
    QString name;
    QString symbol; // "BTC"
    int rank = 0;
    double price = 0;
    double priceChange1h = 0;
    double priceChange1d = 0;
    double marketCap = 0;
    double volume = 0;
};

} // namespace talvix
