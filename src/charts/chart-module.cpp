#include "chart-module.h"

#include <QPointer>
#include <QVBoxLayout>

#include "chart-web-view.h"
#include "core/detach.h"
#include "state/open-url.h"

// Made public by QtWebEngineCore 6.4 though declared in a private header: sets up the graphics context that
// the engine shares with the windows. Without it, an engine started after the application object crashes.
namespace QtWebEngineCore {
Q_DECL_IMPORT void initialize();
}

namespace talvix {

ChartModule::ChartModule()
{
    QtWebEngineCore::initialize();
}

QWidget *ChartModule::make(ChartView *view, const QString &symbol, bool dark, bool ownWindow)
{
    QPointer<ChartView> shown(view);
    ChartPageEvents events;
    events.finished = [shown](bool withChart) {
        if (shown)
            shown->pageFinished(withChart);
    };
    events.failed = [shown] {
        if (shown)
            shown->pageFailed();
    };
    events.browse = [](const QUrl &url) { detach(openUrl(url.toString())); };
    if (!ownWindow)
        return new ChartWebView(symbol, dark, std::move(events), view);
    events.leave = [shown](bool forward) {
        if (shown)
            shown->leaveChart(forward);
    };
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *web = new ChartWebView(symbol, dark, std::move(events), window);
    layout->addWidget(web);
    web->setFocus(); // what the page hands the keyboard to
    // Made once the view has made the surface it draws on, so that Qt composites the window on the GPU from
    // its making: made before, it would be made anew, out of the page that embeds it.
    window->winId();
    return window;
}

} // namespace talvix
