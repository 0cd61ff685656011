#pragma once

#include <QCoro/QCoroTask>

namespace talvix {

// Whether the desktop opens the app when the user logs in, through the launch-at-login channel that the
// program answers. Every failure of that channel reads as "not enabled".
class AutoLaunchService
{
public:
    static QCoro::Task<> ensureSetup();
    static QCoro::Task<bool> enabled();
    // Gives the state after the change, as the program reports it.
    static QCoro::Task<bool> setEnabled(bool wanted);
};

} // namespace talvix
