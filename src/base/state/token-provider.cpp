/*
 * Holds one process-wide pointer, not owned, which install() must set before instance() is called.
 */
#include "token-provider.h"

namespace talvix {

namespace {
TokenProvider *installed = nullptr;
}

TokenProvider &TokenProvider::instance()
{
    Q_ASSERT(installed);
    return *installed;
}

void TokenProvider::install(TokenProvider &provider)
{
    installed = &provider;
}

} // namespace talvix
