#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvix {

// Asks the user for an image file with the platform's chooser: its path, trimmed; none when nothing was
// chosen. A chooser that fails is logged and runs `failed`.
QCoro::Task<std::optional<QString>> pickImagePath(QString prompt, std::function<void()> failed = {});

} // namespace talvix
