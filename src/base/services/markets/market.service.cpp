#include "market.service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/http-client.h"
#include "services/shell/api-config.h"

namespace talvix {

QCoro::Task<std::optional<double>> MarketService::fiatRate()
{
    try {
        // Named, not built inside the co_await: GCC 12 freed such a temporary early and corrupted the heap.
        const QUrl url(ApiConfig::service(3004) + "/assets/fiat-rate");
        const HttpResponse reply = co_await HttpClient::get(url);
        if (reply.status != 200)
            co_return std::nullopt;
        const QJsonValue rate =
            QJsonDocument::fromJson(reply.body).object().value("data").toObject().value("tmnPerUsd");
        if (rate.isDouble() && rate.toDouble() > 0)
            co_return rate.toDouble();
    } catch (const std::exception &) {
        // Any failure means "no rate": amounts stay in dollars.
    }
    co_return std::nullopt;
}

} // namespace talvix
