#include "web-engine.h"

#include <QByteArray>

#include <unistd.h>

namespace talvix::testing {

void keepWebEngineOffline()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--host-resolver-rules=\"MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1\"");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace talvix::testing

// The browser engine's own library frees some objects with a size other than it allocated them with, and
// keeps a few for the life of the process; neither is this program's fault, so the sanitizers let them be.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
