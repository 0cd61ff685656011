#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

class SocialButton;

// The Google sign-in behind a signed-out screen's Google button, which shows that it waits meanwhile (the
// screen ignores its clicks while it is busy): none once the session is stored, else the text to show.
QCoro::Task<std::optional<QString>> signInWithGoogle(SocialButton *button);

} // namespace talvix
