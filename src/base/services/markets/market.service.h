#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/value-or-error.h"
#include "services/markets/market-models.h"

#include <optional>

namespace talvix {

// The client of the market part of the web service: the listed assets, the Toman rate and the user's price
// alerts. Holds no state. Without a reply, or with a reply of the wrong shape, a call throws (fiatRate
// excepted); without a token an alert call sends nothing.
class MarketService
{
public:
    // One page of the listed assets; a blank search is left out. None on a refused status (logged). Sent
    // without a token.
    QCoro::Task<std::optional<MarketPage>> list(int page = 1, int limit = 20,
                                                std::optional<QString> search = std::nullopt);
    // Toman per US dollar, when the service gives a number above 0; any failure gives none.
    QCoro::Task<std::optional<double>> fiatRate();

    // The user's alerts; none without a token or on a refused status, an empty list when the service sends
    // no list.
    QCoro::Task<std::optional<QList<PriceAlert>>> listAlerts();
    // A blank note is left out, another one is sent trimmed. The alert made, or the text to show.
    QCoro::Task<ValueOrError<PriceAlert>> createAlert(QString note, QString symbol, double targetPrice);
    // True once the service removed it; an empty id sends nothing and gives false.
    QCoro::Task<bool> deleteAlert(QString id);

    // The text of a refused create: the reply's message, or the first item of a message list.
    static QString _errorMessage(const QByteArray &body);
};

} // namespace talvix
