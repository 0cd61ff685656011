#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSessionManager>
#include <QSocketNotifier>

#include "core/bundled-image.h"
#include "core/detach.h"
#include "file-dialog-image-chooser.h"
#include "font-config-preload.h"
#include "main-window.h"
#include "main.h"
#include "owner-password-authenticator.h"
#include "platform/dbus-desktop-notifications.h"
#include "platform/desktop-screen-info.h"
#include "platform/desktop-url-opener.h"
#include "platform/keychain-store.h"
#include "platform/platform.h"
#include "platform/settings-preferences.h"
#include "runner.h"
#include "single-instance.h"
#include "tray-menu-bar-item.h"

#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2];

void onTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the session's hold on the app: they quit for real, from the event loop.
void watchTerminateSignals(talvix::Runner &runner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &runner);
    QObject::connect(notifier, &QSocketNotifier::activated, &runner, [&runner] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        runner.terminate();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
} // namespace

int main(int argc, char *argv[])
{
    // Held back until the handler below is in place: a session that ends during start-up still gets a
    // clean quit, never the default kill.
    sigset_t terminateSignals;
    sigemptyset(&terminateSignals);
    sigaddset(&terminateSignals, SIGTERM);
    sigaddset(&terminateSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &terminateSignals, nullptr);
    // After the mask: its thread keeps the signals held too.
    talvix::FontConfigPreload fontConfig;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvix"));
    QApplication::setOrganizationName(QStringLiteral("Talvix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talvix"));
    QApplication::setQuitOnLastWindowClosed(false);

    using namespace talvix;
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(bundledPng(QStringLiteral(":/assets/talvix.png")))));
    // A second copy would refresh with a token the first has already spent, signing both out.
    SingleInstance instance;
    if (!instance.claim())
        return 0;

    auto *window = new MainWindow;
    Platform::registerLocalAuthenticator(std::make_shared<OwnerPasswordAuthenticator>());
    Platform::registerDesktopNotifications(std::make_shared<DBusDesktopNotifications>());
    Platform::registerScreenInfo(std::make_shared<DesktopScreenInfo>());
    Platform::registerPreferences(std::make_shared<SettingsPreferences>());
    Platform::registerSecureStore(std::make_shared<KeychainStore>());
    Platform::registerMenuBarItem(std::make_shared<TrayMenuBarItem>());
    Platform::registerWindowManager(std::make_shared<MainWindowManager>(window));
    Platform::registerUrlOpener(std::make_shared<DesktopUrlOpener>());
    Platform::registerImageChooser(std::make_shared<FileDialogImageChooser>(window));

    Runner runner(window);
    runner.answerLaterLaunches(instance);
    watchTerminateSignals(runner);
    pthread_sigmask(SIG_UNBLOCK, &terminateSignals, nullptr);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &runner,
                     [&runner](QSessionManager &) { runner.terminate(); });

    fontConfig.wait();
    detach(talvix::main());
    const int code = QApplication::exec();
    delete window;
    return code;
}

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration for the life of the process, and its loading in the preload thread may
// race Qt's first use of it; what either leaves behind is not this program's fault.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
