#include "chart-module.h"

#include "chart-web-view.h"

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

QWidget *ChartModule::make(ChartView *host, const QString &html, const QColor &background)
{
    return new ChartWebView(host, html, background);
}

} // namespace talvix
