#include <QTest>

#include "hub-tests.h"
#include "screens/hub/hub-screen.h"
#include "screens/shell/home-shell.h"
#include "trading-app.h"
#include "widgets/load-state-view.h"

namespace talvix {

HubScreen *openHubTab(std::unique_ptr<TradingApp> &app, QSize size)
{
    app = std::make_unique<TradingApp>();
    app->resize(size);
    app->show();
    if (!QTest::qWaitFor([&app] { return app->findChild<HomeShell *>() != nullptr; }, 3000))
        return nullptr;
    HomeShell *shell = app->findChild<HomeShell *>();
    shell->select(Tab::hub);
    auto *hub = qobject_cast<HubScreen *>(shell->tabScreen(Tab::hub));
    auto *body = app->findChild<LoadStateView *>("hubBody");
    if (!hub || !body || !QTest::qWaitFor([body] { return body->state() != LoadStateView::State::loading; }))
        return nullptr;
    return hub;
}

} // namespace talvix
