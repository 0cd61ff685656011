#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

#include "core/app-scoped.h"
#include "services/markets/chart-host-messages.h"

class QProcess;

namespace talvix {

class ChartView;

// The chart host program, which runs the web engine of every chart page under X11 so that the engine's
// memory leaves the app with it: started with the first chart page, ended a grace period after the last
// one closed (so going back and forth between charts stays instant), never two at a time. A host that
// stops by itself fails the pages it showed; it never outlives the app.
class ChartHost : public QObject
{
    Q_OBJECT
public:
    static ChartHost &instance();

    // Whether chart pages can run in the host here: under X11, where a window of another process can be
    // embedded, with the host program installed beside the App library.
    static bool isUsable();

    // Opens a page of `symbol` for `view`, which hears back through its embed, pageFinished, pageFailed and
    // leaveChart. Gives the page's number.
    int open(ChartView *view, const QString &symbol, bool dark, QSize size);
    // A resize or focus message for an open page.
    void send(const ChartHostMessage &message);
    void close(int page);

    // How long the host stays once no chart page is open.
    void setGrace(std::chrono::milliseconds grace) { _grace.setInterval(grace); }
    std::chrono::milliseconds grace() const { return _grace.intervalAsDuration(); }
    // The running host's process id, 0 while none runs.
    qint64 processId() const;

private:
    friend class AppScoped<ChartHost>;
    ChartHost();
    ~ChartHost() override;

    struct Page
    {
        QPointer<ChartView> view;
        ChartHostMessage open;
        bool sent = false; // to the host now running
    };

    void _start();
    void _write(const ChartHostMessage &message);
    void _read();
    void _handle(const ChartHostMessage &message);
    void _ended();
    void _stop();

    QProcess *_process = nullptr;
    ChartHostReader _reader;
    QHash<int, Page> _pages;
    int _lastPage = 0;
    bool _stopping = false;
    QTimer _grace;
    QTimer _kill;
};

} // namespace talvix
