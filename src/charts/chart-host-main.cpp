// The chart host: runs the chart pages' web engine in a process of its own, so that its memory leaves with
// it once no chart page is open. The app starts it and speaks to it over its standard input and output
// (ChartHostMessage); everything else it or the engine prints goes to standard error.
#include <QApplication>

#include "chart-host-program.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // The channel moves to descriptors of its own, so nothing the engine prints can land in it.
    const int input = dup(STDIN_FILENO);
    const int output = dup(STDOUT_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    if (input < 0 || output < 0 || nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 ||
        dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;
    close(nothing);
    fcntl(input, F_SETFD, FD_CLOEXEC);
    fcntl(output, F_SETFD, FD_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN); // a write to a gone app fails and ends the host instead

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    talvix::ChartHostProgram host(input, output);
    return QApplication::exec();
}

#if defined(__SANITIZE_ADDRESS__)
// As in the tests: the engine's library frees some objects with another size than it allocated them with
// and keeps a few for the life of the process; neither is this program's fault.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
#endif
