/*
 * Draws the floating tab bar of the app, with an unread badge, a profile button and a backdrop,
 * and shrinks it to fit a given width. Items know their base size and take one common scale, which
 * AppDock works out in fitWidth from the items currently offered. A click only calls the selection
 * callback; the highlight changes when the owner answers through setSelectedTab. A change of
 * SourceMode alters which tabs are offered and so runs the fitting again. The profile and the
 * unread count are first requested when the dock is shown, not when it is built.
 */
#include "app-dock.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include "core/detach.h"
#include "screens/account/profile-dialog.h"
#include "screens/shell/session-ring.h"
#include "screens/shell/tab.h"
#include "services/account/user.service.h"
#include "services/notifications/notification.service.h"
#include "services/shell/currency.h"
#include "services/shell/source-mode.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/avatar-view.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/curves.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Unscaled padding, used both by naturalBarSize for measuring and by Bar::setScale for the layout,
// so the two agree on how much room surrounds the items.
constexpr QMargins kBarPadding{10, 8, 10, 8};

// An elastic curve runs past its end value and swings back, so an icon growing to 1.18 is briefly
// larger than that before it settles.
QEasingCurve elasticOut()
{
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1);
    curve.setPeriod(0.4);
    return curve;
}
} // namespace

namespace dock {

// Anything in the bar's row: drawn at its base size times the dock's scale. The buttons act on a click,
// Enter and the space bar.
class Item : public PaintedButton
{
public:
    explicit Item(QSizeF base) : _base(base)
    {
        setFocusPolicy(Qt::NoFocus);
        // A virtual call in a constructor reaches only this class's version. ProfileItem's
        // override is therefore not run here, when its ring pointer is not yet set; the ring gets
        // its scale from the dock's later fitWidth.
        setScale(1);
    }

    virtual void setScale(qreal scale)
    {
        _scale = scale;
        // Sizes are rounded up so the scaled drawing is not clipped: at 0.8 a 46 px item needs
        // 36.8 and gets 37.
        setFixedSize(qCeil(_base.width() * scale), qCeil(_base.height() * scale));
        update();
    }
    QSizeF base() const { return _base; }

protected:
    qreal _scale = 1;

private:
    QSizeF _base;
};

// A 1 x 24 line with 8 px either side.
class Divider : public Item
{
public:
    Divider() : Item(QSizeF(17, 24)) { setAccessibleRole(this, QAccessible::Separator); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Drawing happens in base coordinates and the painter does the scaling, so the numbers
        // here stay those of the unscaled item.
        p.scale(_scale, _scale);
        p.fillRect(QRectF(8, 0, 1, 24), AppColors::of(this).text(0.1));
    }
};

// An item that acts on a click: it takes the keyboard from Tab and shows when it has it.
class Pressable : public Item
{
public:
    explicit Pressable(QSizeF base) : Item(base)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The lambda defers the virtual call to the time of the click, when the derived object is
        // complete. Keyboard presses arrive by the same signal.
        connect(this, &QAbstractButton::clicked, this, [this] { activate(); });
    }

protected:
    virtual void activate() = 0;
};

// A 42 x 42 button with 2 px around it; the selected one is tinted and its icon grows. Read as a page tab,
// the selected one as selected.
class TabButton : public Pressable
{
public:
    TabButton(Tab tab, std::function<void(Tab)> onSelect)
        : Pressable(QSizeF(46, 46)), _tab(tab), _icon(QString::fromLatin1(tabInfo(tab).icon)),
          _onSelect(std::move(onSelect))
    {
        const QString label = QString::fromLatin1(tabInfo(tab).label);
        setObjectName(QStringLiteral("dockTab%1").arg(tabIndex(tab)));
        setAccessibleName(label);
        setToolTip(label);
        setCheckable(true);
        setAccessibleRole(this, QAccessible::PageTab);
        _fill.setDuration(200);
        _fill.setEasingCurve(easeCurve());
        _grow.setDuration(350);
        _grow.setEasingCurve(elasticOut());
        connect(&_fill, &QVariantAnimation::valueChanged, this, [this](const QVariant &level) {
            _fillLevel = level.toDouble();
            update();
        });
        connect(&_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &level) {
            _growLevel = level.toDouble();
            update();
        });
    }

    Tab tab() const { return _tab; }

    // Sets the highlight without calling _onSelect, so the owner can use it without being called
    // back. The early return lets the dock call it on all its buttons while only those that change
    // start to move.
    void setSelected(bool selected, bool animate)
    {
        if (selected == _selected)
            return;
        _selected = selected;
        setChecked(selected);
        const double fill = selected ? 1.0 : 0.0;
        const double grow = selected ? 1.18 : 1.0;
        if (animate) {
            // Motion starts from the level now on screen rather than from 0 or 1. If a tab is
            // deselected when its fill has reached 0.6, it fades from 0.6 without a jump.
            start(_fill, _fillLevel, fill);
            start(_grow, _growLevel, grow);
            return;
        }
        // A motion still running would overwrite the levels set below on its next step, so both
        // are stopped first.
        _fill.stop();
        _grow.stop();
        _fillLevel = fill;
        _growLevel = grow;
        update();
    }

