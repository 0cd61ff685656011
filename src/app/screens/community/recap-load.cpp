/*
 * Shows the loading state, awaits the recap, then puts a failure's text on the view or hands the
 * value back.
 */
#include "recap-load.h"

#include <QPointer>

#include "widgets/load-state-view.h"

namespace talvix {

QCoro::Task<std::optional<TradeRecap>> loadRecap(LoadStateView *state, QString connectionId)
{
    QPointer guard(state);
    state->showLoading();
    auto loading = TradeRecap::load(connectionId);
    const ApiResult<TradeRecap> recap = co_await std::move(loading);
    // The view can be destroyed during the wait, so only the guard may be used afterwards.
    if (!guard)
        co_return std::nullopt;
    if (!recap)
        guard->showError(recap.failure().text);
    co_return recap.toOptional();
}

} // namespace talvix
