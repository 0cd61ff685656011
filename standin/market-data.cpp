/*
 * Keeps a made-up coin market that moves in small random steps, with price alerts and drawn icons.
 * seed() builds the list, ranks it by market cap and then adds the demo account's alerts, which
 * need the listed prices. Each call of move() shifts all prices first and then tests the alerts
 * against them. Prices are drawn back towards the anchor set at seeding, so they wander without
 * drifting far. Icons are drawn on first request and kept until the next seed().
 */
#include "market-data.h"
#include "service-clock.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace talvix::standin {

namespace {
const QString kDemoAccount = QStringLiteral("u-1001");

struct Listing
{
    const char *name;
    const char *symbol;
    double price;
    double supply;
};

// Real-looking figures for the coins every list starts with.
const Listing kKnown[] = {
    {"Bitcoin", "BTC", 64250.5, 19.7e6},
    {"Ethereum", "ETH", 3452.18, 120.1e6},
    {"Tether USD", "USDT", 1.0, 112e9},
    {"BNB", "BNB", 584.6, 146e6},
    {"Solana", "SOL", 148.62, 465e6},
    {"USD Coin", "USDC", 0.9999, 34e9},
    {"XRP", "XRP", 0.5981, 55.6e9},
    {"Dogecoin", "DOGE", 0.15123, 145e9},
    {"Toncoin", "TON", 5.912, 2.5e9},
    {"Cardano", "ADA", 0.4523, 35.7e9},
    {"TRON", "TRX", 0.1214, 87e9},
    {"Avalanche", "AVAX", 28.75, 394e6},
    {"Shiba Inu", "SHIB", 0.0000178, 589e12},
    {"Chainlink", "LINK", 14.27, 608e6},
    {"Polkadot", "DOT", 6.214, 1.4e9},
    {"Bitcoin Cash", "BCH", 386.2, 19.7e6},
    {"Near Protocol", "NEAR", 5.41, 1.08e9},
    {"Litecoin", "LTC", 82.41, 74.8e6},
    {"Polygon", "POL", 0.5213, 9.6e9},
    {"Uniswap", "UNI", 7.84, 600e6},
    {"Pepe", "PEPE", 0.0000087, 420e12},
    {"Internet Computer", "ICP", 9.12, 465e6},
    {"Ethereum Classic", "ETC", 23.6, 147e6},
    {"Aptos", "APT", 7.28, 470e6},
    {"Stellar", "XLM", 0.0952, 29.2e9},
    {"Cosmos", "ATOM", 6.41, 390e6},
    {"Filecoin", "FIL", 4.21, 570e6},
    {"Arbitrum", "ARB", 0.71, 3.2e9},
    {"Optimism", "OP", 1.63, 1.2e9},
    {"Maker", "MKR", 2311.0, 0.92e6},
    {"Render", "RNDR", 7.02, 390e6},
    {"Injective", "INJ", 21.4, 94e6},
    {"Sui", "SUI", 0.98, 2.6e9},
    {"Hedera", "HBAR", 0.071, 35.7e9},
    {"Aave", "AAVE", 94.3, 14.9e6},
    {"The Graph", "GRT", 0.17, 9.5e9},
    {"Algorand", "ALGO", 0.14, 8.1e9},
    {"Tezos", "XTZ", 0.72, 990e6},
    {"Monero", "XMR", 162.0, 18.4e6},
    {"Kaspa", "KAS", 0.152, 23.8e9},
};

// Made-up small caps fill the rest of the list.
const char *const kFirstParts[] = {"Quor",  "Vel",   "Lum",  "Nyx",  "Ferr", "Cald", "Myr",   "Zeph", "Brin",
                                   "Helio", "Riv",   "Sten", "Vor",  "Wyn",  "Cob",  "Ember", "Gal",  "Iris",
                                   "Jolt",  "Kairo", "Mira", "Nova", "Orb",  "Pyre", "Rune"};
const char *const kLastParts[] = {"a", "ion", "ix", "os", " Network", " Protocol"};

bool isStable(const QString &symbol)
{
    return symbol == QLatin1String("USDT") || symbol == QLatin1String("USDC");
}

// A hash of the symbol that is the same on every run (qHash is seeded per process).
uint stableHash(const QString &symbol)
{
    // The FNV-1a scheme, fed with whole UTF-16 units instead of bytes. The unsigned product wraps
    // at 32 bits, which the language defines.
    uint hash = 2166136261u;
    for (const QChar c : symbol)
        hash = (hash ^ c.unicode()) * 16777619u;
    return hash;
}

// One asset's colour, the same on every run.
QColor colourOf(const QString &symbol)
{
    // Only the hue depends on the symbol; fixed saturation and brightness keep the colours equally
    // strong.
    return QColor::fromHsv(int(stableHash(symbol) % 360), 170, 225);
}
} // namespace

