#include "chart-module.h"

#include <QPointer>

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

QWidget *ChartModule::make(ChartView *view, const QString &symbol, bool dark)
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
    return new ChartWebView(symbol, dark, std::move(events), view);
}

} // namespace talvix
