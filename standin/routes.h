#pragma once

namespace talvix::standin {

class StandIn;

// One function per area of the service, each in its own *-routes.cpp, called by the StandIn constructor.
void installMarketRoutes(StandIn &standIn);
void installAuthRoutes(StandIn &standIn);
void installUserRoutes(StandIn &standIn);
void installNotificationRoutes(StandIn &standIn);
void installExchangeRoutes(StandIn &standIn);
void installWalletRoutes(StandIn &standIn);
void installExportRoutes(StandIn &standIn);
void installTelegramRoutes(StandIn &standIn);
void installHubRoutes(StandIn &standIn);
void installSupportRoutes(StandIn &standIn);
void installGoalRoutes(StandIn &standIn);

} // namespace talvix::standin
