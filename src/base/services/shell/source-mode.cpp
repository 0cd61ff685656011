#include "source-mode.h"

namespace talvix {

SourceMode &SourceMode::instance()
{
    static SourceMode mode;
    return mode;
}

void SourceMode::set(bool exchange)
{
    if (instance()._exchange == exchange)
        return;
    instance()._exchange = exchange;
    emit instance().changed();
}

} // namespace talvix
