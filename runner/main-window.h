#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/window-manager.h"

namespace talvix {

class ScreenInfo;

// Where the client area of a window of `size` goes so that the whole window, `frameMargins` included,
// is centred in the visible area under the pointer.
QRect centredWindowGeometry(const ScreenInfo &screens, QSize size, QMargins frameMargins);

// The one top-level window. With prevent-close on, the close button and the user's quit shortcut only
// report a close request; the window is hidden or shown by the host program.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    bool preventClose() const { return _preventClose; }
    void setPreventClose(bool prevent) { _preventClose = prevent; }
    void setRootView(QWidget *root);

signals:
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _preventClose = false;
    QPointer<QWidget> _root;
    QElapsedTimer _sincePaint; // since the last paint of the window ended
    QTimer _paintDue;
};

// WindowManager over the MainWindow.
class MainWindowManager : public WindowManager
{
    Q_OBJECT
public:
    MainWindowManager(MainWindow *window);

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> ready) override;
    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<bool> isPreventClose() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    void setRootView(QWidget *root) override;

private:
    QPointer<MainWindow> _window;
};

} // namespace talvix
