/*
 * Holds a borrowed pointer to the app's root; install() must precede instance().
 */
#include "app-root.h"

#include <QtGlobal>

namespace talvix {

namespace {
const AppRoot *installed = nullptr;
}

const AppRoot &AppRoot::instance()
{
    Q_ASSERT(installed);
    return *installed;
}

void AppRoot::install(const AppRoot &root)
{
    installed = &root;
}

} // namespace talvix
