/*
 * Reads and writes typed preferences through Platform::preferences(), choosing the stored form by
 * type at compile time, and announces each write or removal by its key.
 */
#include "settings.h"

#include "core/app-scoped.h"
#include "platform/platform.h"
#include "platform/preferences.h"

#include <type_traits>

namespace talvix {

Settings &Settings::instance()
{
    static AppScoped<Settings> settings([] { return new Settings; });
    return settings.get();
}

template <typename T> std::optional<T> Setting<T>::stored() const
{
    const Preferences &preferences = Platform::preferences();
    if constexpr (std::is_enum_v<T>) {
        const std::optional<QString> text = preferences.getString(_key);
        const auto &words = StoredWords<T>::words;
        // A word's position is the enum's value: "light" sits at index 1 and gives
        // ThemeMode::light. An unknown text matches nothing, so value() falls back.
        for (std::size_t i = 0; text && i < words.size(); ++i) {
            if (*text == QLatin1String(words[i]))
                return T(i);
        }
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>)
        return preferences.getBool(_key);
    else if constexpr (std::is_same_v<T, qint64>)
        return preferences.getInt(_key);
    else if constexpr (std::is_same_v<T, QStringList>)
        return preferences.getStringList(_key);
    else
        return preferences.getString(_key);
}

template <typename T> void Setting<T>::set(const T &value) const
{
    // at() throws for a value beyond the last word, before anything is written or announced.
    if constexpr (std::is_enum_v<T>)
        Platform::preferences().setValue(_key,
                                         QString::fromLatin1(StoredWords<T>::words.at(std::size_t(value))));
    else
        Platform::preferences().setValue(_key, QVariant::fromValue(value));
    emit Settings::instance().changed(_key);
}

template <typename T> void Setting<T>::remove() const
{
    Platform::preferences().remove(_key);
    emit Settings::instance().changed(_key);
}

// The members above are defined in this file only, so a Setting of a further type needs its own
// line here or it fails to link.
template class Setting<QString>;
template class Setting<bool>;
template class Setting<qint64>;
template class Setting<QStringList>;
template class Setting<ThemeMode>;
template class Setting<DisplayCurrency>;

} // namespace talvix
