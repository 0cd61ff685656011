#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/menu-bar-item.h"

#include <memory>

namespace talvix {

// The menu-bar item as a system tray icon. A tray icon has no text title on Linux, so the title is also
// its tooltip. Many desktops have no tray (GNOME, most Wayland compositors); the item tells so, and follows a
// tray that speaks D-Bus as it comes and goes.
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

private:
    void rebuild();
    // Brings the menu's entries to `items` in place; false when the entries themselves differ.
    bool update(QMenu *menu, const QList<MenuItem> &items);
    void fill(QMenu *menu, const QList<MenuItem> &items);

    QList<MenuItem> _items;
    bool _open = false;
    bool _rebuildWhenClosed = false;
    std::unique_ptr<QMenu> _menu;
    QSystemTrayIcon _tray;
};

} // namespace talvix
