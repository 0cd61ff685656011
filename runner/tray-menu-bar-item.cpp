#include "tray-menu-bar-item.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>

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
    connect(_menu.get(), &QMenu::aboutToShow, this, [this] { _open = true; });
    connect(_menu.get(), &QMenu::aboutToHide, this, [this] {
        _open = false;
        if (!_rebuildWhenClosed)
            return;
        QTimer::singleShot(0, this, [this] { // once the menu has closed
            if (!_open && _rebuildWhenClosed)
                rebuild();
        });
    });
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
    _items = items;
    if (update(_menu.get(), items))
        return;
    // A menu rebuilt while it is open closes under the pointer (a tray host closes it when its layout
    // changes): a change of its entries waits until it closes.
    if (_open)
        _rebuildWhenClosed = true;
    else
        rebuild();
}

void TrayMenuBarItem::rebuild()
{
    _rebuildWhenClosed = false;
    // clear() drops the actions only: the sub-menus it made stay its children until deleted.
    const QList<QMenu *> submenus = _menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    _menu->clear();
    qDeleteAll(submenus);
    fill(_menu.get(), _items);
}

bool TrayMenuBarItem::update(QMenu *menu, const QList<MenuItem> &items)
{
    const QList<QAction *> actions = menu->actions();
    if (actions.size() != items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MenuItem &item = items.at(i);
        QAction *action = actions.at(i);
        if (action->data().toString() != item.key || action->isSeparator() != item.isSeparator() ||
            (action->menu() != nullptr) != !item.submenu.isEmpty())
            return false;
        if (action->menu() && !update(action->menu(), item.submenu))
            return false;
    }
    // The same entries: only their texts and states change, which an open menu shows as they come.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MenuItem &item = items.at(i);
        if (item.isSeparator())
            continue;
        QAction *action = actions.at(i);
        action->setText(menuText(item.label));
        action->setEnabled(!item.disabled);
    }
    return true;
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
            sub->menuAction()->setData(item.key);
            sub->setEnabled(!item.disabled);
            fill(sub, item.submenu);
        } else {
            QAction *action = menu->addAction(menuText(item.label));
            action->setEnabled(!item.disabled);
            action->setData(item.key);
            const QString key = item.key;
            connect(action, &QAction::triggered, this, [this, key] { emit itemClicked(key); });
        }
    }
}

} // namespace talvix
