/*
 * Typed reads on top of the virtual `value`: an absent key gives none in each of them, while a
 * stored value of another type is converted where the getter allows it.
 */
#include "preferences.h"

namespace talvix {

std::optional<QString> Preferences::getString(const QString &key) const
{
    const auto v = value(key);
    if (!v || !v->canConvert<QString>())
        return std::nullopt;
    return v->toString();
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool();
    // Stored as text by the native format.
    const QString text = v->toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    // Other texts, such as "1" or "TRUE", give none rather than false, so the caller's default can
    // apply.
    return std::nullopt;
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // Numbers stored as text are read too: "42" gives 42, while "abc" leaves `ok` false and gives
    // none.
    const qint64 n = v->toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    // QSettings can hand a list of one entry back as a plain text, so a lone text is read as that
    // list.
    if (v->typeId() == QMetaType::QString)
        return QStringList{v->toString()};
    return v->toStringList();
}

} // namespace talvix
