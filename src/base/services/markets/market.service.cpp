/*
 * Builds the requests for listed assets, the fiat rate and price alerts, and hands each to
 * ApiClient::markets() with a reader that turns the reply into a model. The assets and the rate
 * are asked for without authentication; the alert calls leave it on. Most methods just pass on the
 * client's task, while fiatRate waits for its result to fold failures away and createAlert gives
 * an intent.
 */
#include "market.service.h"

#include <QJsonObject>

#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
// Paths are lists of parts, so deleteAlert can add the alert's id as a part of its own.
const ApiPath kAssetsPath{"assets"};
const ApiPath kFiatRatePath{"assets", "fiat-rate"};
const ApiPath kAlertsPath{"assets", "alerts"};
} // namespace

QCoro::Task<ApiResult<MarketPage>> MarketService::list(int page, int limit, std::optional<QString> search)
{
    // A reply the screens cannot read has always read as a connection error there.
    static const CallTexts texts{
        .what = QStringLiteral("Assets"),
        .refused = QStringLiteral("Could not load market data. Check that the asset service is running."),
        .message = CallTexts::Message::ignored};
    ApiRequest request = ApiRequest::get(kAssetsPath)
                             .noAuth()
                             .formQuery()
                             .query(QStringLiteral("page"), QString::number(page))
                             .query(QStringLiteral("limit"), QString::number(limit));
    // No search, an empty one and one of blanks all end up empty here and send no parameter; "
    // btc " is sent as "btc".
    const QString trimmed = search.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        request.query(QStringLiteral("search"), trimmed);
    // The page number is captured by value because the reply can arrive after this method has
    // returned.
    return ApiClient::markets().read(
        request, texts, [page](const ApiReply &reply) { return MarketPage::read(reply.dataObject(), page); });
}

// A coroutine of its own, since the result has to be looked at before it is passed on: the caller
// gets a usable rate or none and never learns why.
QCoro::Task<std::optional<double>> MarketService::fiatRate()
{
    static const CallTexts texts{.what = QStringLiteral("Fiat rate")};
    const ApiRequest request = ApiRequest::get(kFiatRatePath).noAuth();
    const ApiResult<double> rate =
        co_await ApiClient::markets().read(request, texts, [](const ApiReply &reply) {
            return reply.data().toObject().value(QStringLiteral("tmnPerUsd")).toNumber();
        });
    // Any failure means "no rate": amounts stay in dollars.
    if (!rate || *rate <= 0)
        co_return std::nullopt;
    co_return *rate;
}

QCoro::Task<ApiResult<QList<PriceAlert>>> MarketService::listAlerts()
{
    static const CallTexts texts{.what = QStringLiteral("Price alerts")};
    const ApiRequest request = ApiRequest::get(kAlertsPath);
    return ApiClient::markets().read(request, texts, [](const ApiReply &reply) {
        // Taken from the whole body because "data" is a list here, not an object. Anything else
        // under that key counts as having no alerts, which is a success and not a failure.
        const JsonValue data = reply.bodyObject().value(QStringLiteral("data"));
        return data.isList() ? JsonReader::readObjectList(data, PriceAlert::read, true) : QList<PriceAlert>();
    });
}

// Nothing is sent by this call. Symbol and price go into the body as given; only the note is
// trimmed, and a blank one leaves its key out.
Intent<PriceAlert> MarketService::createAlert(QString note, QString symbol, double targetPrice)
{
    static const CallTexts texts{.what = QStringLiteral("Alert create"),
                                 .refused = QStringLiteral("Could not create the alert."),
                                 .message = CallTexts::Message::firstLine};
    QJsonObject body{{QStringLiteral("symbol"), symbol}, {QStringLiteral("targetPrice"), targetPrice}};
    if (!note.trimmed().isEmpty())
        body.insert(QStringLiteral("note"), note.trimmed());
    const ApiRequest request = ApiRequest::post(kAlertsPath).body(body);
    return ApiClient::markets().intent(
        request, texts, [](const ApiReply &reply) { return PriceAlert::read(reply.dataObject()); });
}

// The result carries no value, so a caller that shows the alerts has to drop the deleted one or
// load the list again.
QCoro::Task<ApiResult<>> MarketService::deleteAlert(QString id)
{
    static const CallTexts texts{.what = QStringLiteral("Price alert delete")};
    // An alert without an id names nothing: the request is not valid and is not sent.
    const ApiRequest request = ApiRequest::remove(kAlertsPath + ApiPath{id});
    return ApiClient::markets().change(request, texts, Accepts::ok);
}

} // namespace talvix