void MarketData::seed()
{
    // Everything is emptied first, so seeding again replaces the market instead of adding to it.
    // Cached icons go as well.
    assets.clear();
    alerts.clear();
    icons.clear();
    for (const Listing &listing : kKnown) {
        DemoAsset asset;
        asset.name = QString::fromLatin1(listing.name);
        asset.symbol = QString::fromLatin1(listing.symbol);
        asset.price = listing.price;
        asset.supply = listing.supply;
        assets << asset;
    }
    for (int k = 0; k < 50; ++k) {
        const QString first = QString::fromLatin1(kFirstParts[k % 25]);
        DemoAsset asset;
        // The 25 first parts are each used twice, and the term with k / 25 gives the second use
        // another ending. For k = 0 the index is 1, "Quorion"; for k = 25 it is 28 % 6 = 4, "Quor
        // Network".
        asset.name = first + QString::fromLatin1(kLastParts[(k + 2 * (k / 25) + 1) % 6]);
        QString symbol = first.toUpper().left(3) + QChar(char16_t(u'A' + random.bounded(26)));
        // Draws a new last letter until the symbol is free, since asset() finds assets by symbol.
        // The this-> is needed because the local variable hides the method.
        while (this->asset(symbol))
            symbol = symbol.left(3) + QChar(char16_t(u'A' + random.bounded(26)));
        asset.symbol = symbol;
        // A random exponent spreads the prices evenly over the powers of ten, from 0.001 to about
        // 31.6. Dividing by the price below makes price times supply land between 1e8 and 1e10.
        asset.price = std::pow(10.0, -3 + random.generateDouble() * 4.5);
        asset.supply = std::pow(10.0, 8 + random.generateDouble() * 2) / asset.price;
        assets << asset;
    }
    std::stable_sort(assets.begin(), assets.end(),
                     [](const DemoAsset &a, const DemoAsset &b) { return a.marketCap() > b.marketCap(); });
    // Ids and ranks follow the sorted order, so this loop has to come after the sort; the largest
    // asset becomes asset-1 with rank 1.
    for (qsizetype i = 0; i < assets.size(); ++i) {
        DemoAsset &asset = assets[i];
        asset.id = QStringLiteral("asset-%1").arg(i + 1);
        asset.rank = int(i) + 1;
        asset.hasIcon = i % 9 != 4; // a few show the letter instead
        asset.anchor = asset.price;
        // Changes in percent: stablecoins stay within 0.02 either way, the others lie between -7.2
        // and +8.8, leaning slightly upwards.
        const double day = isStable(asset.symbol) ? (random.generateDouble() - 0.5) * 0.04
                                                  : (random.generateDouble() - 0.45) * 16;
        const double hour = isStable(asset.symbol) ? 0 : (random.generateDouble() - 0.5) * 3;
        // Works back from the change to the opening price: 64250.5 at +5 % opened at about
        // 61190.95. move() uses the reverse formula, so its figures continue from these.
        asset.openDay = asset.price / (1 + day / 100);
        asset.openHour = asset.price / (1 + hour / 100);
        asset.change1d = day;
        asset.change1h = hour;
        // Between 2 and 12 percent of the market cap.
        asset.volume = asset.marketCap() * (0.02 + random.generateDouble() * 0.1);
    }

    const QDateTime now = ServiceClock::now();
    const auto add = [this, &now](const QString &symbol, double target, std::optional<QString> note,
                                  int daysAgo) {
        const DemoAsset *listed = asset(symbol);
        DemoAlert alert;
        alert.id = newId();
        alert.symbol = symbol;
        alert.targetPrice = target;
        // The direction follows from the price at creation: BTC at 64250.5 with a target of 70000
        // waits for "above", ETH at 3452.18 with 3000 for "below". An unlisted symbol gets "above"
        // and no starting price.
        alert.direction =
            listed && target < listed->price ? QStringLiteral("below") : QStringLiteral("above");
        alert.note = std::move(note);
        alert.priceAtCreation = listed ? std::optional(listed->price) : std::nullopt;
        alert.createdAt = now.addDays(-daysAgo);
        alerts[kDemoAccount] << alert;
        // The pointer is good only until another alert is appended to this list, so it has to be
        // used before the next add().
        return &alerts[kDemoAccount].last();
    };
    add(QStringLiteral("BTC"), 70000, QStringLiteral("Take profit"), 6);
    add(QStringLiteral("ETH"), 3000, std::nullopt, 4);
    add(QStringLiteral("SOL"), 180, QStringLiteral("Breakout"), 2);
    DemoAlert *fired = add(QStringLiteral("DOGE"), 0.14, std::nullopt, 9);
    // Seeded as already triggered: move() passes over inactive alerts, so these values stay as
    // set.
    fired->active = false;
    fired->triggeredPrice = 0.13987;
    fired->triggeredAt = now.addDays(-1);
}