protected:
    // Hook for drawing on top of the icon. It runs inside the icon's transform, so what it draws
    // moves and grows with the icon.
    virtual void paintOverIcon(QPainter &, const QRectF &) {}

    // The colour follows _selected and switches at once, while the fill and the size follow their
    // animated levels.
    QColor iconColour() const { return _selected ? AppColors::accent() : AppColors::of(this).text(0.55); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(_scale, _scale);
        const QRectF box(2, 2, 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::accent(), 0.18 * _fillLevel));
        drawRoundedRectInBands(p, box, 14);

        // Moving the origin to the middle of the box, (23, 23), makes the icon grow evenly around
        // its centre. The 21 px icon reaches 24.78 px at the selected level of 1.18, still well
        // within the 42 px box.
        p.translate(box.center());
        p.scale(_growLevel, _growLevel);
        const QRectF icon(-10.5, -10.5, 21, 21);
        Icon::paint(p, icon, _icon, iconColour());
        paintOverIcon(p, icon);
    }

    // Only the shell selects a tab: a click asks it to.
    void nextCheckState() override {}

    void activate() override
    {
        // _selected changes only in setSelected, so a click on the current tab is ignored, and a
        // request the owner does not act on leaves the highlight where it was.
        if (!_selected)
            _onSelect(_tab);
    }

private:
    static void start(QVariantAnimation &motion, double from, double to)
    {
        // The motion is stopped before its range changes, so the new start and end values are not
        // mixed with the position of the previous run.
        motion.stop();
        motion.setStartValue(from);
        motion.setEndValue(to);
        motion.start();
    }

    Tab _tab;
    QString _icon;
    std::function<void(Tab)> _onSelect;
    bool _selected = false;
    QVariantAnimation _fill;
    QVariantAnimation _grow;
    double _fillLevel = 0; // 0 to 1
    double _growLevel = 1; // the icon's scale
};

// The Notifications button with the unread count over the bell's top-right corner.
class BellButton : public TabButton
{
public:
    BellButton(Tab tab, std::function<void(Tab)> onSelect) : TabButton(tab, std::move(onSelect))
    {
        connect(&NotificationService::unreadCount(), &UnreadCount::changed, this, &BellButton::sync);
        sync();
    }

protected:
    void paintOverIcon(QPainter &p, const QRectF &icon) override
    {
        const QString text = badge();
        if (text.isEmpty())
            return;
        const QFont font = TextView::font(9, QFont::Bold);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const qreal border = 1.5;
        // Each side takes 4 px of padding and 1.5 px of border, so text 10 px wide gives a 21 px
        // pill. The height comes to 9 + 2 * 3.5 = 16, equal to the minimum width, which makes the
        // badge for a narrow digit round.
        const QSizeF size(qMax<qreal>(16, textWidth + 2 * (4 + border)), 9 + 2 * (2 + border));
        // The right edge is fixed 7 px past the icon, so a longer text such as 99+ extends the
        // badge to the left instead of out of the button.
        const QRectF pill(icon.right() + 7 - size.width(), icon.top() - 5, size.width(), size.height());
        p.setPen(QPen(AppColors::of(this).background(), border));
        p.setBrush(AppColors::loss());
        // A pen draws half its width on either side of the outline. Moving the outline in by half
        // the border keeps the stroke inside the pill.
        drawRoundedRectInBands(p, pill.adjusted(border / 2, border / 2, -border / 2, -border / 2), 8);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, text);
    }

