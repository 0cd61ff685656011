/*
 * Keeps the process-wide look and wraps each real change in two signals, aboutToChange() before
 * the new mode is stored and changed() after it.
 */
#include "theme-controller.h"

#include "core/app-scoped.h"
#include "state/settings.h"

namespace talvix {

ThemeController &ThemeController::instance()
{
    static AppScoped<ThemeController> controller([] { return new ThemeController; });
    return controller.get();
}

void ThemeController::setMode(ThemeMode mode)
{
    if (_mode == mode)
        return;
    emit aboutToChange();
    _mode = mode;
    emit changed();
}

QCoro::Task<> ThemeController::load()
{
    // Dark is the mode a new controller starts in, so only a stored light needs applying.
    if (Settings::themeMode.value() == ThemeMode::light)
        instance().setMode(ThemeMode::light);
    co_return;
}

QCoro::Task<> ThemeController::setDark(bool dark)
{
    instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
    Settings::themeMode.set(dark ? ThemeMode::dark : ThemeMode::light);
    co_return;
}

} // namespace talvix
