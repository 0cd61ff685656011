#include "routes.h"

#include <QJsonObject>

#include "stand-in.h"

namespace talvix::standin {

void installMarketRoutes(StandIn &standIn)
{
    standIn.route("GET", QStringLiteral("/api/3004/assets/fiat-rate"), [&standIn](const RecordedRequest &) {
        return Reply::json(QJsonObject{{QStringLiteral("tmnPerUsd"), standIn.data().tmnPerUsd}});
    });
}

} // namespace talvix::standin
