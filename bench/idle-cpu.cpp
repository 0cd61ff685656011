// Measures what the App costs while it sits idle on the Overview tab with every periodic load running
// (session watch, menu bar, desktop notifications, top assets, the dock's session ring), against a stand-in
// of the web service in the same process: the processor time used over a span of wall time, as a share of
// one core, and the requests the stand-in answered meanwhile. Usage: talvix-idle-cpu [seconds] (default 60).
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTimer>

#include "core/detach.h"
#include "main-window.h"
#include "main.h"
#include "platform/desktop-screen-info.h"
#include "platform/platform.h"
#include "runner.h"
#include "screens/shell/home-shell.h"
#include "services/shell/api-config.h"
#include "stand-in.h"
#include "support/fakes.h"
#include "support/service.h"

#include <sys/resource.h>

#include <cstdio>

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace talvix;
    const int span = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    constexpr int kWarmUpMs = 8000; // start-up, the first loads and the entrances

    standin::StandIn service;
    if (service.listen() == 0) {
        std::fprintf(stderr, "talvix-idle-cpu: the stand-in cannot listen\n");
        return 1;
    }
    ApiConfig::setOrigin(service.origin());
    auto *window = new MainWindow;
    testing::FakePlatform fakes;
    Platform::registerScreenInfo(std::make_shared<DesktopScreenInfo>());
    Platform::registerWindowManager(std::make_shared<MainWindowManager>(window));
    Runner runner(window);
    testing::signIn(service);
    detach(talvix::main());

    double cpuAtStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(kWarmUpMs, [&] {
        auto *shell = window->findChild<HomeShell *>();
        if (!shell || shell->currentTab() != Tab::dashboard) {
            std::fprintf(stderr, "talvix-idle-cpu: the Overview tab is not showing\n");
            QCoreApplication::exit(1);
            return;
        }
        service.clearRequests();
        cpuAtStart = cpuSeconds();
        wall.start();
        QTimer::singleShot(span * 1000, [&] {
            const double used = cpuSeconds() - cpuAtStart;
            const double seconds = double(wall.elapsed()) / 1000;
            std::printf(
                "idle on the Overview tab for %.1f s: %.3f s of processor time, %.2f %% of one core\n",
                seconds, used, used / seconds * 100);
            QMap<QString, int> paths;
            for (const standin::RecordedRequest &request : service.requests())
                ++paths[request.path];
            std::printf("requests answered meanwhile: %lld\n",
                        static_cast<long long>(service.requests().size()));
            for (auto it = paths.cbegin(); it != paths.cend(); ++it)
                std::printf("  %3d %s\n", it.value(), qPrintable(it.key()));
            QCoreApplication::exit(0);
        });
    });
    const int code = QApplication::exec();
    delete window;
    return code;
}
