#pragma once

#include <QUrl>
#include <QWebEngineView>

#include <functional>

namespace talvix {

// What a chart page tells whoever shows it.
struct ChartPageEvents
{
    // The document has loaded, with the provider's chart in it or not.
    std::function<void(bool withChart)> finished;
    // The page's renderer stopped before its time.
    std::function<void()> failed;
    // A link for the system browser (ChartService::decide let it out).
    std::function<void(const QUrl &url)> browse;
    // The keyboard went past the page's last control (`forward`) or its first; unset, focus moves on in
    // this window.
    std::function<void(bool forward)> leave;
};

// The chart provider's page in a web view held to that page: a private profile that keeps nothing on disk,
// no bridge to the app, no local files, every permission, download, pop-up and file request refused, and
// links handed to the system browser when they are https (ChartService::decide).
class ChartWebView : public QWebEngineView
{
public:
    // Loads the chart document of `symbol` in the dark look or the light one, on that look's page colour.
    ChartWebView(const QString &symbol, bool dark, ChartPageEvents events, QWidget *parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    std::function<void(bool)> _leave;
};

} // namespace talvix
