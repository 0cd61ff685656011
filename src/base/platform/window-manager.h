#pragma once

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace talvix {

struct WindowOptions
{
    QSize size;
    bool center = false;
    QSize minimumSize;
    QColor backgroundColor;
    QString title;
};

// The main window as the App sees it: its set-up, showing, prevent-close and the close event.
class WindowManager : public QObject
{
    Q_OBJECT
public:
    virtual QCoro::Task<> ensureInitialized() = 0;
    // Leaves full-screen, maximised and minimised states, applies the options in their order, then starts
    // `ready` without waiting for it.
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options,
                                               std::function<QCoro::Task<>()> ready) = 0;
    virtual QCoro::Task<> setPreventClose(bool prevent) = 0;
    virtual QCoro::Task<bool> isPreventClose() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<> restore() = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> focus() = 0;
    // Hosts the App's root view in the window.
    virtual void setRootView(QWidget *root) = 0;

signals:
    // The close button was pressed while prevent-close is on; the window stays.
    void closeRequested();
};

} // namespace talvix
