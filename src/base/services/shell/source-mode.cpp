/*
 * Holds one process-wide flag for the dashboard's source and emits changed() only when a call
 * really flips it.
 */
#include "source-mode.h"

#include "core/app-scoped.h"

namespace talvix {

SourceMode &SourceMode::instance()
{
    static AppScoped<SourceMode> mode([] { return new SourceMode; });
    return mode.get();
}

void SourceMode::set(bool exchange)
{
    if (instance()._exchange == exchange)
        return;
    instance()._exchange = exchange;
    emit instance().changed();
}

} // namespace talvix
