// Prints the time from process start to the first painted frame of the App (its splash) and the peak
// resident memory at that point, then the time to the sign-in screen's first paint. The platform facilities
// are fakes except the window, so nothing outside is touched.
#include <QApplication>

#include "core/detach.h"
#include "first-frame-watch.h"
#include "fixtures/fakes.h"
#include "font-config-preload.h"
#include "main-window.h"
#include "main.h"
#include "platform/desktop-screen-info.h"
#include "platform/platform.h"
#include "runner.h"

int main(int argc, char *argv[])
{
    using namespace talvix;
    FontConfigPreload fontConfig;
    bench::FirstFrameApplication app(argc, argv, QStringLiteral("loginScreen"));
    auto *window = new MainWindow;
    testing::FakePlatform fakes;
    Platform::registerScreenInfo(std::make_shared<DesktopScreenInfo>());
    Platform::registerWindowManager(std::make_shared<MainWindowManager>(window));
    Runner runner(window);

    fontConfig.wait();
    detach(talvix::main());
    const int code = QApplication::exec();
    delete window;
    return code;
}
