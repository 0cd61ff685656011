#include "autostart-entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/method-channel.h"

#include <optional>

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

// A boolean as desktops read key files: "true" or "1", "false" or "0"; anything else is no value.
std::optional<bool> keyFileBool(QStringView value)
{
    if (value == u"true" || value == u"1")
        return true;
    if (value == u"false" || value == u"0")
        return false;
    return std::nullopt;
}

// Whether a desktop starts an entry with this text at login: it reads as a key file with a "Desktop Entry"
// group, and neither Hidden nor X-GNOME-Autostart-enabled in that group turns it off.
bool startsAtLogin(const QString &entry)
{
    QStringView group;
    bool hasEntryGroup = false;
    bool hidden = false;
    bool autostartEnabled = true;
    for (const QStringView rawLine : QStringView(entry).split(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.sliced(1, line.size() - 2);
            hasEntryGroup = hasEntryGroup || group == u"Desktop Entry";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (group.isEmpty() || equals < 0)
            return false; // not a key file at all: the desktop skips it
        if (group != u"Desktop Entry")
            continue;
        const QStringView key = line.left(equals).trimmed();
        const std::optional<bool> value = keyFileBool(line.mid(equals + 1).trimmed());
        if (key == u"Hidden")
            hidden = value.value_or(false);
        else if (key == u"X-GNOME-Autostart-enabled")
            autostartEnabled = value.value_or(true);
    }
    return hasEntryGroup && !hidden && autostartEnabled;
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
    return startsAtLogin(QString::fromUtf8(file.readAll()));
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
