#pragma once

#include <QString>

#include "core/record-page.h"

#include <optional>

namespace talvix {

class JsonReader;

// One listed asset with its market figures, in US dollars and percent.
struct MarketAsset
{
    QString icon; // an image address; empty for none
    QString name;
    QString symbol;
    int rank = 0;
    double price = 0;
    double priceChange1h = 0;
    double priceChange1d = 0;
    double marketCap = 0;
    double volume = 0; // over 24 hours

    // A number sent as text counts as 0; a name, symbol or icon that is not text fails the read.
    static MarketAsset read(const JsonReader &json);
};

using MarketPage = RecordPage<MarketAsset>;

// One price alert of the user; the service watches the price and fires it.
struct PriceAlert
{
    QString id;
    QString symbol;
    double targetPrice = 0; // NaN when what was sent cannot be a price
    QString direction = QStringLiteral("above");
    std::optional<QString> note;
    bool active = false;
    std::optional<double> priceAtCreation;
    std::optional<double> triggeredPrice;

    // Any direction but "above" counts as a below-alert.
    bool isAbove() const { return direction == QLatin1String("above"); }

    // A price that is present and not a number fails the read.
    static PriceAlert read(const JsonReader &json);
};

} // namespace talvix
