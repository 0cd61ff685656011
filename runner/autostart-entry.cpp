#include "autostart-entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/method-channel.h"

namespace talvix {

namespace {
// Exec= takes a quoted path; quotes and backslashes inside it are escaped.
QString quotedExec(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + path + QLatin1Char('"');
}
QString &programPath()
{
    static QString path;
    return path;
}
} // namespace

QString AutostartEntry::program()
{
    return programPath().isEmpty() ? QCoreApplication::applicationFilePath() : programPath();
}

void AutostartEntry::setProgram(const QString &absolutePath)
{
    // Only an absolute path to an existing program: the entry must not start something else.
    const QFileInfo info(absolutePath);
    if (!info.isAbsolute() || !info.isExecutable() || !info.isFile())
        throw ChannelError(QStringLiteral("autostart"), QStringLiteral("Not a program: ") + absolutePath);
    programPath() = info.absoluteFilePath();
}

QString AutostartEntry::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/autostart/talvix.desktop");
}

bool AutostartEntry::isEnabled()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    return !text.contains(QLatin1String("\nHidden=true"));
}

void AutostartEntry::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    if (!enabled) {
        if (!QFile::remove(path()))
            throw ChannelError(QStringLiteral("autostart"),
                               QStringLiteral("Could not remove the login item."));
        return;
    }
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QSaveFile file(path());
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Talvix\nExec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(quotedExec(program()));
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit())
        throw ChannelError(QStringLiteral("autostart"), file.errorString());
}

QVariant AutostartEntry::handle(const QString &method, const QVariant &arguments)
{
    if (method == QLatin1String("setup")) {
        setProgram(arguments.toMap().value(QStringLiteral("appPath")).toString());
        return {};
    }
    if (method == QLatin1String("isEnabled"))
        return isEnabled();
    if (method == QLatin1String("setEnabled")) {
        const QVariant wanted = arguments.toMap().value(QStringLiteral("enabled"));
        setEnabled(wanted.typeId() == QMetaType::Bool && wanted.toBool());
        return {};
    }
    throw NotImplementedError(method.toStdString());
}

} // namespace talvix
