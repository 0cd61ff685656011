#pragma once

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

// The client of the market part of the web service.
class MarketService
{
public:
    // Toman per US dollar, when the service gives a number above 0; any failure gives none.
    QCoro::Task<std::optional<double>> fiatRate();
};

} // namespace talvix
