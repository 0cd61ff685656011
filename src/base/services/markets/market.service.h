#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/intent.h"
#include "core/value-or-error.h"
#include "services/markets/market-models.h"

#include <optional>

namespace talvix {

// The client of the market part of the web service: the listed assets, the Toman rate and the user's price
// alerts. Holds no state. Each call gives an ApiResult, throws nothing (fiatRate gives none on any failure).
class MarketService
{
public:
    // One page of the listed assets; a blank search is left out. Sent without a token.
    QCoro::Task<ApiResult<MarketPage>> list(int page = 1, int limit = 20,
                                            std::optional<QString> search = std::nullopt);
    // Toman per US dollar, when the service gives a number above 0; any failure gives none.
    QCoro::Task<std::optional<double>> fiatRate();

    // The user's alerts; an empty list when the service sends no list.
    QCoro::Task<ApiResult<QList<PriceAlert>>> listAlerts();
    // A blank note is left out, another one is sent trimmed. A refusal reads as the reply's message, or the
    // first item of a message list. An intent, which a Submit sends.
    Intent<PriceAlert> createAlert(QString note, QString symbol, double targetPrice);
    // An empty id sends nothing and gives a refusal.
    QCoro::Task<ApiResult<>> deleteAlert(QString id);
};

} // namespace talvix
