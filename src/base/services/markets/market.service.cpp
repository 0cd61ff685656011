#include "market.service.h"

#include <QJsonObject>

#include "services/api-client.h"

namespace talvix {

namespace {
const ApiPath kFiatRatePath{"assets", "fiat-rate"};
} // namespace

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

} // namespace talvix
