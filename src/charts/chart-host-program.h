#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <map>
#include <memory>

#include "services/markets/chart-host-messages.h"

namespace talvix {

class ChartWebView;

// The chart host program's side of its channel: a window with a chart page for each page the app opens,
// which the app embeds in its chart page. It quits when the app closes the channel or breaks it.
class ChartHostProgram : public QObject
{
public:
    // Reads messages from file descriptor `input`, writes its own to `output`.
    ChartHostProgram(int input, int output);
    ~ChartHostProgram() override;

private:
    void _read();
    void _handle(const ChartHostMessage &message);
    void _open(const ChartHostMessage &message);
    void _focus(ChartWebView *view, bool forward);
    void _leave(int page, bool forward);
    void _send(const ChartHostMessage &message);
    bool eventFilter(QObject *watched, QEvent *event) override;

    int _input;
    int _output;
    QSocketNotifier _notifier;
    ChartHostReader _reader;
    std::map<int, std::unique_ptr<ChartWebView>> _pages;
};

} // namespace talvix
