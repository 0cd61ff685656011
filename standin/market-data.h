#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <optional>

namespace talvix::standin {

// One listed asset. Its price walks a little on every listing, around the price it started from.
struct DemoAsset
{
    QString id;
    QString name;
    QString symbol;
    int rank = 0;
    double price = 0;
    double change1h = 0; // percent
    double change1d = 0; // percent
    double supply = 0;   // the market cap is price × supply
    double volume = 0;
    bool hasIcon = true;
    double anchor = 0;
    double openHour = 0; // the price an hour and a day ago, for the changes
    double openDay = 0;

    double marketCap() const { return price * supply; }
};

// One price alert of an account; the service fires it when the price crosses the target.
struct DemoAlert
{
    QString id;
    QString symbol;
    double targetPrice = 0;
    QString direction; // "above" or "below"
    std::optional<QString> note;
    bool active = true;
    std::optional<double> priceAtCreation;
    std::optional<double> triggeredPrice;
    std::optional<QDateTime> triggeredAt;
    QDateTime createdAt;
};

// The market part of the service: ninety listed assets ranked by market cap, most with a generated icon the
// stand-in serves itself, and the price alerts of each account ("demo" starts with four, one fired).
struct MarketData
{
    QList<DemoAsset> assets;                 // by rank
    QHash<QString, QList<DemoAlert>> alerts; // by account id, oldest first
    QHash<QString, QByteArray> icons;        // PNG bytes by symbol, made on first ask
    QRandomGenerator random{20240601};
    int nextId = 1;

    void seed();
    // One step of every price's walk; alerts whose target the new price crossed fire.
    void move();
    DemoAsset *asset(const QString &symbol);
    // A picture of the asset's colour and mark, 64 px square; empty for an unknown symbol.
    QByteArray icon(const QString &symbol);
    QString newId();
};

} // namespace talvix::standin
