#pragma once

#include <QObject>
#include <QPointer>

#include "main-window.h"
#include "single-instance.h"

#include <optional>

namespace talvix {

// The program around the App: the main window and the answers to the App's two channels. Quitting is
// allowed only when the App asks for it, or when the desktop session itself ends; every other quit
// request hides the window instead, and a later launch shows it again.
class Runner : public QObject
{
    Q_OBJECT
public:
    explicit Runner(MainWindow *window, QObject *parent = nullptr);
    ~Runner() override;

    bool canTerminate() const { return _canTerminate; }
    // The session is ending (log out, shutdown, SIGTERM): quit for real.
    void terminate();
    // Shows the window whenever a later copy is launched, the way the menu bar does (through the lock when it
    // is on), raised with the launcher's activation token where the platform needs one (Wayland).
    void answerLaterLaunches(SingleInstance &instance);

private:
    QVariant onAppMethod(const QString &method);
    void hide();
    void show();
    // A rounded floating panel; nothing in the App asks for it today.
    void showPopover();
    void bringToFront();

    QPointer<MainWindow> _window;
    bool _canTerminate = false;
    // The window's own flags while it is a popover; "show" puts them back.
    std::optional<Qt::WindowFlags> _flagsBeforePopover;
};

} // namespace talvix
