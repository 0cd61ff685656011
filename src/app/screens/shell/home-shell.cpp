#include "home-shell.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>

#include "core/detach.h"
#include "screens/community/leaderboard-screen.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/hub/hub-screen.h"
#include "screens/markets/markets-screen.h"
#include "screens/notifications/notifications-screen.h"
#include "screens/settings/settings-screen.h"
#include "screens/shell/app-dock.h"
#include "screens/shell/command-palette.h"
#include "screens/wallets/wallets-screen.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/fade-slide-in.h"
#include "widgets/focus-in-view.h"
#include "widgets/form-focus.h"
#include "widgets/navigator.h"
#include "widgets/window-shortcut.h"

namespace talvix {

namespace {
constexpr int kTransitionMs = 260;
// The content rises into place from this share of its height below.
constexpr qreal kTransitionRise = 0.012;
constexpr int kDockSide = 16;
constexpr int kDockBottom = 12;
} // namespace

namespace {
const QString kOpenPaletteAction = QStringLiteral("Open command palette");

// The shell as assistive tools find it: besides its tabs and dock, the action that opens the palette, for
// whoever works by actions rather than keys.
class ShellAccessible : public QAccessibleWidget
{
public:
    explicit ShellAccessible(HomeShell *shell) : QAccessibleWidget(shell, QAccessible::Client) {}

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << kOpenPaletteAction;
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        return action == kOpenPaletteAction ? QStringList{QStringLiteral("Ctrl+K")}
                                            : QAccessibleWidget::keyBindingsForAction(action);
    }

    void doAction(const QString &action) override
    {
        if (action == kOpenPaletteAction)
            static_cast<HomeShell *>(widget())->openPalette();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *shellFactory(const QString &, QObject *object)
{
    auto *shell = qobject_cast<HomeShell *>(object);
    return shell ? new ShellAccessible(shell) : nullptr;
}
} // namespace

HomeShell::HomeShell(Tab initialTab, QWidget *parent)
    : QWidget(parent), _currentTab(initialTab), _content(new QWidget(this))
{
    static const bool readable = (QAccessible::installFactory(shellFactory), true);
    Q_UNUSED(readable);
    setObjectName(QStringLiteral("homeShell"));
    _content->setObjectName(QStringLiteral("homeContent"));
    new QStackedLayout(_content);

    _transition.setStartValue(0.0);
    _transition.setEndValue(1.0);
    _transition.setDuration(kTransitionMs);
    _transition.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        if (_transitionEffect)
            _transitionEffect->setState(t, (1 - t) * kTransitionRise * _content->height());
    });
    connect(&_transition, &QVariantAnimation::finished, this, [this] {
        _content->setGraphicsEffect(nullptr); // deletes it; nothing is drawn off screen at rest
        _transitionEffect = nullptr;
    });

    _dock = new AppDock(_currentTab, [this](Tab tab) { select(tab); });
    _dockEntrance =
        new FadeSlideIn(_dock, std::chrono::milliseconds(150), std::chrono::milliseconds(450), 28, this);
    floatOverPages(_dockEntrance, AppDock::shadowRoom());
}

namespace {
class ShellRoot final : public AppRoot
{
public:
    QWidget *makeHome() const override { return new HomeShell(Tab::dashboard); }
    bool selectTab(const QWidget *view, Tab tab) const override
    {
        HomeShell *shell = HomeShell::of(view);
        if (shell)
            shell->select(tab);
        return shell;
    }
};

// When the library loads: a sign-in screen may be the first thing shown.
void installShellRoot()
{
    static const ShellRoot root;
    AppRoot::install(root);
}
Q_CONSTRUCTOR_FUNCTION(installShellRoot)
} // namespace

HomeShell *HomeShell::of(const QWidget *view)
{
    for (QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *shell = qobject_cast<HomeShell *>(w))
            return shell;
    }
    return nullptr;
}

QWidget *HomeShell::tabScreen(Tab tab) const
{
    return _slots[size_t(tabIndex(tab))];
}

