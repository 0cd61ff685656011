/*
 * Asks Qt to open the address and throws when Qt reports that it could not.
 */
#include "desktop-url-opener.h"

#include <QDesktopServices>

#include <stdexcept>

namespace talvix {

QCoro::Task<> DesktopUrlOpener::open(QUrl url)
{
    if (!QDesktopServices::openUrl(url))
        throw std::runtime_error("no browser could be started");
    // Makes this a coroutine, so the throw above reaches whoever awaits the task.
    co_return;
}

} // namespace talvix
