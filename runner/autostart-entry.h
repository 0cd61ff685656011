#pragma once

#include <QString>
#include <QVariant>

namespace talvix {

// Launch at login as an XDG autostart entry: ~/.config/autostart/talvix.desktop.
class AutostartEntry
{
public:
    static QString path();
    // The program the entry starts: the absolute path given by "setup", else this program's own.
    static QString program();
    static void setProgram(const QString &absolutePath);
    // As the desktop reads the entry: off when it turned the entry off.
    static bool isEnabled();
    // Throws ChannelError when the entry cannot be written or removed.
    static void setEnabled(bool enabled);

    // The launch-at-login channel: "setup" with {"appPath": text}, "isEnabled", and "setEnabled" with
    // {"enabled": bool}.
    static QVariant handle(const QString &method, const QVariant &arguments);
};

} // namespace talvix
