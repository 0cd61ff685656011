#pragma once

#include <QWebEngineView>

namespace talvix {

class ChartView;

// The chart provider's page in a web view held to that page: a private profile that keeps nothing on disk,
// no bridge to the app, no local files, every permission, download, pop-up and file request refused, and
// links handed to the system browser when they are https (ChartService::decide).
class ChartWebView : public QWebEngineView
{
public:
    // Loads the document given as text on `background`, and tells `host` when it has loaded.
    ChartWebView(ChartView *host, const QString &html, const QColor &background);
};

} // namespace talvix
