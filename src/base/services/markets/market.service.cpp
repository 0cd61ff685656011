#include "market.service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "services/api-client.h"
#include "services/shared-texts.h"

namespace talvix {

namespace {
const ApiPath kAssetsPath{"assets"};
const ApiPath kFiatRatePath{"assets", "fiat-rate"};
const ApiPath kAlertsPath{"assets", "alerts"};
const QString kCreateFailedText = QStringLiteral("Could not create the alert.");
} // namespace

QCoro::Task<std::optional<MarketPage>> MarketService::list(int page, int limit, std::optional<QString> search)
{
    ApiRequest request = ApiRequest::get(kAssetsPath)
                             .noAuth()
                             .formQuery()
                             .query(QStringLiteral("page"), QString::number(page))
                             .query(QStringLiteral("limit"), QString::number(limit));
    const QString trimmed = search.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        request.query(QStringLiteral("search"), trimmed);
    const ApiReply reply = co_await ApiClient::markets().send(request);
    if (reply.status != 200) {
        reply.logRefused(QStringLiteral("Assets"));
        co_return std::nullopt;
    }
    const MarketPage assets = MarketPage::read(reply.dataObject(), page);
    co_return assets;
}

QCoro::Task<std::optional<double>> MarketService::fiatRate()
{
    try {
        const ApiRequest request = ApiRequest::get(kFiatRatePath).noAuth();
        const ApiReply reply = co_await ApiClient::markets().send(request);
        if (reply.status != 200)
            co_return std::nullopt;
        const QJsonValue rate = reply.data().toObject().value(QLatin1String("tmnPerUsd"));
        if (rate.isDouble() && rate.toDouble() > 0)
            co_return rate.toDouble();
    } catch (const std::exception &) {
        // Any failure means "no rate": amounts stay in dollars.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<PriceAlert>>> MarketService::listAlerts()
{
    const ApiRequest request = ApiRequest::get(kAlertsPath);
    const ApiReply reply = co_await ApiClient::markets().send(request);
    if (reply.signedOut || reply.status != 200)
        co_return std::nullopt;
    const QJsonValue data = reply.bodyObject().value(QStringLiteral("data"));
    const QList<PriceAlert> alerts = data.isArray()
                                         ? JsonReader::readObjectList(data.toArray(), PriceAlert::read, true)
                                         : QList<PriceAlert>();
    co_return alerts;
}

QCoro::Task<ValueOrError<PriceAlert>> MarketService::createAlert(QString note, QString symbol,
                                                                 double targetPrice)
{
    QJsonObject body{{QStringLiteral("symbol"), symbol}, {QStringLiteral("targetPrice"), targetPrice}};
    if (!note.trimmed().isEmpty())
        body.insert(QStringLiteral("note"), note.trimmed());
    const ApiRequest request = ApiRequest::post(kAlertsPath).body(body);
    const ApiReply reply = co_await ApiClient::markets().send(request);
    ValueOrError<PriceAlert> result;
    if (reply.signedOut)
        result.error = kSessionExpiredSignInText;
    else if (!reply.ok())
        result.error = _errorMessage(reply.body);
    else
        result.value = PriceAlert::read(reply.dataObject());
    co_return result;
}

QCoro::Task<bool> MarketService::deleteAlert(QString id)
{
    const ApiRequest request = ApiRequest::remove(kAlertsPath + ApiPath{id});
    if (!request.isValid())
        co_return false; // an alert without an id names nothing
    const ApiReply reply = co_await ApiClient::markets().send(request);
    co_return reply.status == 200;
}

QString MarketService::_errorMessage(const QByteArray &body)
{
    const QJsonValue message = QJsonDocument::fromJson(body).object().value(QStringLiteral("message"));
    if (message.isString() && !message.toString().isEmpty())
        return JsonReader::shown(message.toString(), JsonReader::kParagraphLength);
    if (message.isArray() && !message.toArray().isEmpty())
        return JsonReader::shown(JsonReader::toText(message.toArray().first()), JsonReader::kParagraphLength);
    return kCreateFailedText;
}

} // namespace talvix