private:
    static QString badge()
    {
        // Having no badge becomes an empty string, which is what both the painting and the
        // accessible description test for.
        return AppDock::badgeText(NotificationService::unreadCount().value()).value_or(QString());
    }

    void sync()
    {
        const QString text = badge();
        setAccessibleDescription(text.isEmpty() ? QString() : text + QStringLiteral(" unread"));
        update();
    }
};

// The avatar in its session ring; a click opens the profile.
class ProfileItem : public Pressable
{
public:
    ProfileItem(SessionRing *ring, std::function<void()> onOpen)
        : Pressable(QSizeF(41, 41)), _ring(ring), _onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("dockProfile"));
        setAccessibleName(QStringLiteral("Profile"));
        ring->setParent(this);
    }

    // The ring is a child widget with a size of its own, so it has to be told the scale as well;
    // scaling the item alone would leave the ring at its old size.
    void setScale(qreal scale) override
    {
        Item::setScale(scale);
        _ring->setScale(scale);
    }

protected:
    void activate() override { _onOpen(); }

    // The keyboard's mark shows in the gap between the avatar and the ring.
    void paintEvent(QPaintEvent *) override
    {
        // The ring and avatar paint themselves as children above this ellipse, so there is nothing
        // to draw here without focus.
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::accent(), 0.6));
        p.drawEllipse(QRectF(rect()));
    }

private:
    SessionRing *_ring;
    std::function<void()> _onOpen;
};

// The bar's box under it: a translucent rounded fill with a hairline border and a soft shadow, which the dock
// paints from a picture made once for each size and look. With a shadow effect on the bar, every step of the
// session ring drew the whole dock again off screen, blurred it and drew the page under its shadow again.
class Backdrop : public QObject
{
public:
    Backdrop(QMargins room, QObject *owner) : QObject(owner), _room(room) {}

    // Paints the box at `bar`, the bar's place in `on`.
    void paint(QWidget *on, QRect bar, qreal scale)
    {
        const AppColors colors = AppColors::of(on);
        // Collects everything the picture depends on, and so serves as the key for reusing it. A
        // theme change alters the colours, a move to another display may alter the pixel ratio,
        // and a refit alters the size and scale; each of these leads to a new picture. A new input
        // to draw() has to be added to Look, or a stale picture would stay in use.
        const Look look{
            .size = bar.marginsAdded(_room).size(),
            .pixelRatio = on->devicePixelRatioF(),
            .scale = scale,
            .fill =
                colors.isDark ? AppColors::withOpacity(colors.surface(), 0.55) : QColor(255, 255, 255, 153),
            .border = colors.text(0.08),
            .shadow = AppColors::withOpacity(Qt::black, colors.isDark ? 0.35 : 0.1),
        };
        // A default Look has an invalid size, so the first paint finds a difference and draws.
        if (look != _drawn) {
            _picture = draw(look);
            _drawn = look;
        }
        QPainter(on).drawImage(bar.marginsAdded(_room).topLeft(), _picture);
    }

private:
    struct Look
    {
        QSize size;
        qreal pixelRatio = 0;
        qreal scale = 0;
        QColor fill;
        QColor border;
        QColor shadow;
        bool operator==(const Look &) const = default;
    };

