#pragma once

#include <QWidget>
#include <QtPlugin>

namespace talvix {

// A chart page: the provider's page in a web view held to that page (ChartService::decide). The web view
// comes from the chart module, which links the web engine: it is loaded with the first chart page, so
// neither the engine nor the graphics stack it starts weighs on a session that opens no chart. Without the
// module the view stays empty, as without a network.
class ChartView : public QWidget
{
    Q_OBJECT
public:
    // Loads the document given as text, on the page colour `background` until it paints.
    ChartView(const QString &html, const QColor &background, QWidget *parent = nullptr);

    // Whether a web view can run in this process: the browser engine stops the whole process when it runs
    // as root with its sandbox on, so as root it runs only where the environment turned the sandbox off.
    static bool isAvailable();
    // The document has finished loading, with or without a chart.
    bool hasFinished() const { return _finished; }

    // What the module's web view reports once the document has loaded.
    void pageFinished(bool withChart);

signals:
    // The page finished loading with the provider's chart in it (not when the provider is out of reach).
    void chartLoaded();

private:
    bool _finished = false;
};

// What the chart module gives: the web view of a chart page.
class ChartPageMaker
{
public:
    virtual ~ChartPageMaker() = default;
    // A web view for `host` that loads `html` on `background` and reports to host->pageFinished.
    virtual QWidget *make(ChartView *host, const QString &html, const QColor &background) = 0;
};

} // namespace talvix

#define TALVIX_CHART_PAGE_MAKER "app.talvix.ChartPageMaker/1"
Q_DECLARE_INTERFACE(talvix::ChartPageMaker, TALVIX_CHART_PAGE_MAKER)
