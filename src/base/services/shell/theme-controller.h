#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include "state/settings.h"

namespace talvix {

// The user's choice of look for the whole process, kept in the preference `theme_mode`.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    static ThemeController &instance();

    ThemeMode mode() const { return _mode; }
    bool isDark() const { return _mode != ThemeMode::light; }

    static QCoro::Task<> load();
    static QCoro::Task<> setDark(bool dark);

signals:
    // Still in the old look: the moment to take a picture of it for a cross-fade.
    void aboutToChange();
    void changed();

private:
    void setMode(ThemeMode mode);

    ThemeMode _mode = ThemeMode::dark;
};

} // namespace talvix
