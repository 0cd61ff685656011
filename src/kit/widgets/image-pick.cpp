/*
 * Wraps the platform's image chooser so that a cancel, a blank path and an exception all come back
 * as no path, with only the exception running the callback.
 */
#include "image-pick.h"

#include <QDebug>

#include "platform/image-chooser.h"
#include "platform/platform.h"

namespace talvix {

QCoro::Task<std::optional<QString>> pickImagePath(QString prompt, std::function<void()> failed)
{
    // Covers both starting the chooser and awaiting it.
    try {
        QCoro::Task<std::optional<QString>> choosing = Platform::imageChooser().chooseImage(prompt);
        const std::optional<QString> path = co_await std::move(choosing);
        if (path && !path->trimmed().isEmpty())
            co_return path->trimmed();
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ File picker error:" << e.what();
        if (failed)
            failed();
    }
    co_return std::nullopt;
}

} // namespace talvix
