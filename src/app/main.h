#pragma once

#include <QCoro/QCoroTask>

namespace talvix {

// The App's entry point: brings the app-wide state up in order, sets the window up and shows the root
// view. The hosting program registers the platform facilities and answers the channels first.
QCoro::Task<> main();

} // namespace talvix
