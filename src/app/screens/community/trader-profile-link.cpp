/*
 * Pushes a new profile screen onto the navigator found from the given widget; without a navigator
 * nothing opens.
 */
#include "trader-profile-link.h"

#include "core/detach.h"
#include "screens/community/trader-profile-screen.h"
#include "widgets/navigator.h"

namespace talvix {

void openTraderProfile(QWidget *from, const QString &username, int days)
{
    if (Navigator *navigator = Navigator::of(from))
        detach(navigator->push(new PageRoute(new TraderProfileScreen(username, days))));
}

} // namespace talvix
