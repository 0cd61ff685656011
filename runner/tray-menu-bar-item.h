#pragma once

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "platform/menu-bar-item.h"

#include <chrono>
#include <memory>

namespace talvix {

// The menu-bar item as a system tray icon. A tray icon has no text title on Linux, so the title is also
// its tooltip. Many desktops have no tray (GNOME, most Wayland compositors); the item tells so, and follows a
// tray that speaks D-Bus as it comes and goes, saying it is shown only while that tray holds its icon.
class TrayMenuBarItem : public MenuBarItem
{
    Q_OBJECT
public:
    TrayMenuBarItem();

    void setIcon(const QImage &icon) override;
    void setTitle(const QString &title) override;
    void setMenu(const QList<MenuItem> &items) override;
    void popUpMenu() override;
    bool isAvailable() const override;
    const QMenu &contextMenu() const { return *_menu; }

private slots:
    void trayIconsChanged(const QString &icon);

private:
    void rebuild();
    // Brings the menu's entries to `items` in place; false when the entries themselves differ.
    bool update(QMenu *menu, const QList<MenuItem> &items);
    void fill(QMenu *menu, const QList<MenuItem> &items);

    void trayChanged(const QString &owner);
    void showInTray();
    // Asks the tray whether it holds the icon; when it does not, registers the icon again if `registerAgain`,
    // and comes back to it after a while.
    QCoro::Task<> look(bool registerAgain);
    void setHeld(bool held);

    QList<MenuItem> _items;
    bool _open = false;
    bool _rebuildWhenClosed = false;
    std::unique_ptr<QMenu> _menu;
    // Whether the icon goes to a tray over D-Bus, which may refuse it, rather than to an X11 tray.
    const bool _viaDBus;
    bool _trayThere = false;
    bool _held = false;
    int _looks = 0; // the newest look, whose answer alone counts
    std::chrono::milliseconds _backOff;
    QTimer _retry;
    QSystemTrayIcon _tray;
};

} // namespace talvix
