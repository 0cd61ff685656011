#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace talvix {

// Opens a web address in the user's default browser. Only http and https addresses are handed on; anything
// else (another scheme, a value that could pass for a command-line option) throws std::invalid_argument,
// as does a browser that cannot be started.
QCoro::Task<> openUrl(QString address);

} // namespace talvix
