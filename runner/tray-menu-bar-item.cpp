#include "tray-menu-bar-item.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>

#include <QCoro/QCoroDBusPendingCall>

#include "core/detach.h"

#include <algorithm>

namespace talvix {

namespace {
// The service of a tray that speaks D-Bus (KDE's, and most others on Wayland).
const QString kTrayService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kTrayPath = QStringLiteral("/StatusNotifierWatcher");

// A tray that has just come may refuse icons for a moment: the icon is registered again soon, then ever less
// often while it is still refused.
constexpr std::chrono::milliseconds kFirstRetry{500};
constexpr std::chrono::milliseconds kLongestRetry{10000};

QDBusMessage trayProperty(const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kTrayService, kTrayPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kTrayService << name;
    return get;
}

QVariant valueOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// Whether Qt sends this program's tray icons to a tray over D-Bus: it asks the tray this once, as its first
// icon is made, and uses an X11 tray (if any) when none answers yes.
bool iconsGoOverDBus()
{
    return valueOf(QDBusConnection::sessionBus().call(
                       trayProperty(QStringLiteral("IsStatusNotifierHostRegistered"))))
        .toBool();
}

// Whether the tray holds an icon of this program. It names each icon by the bus name of the connection that
// registered it (Qt's tray icon has one of its own), maybe followed by a path.
QCoro::Task<bool> trayHoldsOurIcon()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage reply =
        co_await bus.asyncCall(trayProperty(QStringLiteral("RegisteredStatusNotifierItems")));
    QList<QDBusPendingCall> owners;
    for (const QString &icon : valueOf(reply).toStringList()) {
        const QString service = icon.section(QLatin1Char('/'), 0, 0);
        if (!service.isEmpty())
            owners << bus.interface()->asyncCall(QStringLiteral("GetConnectionUnixProcessID"), service);
    }
    for (const QDBusPendingCall &owner : owners) {
        const QDBusMessage pid = co_await owner;
        if (pid.type() == QDBusMessage::ReplyMessage &&
            pid.arguments().value(0).toLongLong() == QCoreApplication::applicationPid())
            co_return true;
    }
    co_return false;
}

// A menu reads "&" as the mark of a shortcut letter; the labels are plain text.
QString menuText(QString label)
{
    return label.replace(QLatin1Char('&'), QLatin1String("&&"));
}
} // namespace

TrayMenuBarItem::TrayMenuBarItem()
    : _menu(std::make_unique<QMenu>()), _viaDBus(iconsGoOverDBus()), _trayThere(_viaDBus),
      _backOff(kFirstRetry)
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto *trays = new QDBusServiceWatcher(kTrayService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    if (!_viaDBus) {
        connect(trays, &QDBusServiceWatcher::serviceOwnerChanged, this, &MenuBarItem::availabilityChanged);
        return;
    }
    connect(trays, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) { trayChanged(owner); });
    for (const char *change : {"StatusNotifierItemRegistered", "StatusNotifierItemUnregistered"})
        bus.connect(kTrayService, kTrayPath, kTrayService, QLatin1String(change), this,
                    SLOT(trayIconsChanged(QString)));
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, [this] { detach(look(true)); });
}

void TrayMenuBarItem::setIcon(const QImage &icon)
{
    _tray.setIcon(QIcon(QPixmap::fromImage(icon)));
    // Under X11 Qt keeps the icon in whatever tray comes along. Elsewhere it shows one only in a tray that
    // speaks D-Bus and was there when the program started; asked to show one anyway, it warns.
    if (_viaDBus) {
        if (_trayThere && !_tray.isVisible())
            showInTray();
    } else if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        _tray.show();
    }
}

bool TrayMenuBarItem::isAvailable() const
{
    return _viaDBus ? _held : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayMenuBarItem::trayChanged(const QString &owner)
{
    _trayThere = !owner.isEmpty();
    ++_looks; // what the tray that went said counts no more
    _retry.stop();
    setHeld(false);
    // Qt registers a shown icon with a tray that comes by itself, once, which the tray may refuse.
    if (_trayThere && !_tray.icon().isNull())
        showInTray();
}

void TrayMenuBarItem::showInTray()
{
    _tray.show();
    _backOff = kFirstRetry;
    _retry.start(_backOff);
}

void TrayMenuBarItem::trayIconsChanged(const QString &)
{
    if (_tray.isVisible())
        detach(look(false));
}

QCoro::Task<> TrayMenuBarItem::look(bool registerAgain)
{
    QPointer self(this);
    const int ticket = ++_looks;
    const bool held = co_await trayHoldsOurIcon();
    if (!self || ticket != _looks)
        co_return;
    setHeld(held);
    if (held || !_trayThere) {
        _retry.stop();
        _backOff = kFirstRetry;
        co_return;
    }
    if (registerAgain) {
        // Qt registers an icon shown again with the tray, under a new bus name, which the tray may take now.
        _tray.hide();
        _tray.show();
        _backOff = std::min(_backOff * 2, kLongestRetry);
        _retry.start(_backOff);
    } else if (!_retry.isActive()) {
        _retry.start(_backOff);
    }
}

void TrayMenuBarItem::setHeld(bool held)
{
    if (held == _held)
        return;
    _held = held;
    emit availabilityChanged();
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
