#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "services/community/trade-recap.h"

#include <optional>

namespace talvix {

class LoadStateView;

// Loads a connection's trade recap behind a load state: its spinner meanwhile, its error with "Retry" when
// no reply came. None when that failed or the state went away meanwhile.
QCoro::Task<std::optional<TradeRecap>> loadRecap(LoadStateView *state, QString connectionId);

} // namespace talvix
