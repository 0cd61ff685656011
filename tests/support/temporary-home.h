#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace talvix::testing {

// Makes a fresh folder the user's home for as long as it lives, with no XDG_CONFIG_HOME, so that Downloads
// and Documents are the test's own; the home and the setting before it come back afterwards.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    bool isValid() const { return _folder.isValid(); }
    QString filePath(const QString &name) const { return _folder.filePath(name); }
    QString downloads() const { return filePath(QStringLiteral("Downloads")); }
    QString documents() const { return filePath(QStringLiteral("Documents")); }

private:
    QTemporaryDir _folder;
    QByteArray _home;
    std::optional<QByteArray> _configHome;
};

} // namespace talvix::testing
