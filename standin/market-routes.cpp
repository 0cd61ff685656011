// The market part of the service: the listed assets with prices that move on every listing, their icons,
// the Toman rate, and each account's price alerts. Demo data is described with MarketData (market-data.h).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "routes.h"
#include "service-clock.h"
#include "stand-in.h"

#include <algorithm>
#include <cmath>

namespace talvix::standin {

namespace {
// Both prefixes are built at static initialisation, in the order written, so kAssets has to stay
// above kAlerts, which is made from it.
const QString kAssets = QStringLiteral("/api/3004/assets");
const QString kAlerts = kAssets + QStringLiteral("/alerts");

// Falls back when the parameter is missing, not a number, zero, negative or too large for an int,
// so "abc", "0" and "-3" all give the fallback and callers can subtract 1 or divide without a
// check.
int positive(const RecordedRequest &request, const QString &name, int fallback)
{
    bool ok = false;
    const int value = request.query.queryItemValue(name).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// The percent changes are rounded to two decimals by scaling, so 1.23456 becomes 123.456, then
// 123, then 1.23. The price goes out unrounded, since a coin worth a fraction of a cent would
// otherwise turn into 0.
QJsonObject assetJson(const DemoAsset &asset, const QUrl &origin)
{
    QJsonObject json{{QStringLiteral("id"), asset.id},
                     {QStringLiteral("name"), asset.name},
                     {QStringLiteral("symbol"), asset.symbol},
                     {QStringLiteral("rank"), asset.rank},
                     {QStringLiteral("price"), asset.price},
                     {QStringLiteral("priceChange1h"), std::round(asset.change1h * 100) / 100},
                     {QStringLiteral("priceChange1d"), std::round(asset.change1d * 100) / 100},
                     {QStringLiteral("marketCap"), std::round(asset.marketCap())},
                     {QStringLiteral("volume"), std::round(asset.volume)}};
    if (asset.hasIcon)
        json.insert(QStringLiteral("icon"), origin.toString() + kAssets + QStringLiteral("/icons/") +
                                                asset.symbol + QStringLiteral(".png"));
    return json;
}

// A note, a triggered price and a triggered time are left out while unset, but "priceAtCreation"
// is always present and becomes null when there is no price. Clients can therefore meet both forms
// of "no value" in one alert.
QJsonObject alertJson(const DemoAlert &alert)
{
    QJsonObject json{{QStringLiteral("_id"), alert.id},
                     {QStringLiteral("symbol"), alert.symbol},
                     {QStringLiteral("targetPrice"), alert.targetPrice},
                     {QStringLiteral("direction"), alert.direction},
                     {QStringLiteral("active"), alert.active},
                     {QStringLiteral("createdAt"), alert.createdAt.toString(Qt::ISODateWithMs)}};
    if (alert.note)
        json.insert(QStringLiteral("note"), *alert.note);
    json.insert(QStringLiteral("priceAtCreation"),
                alert.priceAtCreation ? QJsonValue(*alert.priceAtCreation) : QJsonValue());
    if (alert.triggeredPrice)
        json.insert(QStringLiteral("triggeredPrice"), *alert.triggeredPrice);
    if (alert.triggeredAt)
        json.insert(QStringLiteral("triggeredAt"), alert.triggeredAt->toString(Qt::ISODateWithMs));
    return json;
}

void installAssets(StandIn &standIn)
{
    MarketData &data = standIn.data().markets;
    standIn.route("GET", kAssets, [&standIn, &data](const RecordedRequest &request) {
        // The step comes before any row is read, so all rows of one reply show prices of the same
        // step. Two pages fetched one after the other come from different steps.
        data.move();
        const int page = positive(request, QStringLiteral("page"), 1);
        const int limit = std::min(positive(request, QStringLiteral("limit"), 20), 100);
        // Read as a form value, so a "+" in the query counts as a space and "usd+coin" finds "USD
        // Coin"; an empty or blank search matches every asset.
        const QString search = request.formValue(QStringLiteral("search")).trimmed();
        QList<const DemoAsset *> found;
        for (const DemoAsset &asset : std::as_const(data.assets)) {
            if (search.isEmpty() || asset.name.contains(search, Qt::CaseInsensitive) ||
                asset.symbol.contains(search, Qt::CaseInsensitive))
                found << &asset;
        }
        const int total = int(found.size());
        QJsonArray rows;
        // The cast comes before the multiplication, so a huge page number cannot overflow an int.
        // With 90 matches and a limit of 20, page 5 starts at index 80 and gets 10 rows; page 6
        // starts at 100 and gets an empty list.
        for (qsizetype i = qsizetype(page - 1) * limit; i < found.size() && rows.size() < limit; ++i)
            rows.append(assetJson(*found.at(i), standIn.origin()));
        // Reply::json adds its own "data" envelope, so the rows end up under data.data. The page
        // count rounds up, (90 + 19) / 20 = 5, and is at least 1 even when nothing matched.
        return Reply::json(QJsonObject{{QStringLiteral("data"), rows},
                                       {QStringLiteral("total"), total},
                                       {QStringLiteral("page"), page},
                                       {QStringLiteral("pages"), std::max(1, (total + limit - 1) / limit)}});
    });
    standIn.route("GET", kAssets + QStringLiteral("/icons/:file"), [&data](const RecordedRequest &request) {
        QString symbol = request.param(QStringLiteral("file"));
        if (!symbol.endsWith(QLatin1String(".png")))
            return Reply::message(404, QStringLiteral("Not found"));
        // A pattern parameter takes a whole path segment, so ":file" still carries the extension;
        // 4 is the length of ".png", checked just above.
        symbol.chop(4);
        const QByteArray png = data.icon(symbol);
        if (png.isEmpty())
            return Reply::message(404, QStringLiteral("Not found"));
        return Reply{.body = png, .contentType = "image/png"};
    });
    standIn.route("GET", kAssets + QStringLiteral("/fiat-rate"), [&standIn](const RecordedRequest &) {
        return Reply::json(QJsonObject{{QStringLiteral("tmnPerUsd"), standIn.data().tmnPerUsd}});
    });
}

void installAlerts(StandIn &standIn)
{
    MarketData &data = standIn.data().markets;
    standIn.authed("GET", kAlerts, [&data](const RecordedRequest &, DemoAccount &account) {
        QJsonArray list;
        // value() gives an empty list for an account without alerts and, unlike operator[], adds
        // no entry for it.
        const QList<DemoAlert> alerts = data.alerts.value(account.id);
        for (auto it = alerts.crbegin(); it != alerts.crend(); ++it)
            list.append(alertJson(*it)); // newest first
        return Reply::json(list);
    });
    standIn.authed("POST", kAlerts, [&data](const RecordedRequest &request, DemoAccount &account) {
        const QJsonObject body = request.body.toObject();
        const QString symbol = body.value(QStringLiteral("symbol")).toString().trimmed().toUpper();
        const QJsonValue target = body.value(QStringLiteral("targetPrice"));
        if (symbol.isEmpty())
            return Reply::message(400, QStringLiteral("symbol is required"));
        // Only a JSON number will do: the string "65000" is refused, as are 0 and a missing
        // target. This error carries a list of messages, which Reply::message cannot express, so
        // the body is built by hand.
        if (!target.isDouble() || !(target.toDouble() > 0)) {
            const QJsonArray messages{QStringLiteral("targetPrice must be a positive number"),
                                      QStringLiteral("targetPrice must not be empty")};
            return Reply{.status = 400,
                         .body = QJsonDocument(QJsonObject{{QStringLiteral("message"), messages}})
                                     .toJson(QJsonDocument::Compact)};
        }
        // An unlisted symbol is accepted too. The pointer is then null, which gives the direction
        // "above" and no creation price.
        const DemoAsset *listed = data.asset(symbol);
        DemoAlert alert;
        alert.id = data.newId();
        alert.symbol = symbol;
        alert.targetPrice = target.toDouble();
        // For a listed asset at 100, a target of 90 gives "below", while 110 and exactly 100 give
        // "above".
        alert.direction =
            listed && alert.targetPrice < listed->price ? QStringLiteral("below") : QStringLiteral("above");
        const QString note = body.value(QStringLiteral("note")).toString().trimmed();
        if (!note.isEmpty())
            alert.note = note;
        alert.priceAtCreation = listed ? std::optional(listed->price) : std::nullopt;
        alert.createdAt = ServiceClock::now();
        // operator[] creates the list on the account's first alert. Appending keeps it oldest
        // first, which the reversed loop of the GET handler relies on.
        data.alerts[account.id] << alert;
        return Reply::json(alertJson(alert), 201);
    });
    standIn.authed("DELETE", kAlerts + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       // A reference, so the removal reaches the stored list. Only the caller's
                       // own list is searched, and the id of another account's alert therefore
                       // answers 404 like an unknown one.
                       QList<DemoAlert> &alerts = data.alerts[account.id];
                       const QString id = request.param(QStringLiteral("id"));
                       const qsizetype removed =
                           alerts.removeIf([&id](const DemoAlert &alert) { return alert.id == id; });
                       if (removed == 0)
                           return Reply::message(404, QStringLiteral("Alert not found."));
                       return Reply::json(QJsonObject{{QStringLiteral("deleted"), true}});
                   });
}
} // namespace

// Seeding happens once, as the routes are installed, so the handlers find the assets in place from
// the first request on.
void installMarketRoutes(StandIn &standIn)
{
    standIn.data().markets.seed();
    installAssets(standIn);
    installAlerts(standIn);
}

} // namespace talvix::standin