    // The box with its shadow, as the drop shadow effect draws them.
    QImage draw(const Look &look) const
    {
        const QRect box = QRect(QPoint(), look.size).marginsRemoved(_room);
        // The image is allocated in device pixels while painting stays in logical ones: a box of
        // 300 x 62 at a ratio of 2 becomes an image of 600 x 124, still addressed as 300 x 62 once
        // the ratio is set.
        QImage boxImage(box.size() * look.pixelRatio, QImage::Format_ARGB32_Premultiplied);
        boxImage.setDevicePixelRatio(look.pixelRatio);
        boxImage.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is turned into a pixmap below, so
            // the drawing is complete by then.
            QPainter p(&boxImage);
            paintBorderedBox(p, QRect(QPoint(), box.size()), look.fill, look.border,
                             qMin(28 * look.scale, box.height() / 2.0));
        }
        QGraphicsScene scene;
        QGraphicsPixmapItem *item = scene.addPixmap(QPixmap::fromImage(boxImage));
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setColor(look.shadow);
        shadow->setOffset(0, 8 * look.scale);
        shadow->setBlurRadius(24);
        // The item takes ownership of the effect and the scene owns the item, so both go when the
        // local scene does.
        item->setGraphicsEffect(shadow);
        QImage picture(look.size * look.pixelRatio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(look.pixelRatio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        const QRectF whole(QPointF(), QSizeF(look.size));
        // The item sits at the scene's origin, but the picture needs the shadow's room around it.
        // The source area is therefore shifted back by the box's offset: with the box at (20, 10),
        // it begins at (-20, -10) and the box lands at (20, 10) in the picture.
        scene.render(&p, whole, whole.translated(-box.topLeft()));
        return picture;
    }

    QMargins _room;
    Look _drawn;
    QImage _picture;
};

// The bar: the row of the dock's items over its backdrop.
class Bar : public QWidget
{
public:
    Bar()
    {
        setObjectName(QStringLiteral("dockBar"));
        _row = new QHBoxLayout(this);
        _row->setSpacing(0);
        setScale(1);
    }

    QHBoxLayout *row() const { return _row; }

    void setScale(qreal scale)
    {
        // Padding is rounded to the nearest pixel, not up: at 0.75 the side padding of 10 becomes
        // 8 and the 8 above and below becomes 6.
        const auto m = [scale](int v) { return qRound(v * scale); };
        _row->setContentsMargins(m(kBarPadding.left()), m(kBarPadding.top()), m(kBarPadding.right()),
                                 m(kBarPadding.bottom()));
    }

private:
    QHBoxLayout *_row;
};

} // namespace dock

// The ring is built around _avatar, so _avatar has to be declared before _ring in the class. The
// body fills the bar, marks the starting tab without motion, and lets _showRow hide the tabs not
// offered and set the first size.
AppDock::AppDock(Tab selectedTab, std::function<void(Tab)> onSelect, QWidget *parent)
    : QWidget(parent), _onSelect(std::move(onSelect)), _bar(new dock::Bar), _avatar(new AvatarView),
      _ring(new SessionRing(_avatar))
{
    setObjectName(QStringLiteral("appDock"));
    auto *layout = new QHBoxLayout(this);
    // The dock is larger than its bar by this margin. The backdrop is painted by the dock, not by
    // the bar, and its shadow would be cut off at the bar's edge without the extra room. The same
    // margins go to Backdrop, so the picture and the layout match.
    layout->setContentsMargins(shadowRoom());
    layout->addWidget(_bar);
    _backdrop = new dock::Backdrop(shadowRoom(), this);

    const auto select = [this](Tab tab) { _onSelect(tab); };
    // _items holds the whole row, dividers and profile included, for layout and scaling; _tabs
    // holds just the buttons that can be selected. A tab goes into both lists, and the
    // notifications tab gets a divider in front of it.
    for (const TabInfo &info : kTabs) {
        if (info.tab == Tab::notifications) {
            _items << new dock::Divider;
            _tabs << new dock::BellButton(info.tab, select);
        } else {
            _tabs << new dock::TabButton(info.tab, select);
        }
        _items << _tabs.last();
    }
    _items << new dock::Divider << new dock::ProfileItem(_ring, [this] { detach(_openProfile()); });
    for (dock::Item *item : std::as_const(_items))
        _bar->row()->addWidget(item, 0, Qt::AlignVCenter);

    for (dock::TabButton *tab : std::as_const(_tabs))
        tab->setSelected(tab->tab() == selectedTab, false);
    _showRow();
    connect(&SourceMode::instance(), &SourceMode::changed, this, &AppDock::_showRow);
}

void AppDock::paintEvent(QPaintEvent *)
{
    // The parent paints before its children, so the box ends up beneath the bar's items.
    _backdrop->paint(this, _bar->geometry(), _scale);
}

void AppDock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loaded when first shown: a dock built under the lock asks nothing until it is unlocked.
    if (_started)
        return;
    // Set before the loads start, so hiding and showing the dock again does not repeat them.
    _started = true;
    detach(_loadProfile());
    detach(NotificationService::refreshUnreadCount());
}

