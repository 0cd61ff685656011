#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "stand-in.h"

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace talvix::standin {
namespace {

// The handler writes to [0] and the event loop watches [1]. Global because a signal handler
// receives no pointer to data of its own.
int signalSockets[2];

void onSignal(int)
{
    // Only async-signal-safe calls here; the event loop reads the byte and quits.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the server closes its sockets before the program exits.
bool quitOnSignals(QCoreApplication &app)
{
    // The sockets and the notifier come before sigaction(), so a signal that reaches the handler
    // finds a valid descriptor.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace
} // namespace talvix::standin

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvix-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in of the Talvix web service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one (default 8787)."),
        QStringLiteral("N"), QStringLiteral("8787"));
    parser.addOption(portOption);
    const QCommandLineOption historyOption(
        QStringLiteral("futures-history"),
        QStringLiteral(
            "The demo futures connection's history anew: N closed positions, each with its two orders."),
        QStringLiteral("N"));
    parser.addOption(historyOption);
    parser.process(app);

    bool valid = false;
    const uint port = parser.value(portOption).toUInt(&valid);
    // The upper limit matters because the cast to quint16 below would turn 65536 into 0, which
    // asks for a free port.
    if (!valid || port > 65535) {
        std::fprintf(stderr, "talvix-standin: --port needs a number from 0 to 65535\n");
        return 2;
    }
    if (!talvix::standin::quitOnSignals(app)) {
        std::perror("talvix-standin: signal handling");
        return 1;
    }

    // Created after app and therefore destroyed before it, once exec() has returned.
    talvix::standin::StandIn standIn;
    if (parser.isSet(historyOption)) {
        const int closed = parser.value(historyOption).toInt(&valid);
        if (!valid || closed < 0) {
            std::fprintf(stderr, "talvix-standin: --futures-history needs a number from 0 on\n");
            return 2;
        }
        // Set before listening, so the first request already sees this history.
        standIn.data().exchange.setFuturesHistory(closed);
    }
    if (standIn.listen(quint16(port)) == 0) {
        std::fprintf(stderr, "talvix-standin: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("Talvix stand-in listening on %s\n", qPrintable(standIn.origin().toString()));
    // Output to a pipe is buffered, so without the flush a program waiting for this line might not
    // see it while the server runs.
    std::fflush(stdout);
    return app.exec();
}
