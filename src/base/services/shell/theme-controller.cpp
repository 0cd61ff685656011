#include "theme-controller.h"

#include "platform/platform.h"
#include "platform/preferences.h"

namespace talvix {

namespace {
const QString kThemeKey = QStringLiteral("theme_mode");
}

ThemeController &ThemeController::instance()
{
    static ThemeController controller;
    return controller;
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
    if (Platform::preferences().getString(kThemeKey) == QLatin1String("light"))
        instance().setMode(ThemeMode::light);
    co_return;
}

QCoro::Task<> ThemeController::setDark(bool dark)
{
    instance().setMode(dark ? ThemeMode::dark : ThemeMode::light);
    Platform::preferences().setValue(kThemeKey, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    co_return;
}

} // namespace talvix
