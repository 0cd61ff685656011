/*
 * Keeps preferences in one QSettings object and syncs after each change, so the change does not
 * wait for Qt's own later write.
 */
#include "settings-preferences.h"

namespace talvix {

SettingsPreferences::SettingsPreferences() : _settings(QStringLiteral("Talvix"), QStringLiteral("Talvix")) {}

std::optional<QVariant> SettingsPreferences::value(const QString &key) const
{
    // value() alone would give an invalid QVariant for an absent key; this test turns that case
    // into none.
    if (!_settings.contains(key))
        return std::nullopt;
    return _settings.value(key);
}

void SettingsPreferences::setValue(const QString &key, const QVariant &value)
{
    _settings.setValue(key, value);
    _settings.sync();
}

void SettingsPreferences::remove(const QString &key)
{
    _settings.remove(key);
    _settings.sync();
}

} // namespace talvix
