#include "tray-menu-bar-item.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPixmap>

namespace talvix {

namespace {
// The service of a tray that speaks D-Bus (KDE's, and most others on Wayland).
const QString kTrayService = QStringLiteral("org.kde.StatusNotifierWatcher");

// A menu reads "&" as the mark of a shortcut letter; the labels are plain text.
QString menuText(QString label)
{
    return label.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

TrayMenuBarItem::TrayMenuBarItem() : _menu(std::make_unique<QMenu>())
{
    _tray.setContextMenu(_menu.get());
    connect(&_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click opens the context menu by itself.
        if (reason == QSystemTrayIcon::Trigger)
            emit clicked();
    });
    auto *trays = new QDBusServiceWatcher(kTrayService, QDBusConnection::sessionBus(),
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    // Qt registers the icon again with a tray that comes back.
    connect(trays, &QDBusServiceWatcher::serviceOwnerChanged, this, &MenuBarItem::availabilityChanged);
}

void TrayMenuBarItem::setIcon(const QImage &icon)
{
    _tray.setIcon(QIcon(QPixmap::fromImage(icon)));
    // Under X11 Qt keeps the icon in whatever tray comes along. Elsewhere it shows one only in a tray that
    // speaks D-Bus and was there when the program started; asked to show one anyway, it warns.
    if (QGuiApplication::platformName() == QLatin1String("xcb") || isAvailable())
        _tray.show();
}

bool TrayMenuBarItem::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayMenuBarItem::setTitle(const QString &title)
{
    _tray.setToolTip(title);
}

void TrayMenuBarItem::setMenu(const QList<MenuItem> &items)
{
    // clear() drops the actions only: the sub-menus it made stay its children until deleted.
    const QList<QMenu *> submenus = _menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    _menu->clear();
    qDeleteAll(submenus);
    fill(_menu.get(), items);
}

void TrayMenuBarItem::popUpMenu()
{
    _menu->popup(QCursor::pos());
}

void TrayMenuBarItem::fill(QMenu *menu, const QList<MenuItem> &items)
{
    for (const MenuItem &item : items) {
        if (item.isSeparator()) {
            menu->addSeparator();
        } else if (!item.submenu.isEmpty()) {
            QMenu *sub = menu->addMenu(menuText(item.label));
            sub->setEnabled(!item.disabled);
            fill(sub, item.submenu);
        } else {
            QAction *action = menu->addAction(menuText(item.label));
            action->setEnabled(!item.disabled);
            const QString key = item.key;
            connect(action, &QAction::triggered, this, [this, key] { emit itemClicked(key); });
        }
    }
}

} // namespace talvix
