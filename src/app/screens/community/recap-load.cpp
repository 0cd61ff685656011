#include "recap-load.h"

#include <QDebug>
#include <QPointer>

#include "services/shared-texts.h"
#include "widgets/load-state-view.h"

#include <exception>

namespace talvix {

QCoro::Task<std::optional<TradeRecap>> loadRecap(LoadStateView *state, QString connectionId)
{
    QPointer guard(state);
    state->showLoading();
    std::optional<TradeRecap> recap;
    try {
        recap = co_await TradeRecap::load(connectionId);
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Trade recap error:" << e.what();
        if (guard)
            guard->showError(kTradeHistoryUnreachableText);
    }
    if (!guard)
        recap.reset();
    co_return recap;
}

} // namespace talvix