void MarketData::move()
{
    for (DemoAsset &asset : assets) {
        const double swing = isStable(asset.symbol) ? 0.0004 : 0.006;
        // Closes 8 percent of the relative gap to the anchor at each step. A price 10 percent
        // below it gets a pull of +0.008, more than the random part of at most 0.003 either way.
        const double pull = (asset.anchor - asset.price) / asset.anchor * 0.08;
        // The floor keeps the price above zero.
        asset.price = std::max(asset.price * (1 + (random.generateDouble() - 0.5) * swing + pull), 1e-9);
        asset.change1h = (asset.price / asset.openHour - 1) * 100;
        asset.change1d = (asset.price / asset.openDay - 1) * 100;
        asset.volume *= 1 + (random.generateDouble() - 0.5) * 0.002;
    }
    const QDateTime now = ServiceClock::now();
    for (QList<DemoAlert> &list : alerts) {
        for (DemoAlert &alert : list) {
            const DemoAsset *listed = asset(alert.symbol);
            // An alert fires once: it is inactive afterwards and keeps its first trigger price and
            // time. Alerts for unlisted symbols just wait.
            if (!alert.active || !listed)
                continue;
            const bool above = alert.direction == QLatin1String("above");
            // Reaching the target exactly is enough in both directions.
            if ((above && listed->price >= alert.targetPrice) ||
                (!above && listed->price <= alert.targetPrice)) {
                alert.active = false;
                alert.triggeredPrice = listed->price;
                alert.triggeredAt = now;
            }
        }
    }
}

DemoAsset *MarketData::asset(const QString &symbol)
{
    // Ignores case and returns a pointer into the list, so callers can change the asset. Adding to
    // or sorting the list makes earlier results unreliable.
    for (DemoAsset &candidate : assets) {
        if (candidate.symbol.compare(symbol, Qt::CaseInsensitive) == 0)
            return &candidate;
    }
    return nullptr;
}

QByteArray MarketData::icon(const QString &symbol)
{
    if (icons.contains(symbol))
        return icons.value(symbol);
    // An unknown symbol gives empty bytes and is not cached, so made-up names do not fill the
    // cache.
    if (!asset(symbol))
        return {};
    const QColor colour = colourOf(symbol);
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient fill(QPointF(24, 20), 48);
        fill.setColorAt(0, colour.lighter(125));
        fill.setColorAt(1, colour.darker(115));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(0, 0, 64, 64));
        p.setBrush(QColor(255, 255, 255, 230));
        // A mark of its own for each asset: a ring, a diamond, a triangle or two bars.
        switch ((stableHash(symbol) >> 9) % 4) {
        case 0:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 255, 255, 230), 7));
            p.drawEllipse(QRectF(19, 19, 26, 26));
            break;
        case 1:
            p.drawPolygon(QPolygonF{{32, 14}, {50, 32}, {32, 50}, {14, 32}});
            break;
        case 2:
            p.drawPolygon(QPolygonF{{32, 15}, {49, 46}, {15, 46}});
            break;
        default:
            p.drawRoundedRect(QRectF(20, 16, 9, 32), 3, 3);
            p.drawRoundedRect(QRectF(35, 16, 9, 32), 3, 3);
            break;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    icons.insert(symbol, bytes);
    return bytes;
}

QString MarketData::newId()
{
    // seed() does not reset the counter, so alerts made by seeding again get new ids.
    return QStringLiteral("alert-%1").arg(nextId++);
}

} // namespace talvix::standin
