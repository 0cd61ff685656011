/*
 * Reports a board as loaded once its hubBody exists and is no longer loading, failed loads
 * included.
 */
#include "hub-tests.h"
#include "screens/hub/hub-screen.h"
#include "widgets/load-state-view.h"

namespace talvix {

bool boardLoaded(HubScreen *hub)
{
    auto *body = hub->findChild<LoadStateView *>("hubBody");
    return body && body->state() != LoadStateView::State::loading;
}

} // namespace talvix
