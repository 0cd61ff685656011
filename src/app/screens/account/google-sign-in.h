#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

// The Google sign-in of the signed-out screens: none once the session is stored, else the text to show.
QCoro::Task<std::optional<QString>> signInWithGoogle();

} // namespace talvix