QWidget *HomeShell::_makeScreen(Tab tab)
{
    switch (tab) {
    case Tab::dashboard:
        return new DashboardScreen;
    case Tab::wallets:
        return new WalletsScreen;
    case Tab::markets:
        return new MarketsScreen;
    case Tab::leaderboard:
        return new LeaderboardScreen;
    case Tab::hub:
        return new HubScreen;
    case Tab::notifications:
        return new NotificationsScreen;
    case Tab::settings:
        break;
    }
    return new SettingsScreen;
}

void HomeShell::_build()
{
    auto *stack = static_cast<QStackedLayout *>(_content->layout());
    QWidget *&slot = _slots[size_t(tabIndex(_currentTab))];
    if (!slot) {
        slot = _makeScreen(_currentTab);
        // Said as the keyboard comes into the tab, unless the screen names itself more closely.
        if (slot->accessibleName().isEmpty())
            setPageName(slot, QString::fromLatin1(tabInfo(_currentTab).label));
        stack->addWidget(slot);
    }
    stack->setCurrentWidget(slot);
}

void HomeShell::select(Tab tab)
{
    if (tab == _currentTab)
        return;
    _currentTab = tab;
    _build();
    _dock->setSelectedTab(tab);
    _startTransition();
}

void HomeShell::_startTransition()
{
    if (!_transitionEffect)
        _transitionEffect = new FadeSlideEffect(_content);
    _transition.stop();
    _transitionEffect->setState(0, kTransitionRise * _content->height());
    _transition.start();
}

void HomeShell::openPalette()
{
    const Navigator *navigator = Navigator::of(this);
    if (navigator && navigator->top() && navigator->top()->isDialog())
        return; // over a dialog (the palette itself) the keys belong to the dialog
    detach(CommandPalette::open(this, [self = QPointer(this)](Tab tab) {
        if (self)
            self->_show(tab);
    }));
}

void HomeShell::_show(Tab tab)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->popTo(Navigator::routeOf(this));
    select(tab);
    focusPageStart(tabScreen(tab));
}

void HomeShell::_addShortcuts(Navigator *navigator)
{
    QList<QShortcut *> tabKeys;
    for (const Qt::Modifier command : {Qt::CTRL, Qt::META}) {
        _shortcuts << addWindowShortcut(navigator, QKeySequence(command | Qt::Key_K), this,
                                        [this] { openPalette(); });
        for (int tab = 0; tab < kTabCount; ++tab)
            tabKeys << addWindowShortcut(navigator, QKeySequence(command | Qt::Key(Qt::Key_1 + tab)), this,
                                         [this, tab] { _show(Tab(tab)); });
    }
    _shortcuts << tabKeys;
    // Over a dialog the keys belong to the dialog; the tab keys are the shell's own, so a page opened over
    // it keeps what was typed there.
    const auto follow = [this, navigator, tabKeys] {
        const bool dialog = navigator->top() && navigator->top()->isDialog();
        const bool shellOnTop = navigator->top() == Navigator::routeOf(this);
        for (QShortcut *shortcut : std::as_const(_shortcuts))
            shortcut->setEnabled(tabKeys.contains(shortcut) ? shellOnTop : !dialog);
    };
    connect(navigator, &Navigator::changed, this, follow);
    follow();
}

void HomeShell::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::of(this).background());
}

void HomeShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _content->setGeometry(rect());
    _placeDock();
}

void HomeShell::_placeDock()
{
    _dock->fitWidth(width() - 2 * kDockSide);
    const QSize bar = _dock->barSize();
    const QRect frame(QPoint((width() - bar.width()) / 2, height() - kDockBottom - bar.height()), bar);
    _dockEntrance->setGeometry(frame.marginsAdded(AppDock::shadowRoom()));
    _dockEntrance->raise();
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first tab is made when the shell first shows, not when it is built: under the lock nothing of
    // it may load.
    _build();
    Navigator *navigator = Navigator::of(this);
    if (navigator && _shortcuts.isEmpty())
        _addShortcuts(navigator);
    // Shown, also again as what lay over it goes: the keyboard starts on the tab unless it is there already.
    const QWidget *focused = window()->focusWidget();
    if (!focused || !isAncestorOf(focused))
        focusPageStart(tabScreen(_currentTab));
}

} // namespace talvix
