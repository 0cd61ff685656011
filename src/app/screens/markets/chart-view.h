#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtPlugin>

#include <chrono>

class QWindow;

namespace talvix {

// A chart page: the provider's page in a web view held to that page (ChartService::decide). Under X11 the
// web view runs in the chart host program (ChartHost), whose window the page embeds, so the web engine
// never loads into the app. Elsewhere (Wayland cannot embed another process's window) it comes from the
// chart module, which links the engine and is loaded with the first chart page, so the engine does not
// weigh on a session that opens no chart; on Wayland the module's view comes in a window of its own, which
// the page embeds as it embeds the host's, and the page hands it the keyboard. Without either the view
// stays empty, as without a network.
class ChartView : public QWidget
{
    Q_OBJECT
public:
    // Loads the chart document of `symbol` in the dark look or the light one.
    ChartView(QString symbol, bool dark, QWidget *parent = nullptr);
    ~ChartView() override;

    // Whether a web view can run here: the browser engine stops the whole process when it runs as root
    // with its sandbox on, so as root it runs only where the environment turned the sandbox off.
    static bool isAvailable();
    // The document has finished loading, with or without a chart.
    bool hasFinished() const { return _finished; }
    // The page stopped (its host or renderer ended, or no chart came in time) until retry().
    bool hasFailed() const { return _failed; }
    // The failure is that no chart came in time (the provider is out of reach), not that the page stopped.
    bool hasTimedOut() const { return _timedOut; }
    // How long a page may take to show its chart before it counts as failed.
    static void setLoadDeadline(std::chrono::milliseconds deadline);
    // Whether the page runs in the chart host rather than in this process.
    bool isHosted() const { return _hosted; }
    // Whether the host's window, or the module's, is in the page.
    bool isEmbedded() const { return !_window.isNull(); }

    // Loads the page afresh after a failure.
    void retry();

    // What runs the page reports: the document has loaded; the page stopped; (hosted) its window, and the
    // keyboard going past its last control (`forward`) or its first.
    void pageFinished(bool withChart);
    void pageFailed();
    void embed(quint64 window);
    void leaveChart(bool forward);

signals:
    // The page finished loading with the provider's chart in it (not when the provider is out of reach).
    void chartLoaded();
    // The page stopped, or no chart came in time; retry() loads it again.
    void failed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void _start();
    void _release();
    void _showChart();
    void _embed(QWindow *window);
    QWidget *_keyboardTarget() const;

    QString _symbol;
    bool _dark;
    bool _hosted;
    bool _finished = false;
    bool _withChart = false;
    bool _failed = false;
    bool _timedOut = false;
    int _page = 0;
    QTimer _deadline;
    QPointer<QWindow> _window;
    QPointer<QWidget> _content;
    // The module's window of a page in this process, embedded as `_window`, and one on its way out.
    QPointer<QWidget> _ownWindow;
    QPointer<QWidget> _leaving;
};

// What the chart module gives: the web view of a chart page, in this process.
class ChartPageMaker
{
public:
    virtual ~ChartPageMaker() = default;
    // A web view that loads the chart of `symbol` and reports to view->pageFinished and view->pageFailed:
    // inside `view`, or with `ownWindow` in a window of its own, made and composited on the GPU, for `view`
    // to embed, which hands the keyboard back through view->leaveChart.
    virtual QWidget *make(ChartView *view, const QString &symbol, bool dark, bool ownWindow) = 0;
};

} // namespace talvix

#define TALVIX_CHART_PAGE_MAKER "app.talvix.ChartPageMaker/3"
Q_DECLARE_INTERFACE(talvix::ChartPageMaker, TALVIX_CHART_PAGE_MAKER)
