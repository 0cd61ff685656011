#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace talvix {

// The persistent key-value store for the user's choices (strings, booleans, integers, string lists).
class Preferences
{
public:
    virtual ~Preferences() = default;

    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
};

} // namespace talvix