// Decides from the source mode alone whether an item belongs in the row. Wallets and leaderboard
// exclude each other: exchange mode offers the leaderboard, the other mode offers the wallets.
// Dividers and the profile fail the cast and are offered in both.
bool AppDock::isOffered(const QWidget *item)
{
    const auto *tab = dynamic_cast<const dock::TabButton *>(item);
    if (tab && tab->tab() == Tab::wallets)
        return !SourceMode::isExchange();
    if (tab && tab->tab() == Tab::leaderboard)
        return SourceMode::isExchange();
    return true;
}

std::optional<QString> AppDock::badgeText(int count)
{
    // Zero and negative counts give no badge. 99 is still written out, and 100 is the first to
    // become 99+.
    if (count <= 0)
        return std::nullopt;
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

void AppDock::setSelectedTab(Tab tab)
{
    for (dock::TabButton *button : std::as_const(_tabs))
        button->setSelected(button->tab() == tab, true);
}

void AppDock::_showRow()
{
    for (dock::Item *item : std::as_const(_items))
        item->setVisible(isOffered(item));
    // A hidden item gives up its place, so the natural width changes and the scale has to be
    // worked out again for the width last asked for.
    fitWidth(_fitWidth);
}

void AppDock::fitWidth(int width)
{
    _fitWidth = width;
    // The dock shrinks to fit but is not enlarged beyond its base size. A natural width of 400 in
    // a space of 300 gives 0.75, and a space of 600 gives 1. A width of zero or less means no
    // limit and also gives 1.
    _scale = width > 0 ? qMin<qreal>(1, width / naturalBarSize().width()) : 1;
    for (dock::Item *item : std::as_const(_items))
        item->setScale(_scale);
    _bar->setScale(_scale);
    update();
    // barSize reads _scale, so this must come after the new scale is set.
    _bar->setFixedSize(barSize());
    updateGeometry();
}

QSizeF AppDock::naturalBarSize() const
{
    qreal width = 0;
    qreal height = 0;
    for (dock::Item *item : std::as_const(_items)) {
        // Asks isOffered and not isVisible, because a Qt widget counts as invisible until its
        // parents are shown, and the dock is measured during construction.
        if (!isOffered(item))
            continue;
        width += item->base().width();
        height = qMax(height, item->base().height());
    }
    // Widths add up while the height is that of the tallest item: a row with 46 px buttons is 46 +
    // 8 + 8 = 62 px high.
    return {width + kBarPadding.left() + kBarPadding.right(),
            height + kBarPadding.top() + kBarPadding.bottom()};
}

QSize AppDock::barSize() const
{
    const QSizeF natural = naturalBarSize();
    return {qCeil(natural.width() * _scale), qCeil(natural.height() * _scale)};
}

QCoro::Task<> AppDock::_openProfile()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer self(this);
    auto *route = new DialogRoute(new ProfileDialog);
    co_await navigator->push(route);
    // The dock may have been destroyed while the dialog was open. The dialog's result is not
    // looked at, so the profile is read again however it was closed.
    if (!self)
        co_return;
    co_await _loadProfile(); // the name, initials or photo may have changed
}

QCoro::Task<> AppDock::_loadProfile()
{
    QPointer self(this);
    // The service object lives in the coroutine's frame and so remains valid until the awaited
    // request has finished.
    UserService users;
    const ApiResult<UserProfile> profile = co_await users.fetchMe();
    if (!self)
        co_return;
    // Without a reply, the profile shown before stays.
    if (profile || profile.failedWith(ApiFailureKind::refused) ||
        profile.failedWith(ApiFailureKind::signedOut))
        _profile = profile.toOptional();
    // Runs after a failed request as well, repainting from whatever _profile now holds. With no
    // profile the initials are cleared, and a missing profile or photo passes an empty file id on
    // to avatarUrl.
    _avatar->setInitials(_profile ? _profile->initials() : QString());
    const QString fileId = _profile ? _profile->avatar.value_or(QString()) : QString();
    _avatar->setSource(UserService::avatarUrl(fileId));
}

} // namespace talvix
