/*
 * Swaps the home variables of the process on construction and restores them on destruction,
 * keeping an XDG_CONFIG_HOME that was unset apart from an empty one.
 */
#include "temporary-home.h"

#include <QFile>

namespace talvix::testing {

TemporaryHome::TemporaryHome() : _home(qgetenv("HOME"))
{
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        _configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(_folder.path()));
    qunsetenv("XDG_CONFIG_HOME");
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", _home);
    if (_configHome)
        qputenv("XDG_CONFIG_HOME", *_configHome);
}

} // namespace talvix::testing
