#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "screens/shell/tab.h"
#include "services/account/user-models.h"

#include <functional>
#include <optional>

namespace talvix {

class AvatarView;
class SessionRing;

namespace dock {
class Backdrop;
class Bar;
class Item;
class TabButton;
} // namespace dock

// The translucent bar floating over the bottom of the home shell: one button per tab (Wallets while the
// dashboard shows the on-chain wallets, Leaderboard while it shows an exchange), the unread badge on the
// bell and the user's avatar inside the session ring.
class AppDock : public QWidget
{
    Q_OBJECT
public:
    AppDock(Tab selectedTab, std::function<void(Tab)> onSelect, QWidget *parent = nullptr);

    void setSelectedTab(Tab tab);
    // Lays the bar out for `width` pixels, shrinking all of it when it does not fit (never growing it).
    void fitWidth(int width);
    qreal scale() const { return _scale; }
    // The bar's size as laid out, without the room for its shadow.
    QSize barSize() const;
    // Room around the bar for its shadow.
    static QMargins shadowRoom() { return {24, 16, 24, 32}; }

    const std::optional<UserProfile> &profile() const { return _profile; }

    // The bell's badge: none for no unread notifications, the count up to 99, then "99+".
    static std::optional<QString> badgeText(int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Wallets only for the on-chain source, Leaderboard only for an exchange; the rest always.
    static bool isOffered(const QWidget *item);
    // The bar's size at full scale.
    QSizeF naturalBarSize() const;
    void _showRow();
    QCoro::Task<> _loadProfile();
    QCoro::Task<> _openProfile();

    std::function<void(Tab)> _onSelect;
    dock::Bar *_bar;
    dock::Backdrop *_backdrop;
    QList<dock::TabButton *> _tabs;
    QList<dock::Item *> _items;
    AvatarView *_avatar;
    SessionRing *_ring;
    std::optional<UserProfile> _profile;
    qreal _scale = 1;
    int _fitWidth = 0;
    bool _started = false;
};

} // namespace talvix
