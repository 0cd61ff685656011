#pragma once

#include <QSettings>

#include "platform/preferences.h"

namespace talvix {

// Preferences in QSettings' native store, organisation and application "Talvix".
class SettingsPreferences : public Preferences
{
public:
    SettingsPreferences();

    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    mutable QSettings _settings;
};

} // namespace talvix
