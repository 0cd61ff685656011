#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

namespace talvix {

struct MenuItem
{
    QString key; // empty for a separator
    QString label;
    bool disabled = false;
    QList<MenuItem> submenu = {};

    static MenuItem separator() { return {}; }
    bool isSeparator() const { return key.isEmpty() && label.isEmpty(); }
};

// The menu-bar status item: a title, an icon and a context menu whose item clicks are reported by key.
class MenuBarItem : public QObject
{
    Q_OBJECT
public:
    virtual void setIcon(const QImage &icon) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setMenu(const QList<MenuItem> &items) = 0;
    // Opens the context menu where the user clicked the item.
    virtual void popUpMenu() = 0;
    // Whether the desktop shows the item now. Where it does not (no system tray), the item's way out of the
    // App must be offered elsewhere.
    virtual bool isAvailable() const = 0;

signals:
    void itemClicked(const QString &key);
    // The item itself was clicked with either button.
    void clicked();
    // A tray came or went while the App runs.
    void availabilityChanged();
};

} // namespace talvix
