/*
 * Builds a settings page with a title, a row of tab pills and two scrolling tabs, and keeps its
 * switches in step with what the device and the account service report. State lives in plain
 * fields; a coroutine awaits a service or dialog, writes the answer to a field, and _refreshRows
 * copies the fields into the rows. A flipped switch is therefore a request, and the row shows the
 * settled answer afterwards. Coroutines that touch the screen after a wait hold a QPointer to it,
 * because it may be destroyed meanwhile. The widgets must exist before _selectTab and _refreshRows
 * run, which fixes the order in the constructor.
 */
#include "settings-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/account/change-password-dialog.h"
#include "screens/account/confirm-password-dialog.h"
#include "screens/account/sessions-dialog.h"
#include "screens/account/two-factor-setup-dialog.h"
#include "screens/community/following-dialog.h"
#include "screens/community/goal-planner-screen.h"
#include "screens/notifications/notification-settings-screen.h"
#include "screens/notifications/telegram-dialog.h"
#include "screens/settings/disable-two-factor-dialog.h"
#include "screens/settings/login-activity-tab.h"
#include "screens/settings/setting-row.h"
#include "screens/support/support-screen.h"
#include "screens/trading/trade-settings-screen.h"
#include "services/account/auth.service.h"
#include "services/shell/auto-launch.service.h"
#include "state/biometric-lock.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/scroll-area.h"
#include "widgets/scroll-column.h"
#include "widgets/snack-bar.h"
#include "widgets/surface-card.h"
#include "widgets/switch-button.h"
#include "widgets/text-view.h"
#include "widgets/theme-toggle.h"

namespace talvix {

namespace {
// Given to both the top bar and the tab columns, so the title and pills keep the same width limit
// as the rows below them.
constexpr int kMaxContentWidth = 700;
constexpr int kDockRoom = 110; // the floating dock covers the bottom of the tab

// Waits for a platform switch and keeps whether it is on now.
QCoro::Task<> settleInto(QCoro::Task<bool> switching, bool *on)
{
    *on = co_await std::move(switching);
}

// One pill of the tab bar; the selected one is filled with the accent.
class TabPill : public PaintedButton
{
public:
    explicit TabPill(const QString &label)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setAccessibleRole(this, QAccessible::PageTab);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The width is measured in DemiBold, the weight of the checked state, even though an
        // unchecked pill draws in Medium. A pill thus keeps its size when selected and its
        // neighbours do not shift. The 36 leaves 18 px on each side: a label measuring 50.3 is
        // rounded up to 51 and gives a pill 87 px wide.
        const qreal label13 = QFontMetricsF(TextView::font(13, QFont::DemiBold)).horizontalAdvance(label);
        setFixedSize(qCeil(label13) + 36, 34);
    }

protected:
    // QAbstractButton would flip the checked state here on each click, so a second click on the
    // current pill would uncheck it while its page stayed open.
    void nextCheckState() override {} // the screen selects

    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        const QColor fill = isChecked() ? AppColors::accent() : QColor(Qt::transparent);
        // Focus wins over selection, so a checked pill still shows an outline when the keyboard
        // reaches it. Without focus a checked pill has none, and an unchecked one gets a faint
        // line that strengthens under the mouse.
        const QColor outline = hasFocus()    ? AppColors::withOpacity(AppColors::accent(), 0.7)
                               : isChecked() ? QColor(Qt::transparent)
                                             : colors.text(underMouse() ? 0.14 : 0.08);
        paintBorderedBox(p, rect(), fill, outline, height() / 2.0);
        p.setFont(TextView::font(13, isChecked() ? QFont::DemiBold : QFont::Medium));
        p.setPen(isChecked() ? QColor(Qt::white) : colors.text(0.55));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A switch, or a small spinner in its place while its change or read runs.
} // namespace

// The initialisers store the two-factor callback but start nothing, so _showTwoFactor cannot run
// before the rows it refreshes exist. The body then builds the widgets, selects the first tab,
// fills the rows from the default fields, and only after that starts the reads that replace those
// defaults.
SettingsScreen::SettingsScreen(QWidget *parent)
    : QWidget(parent), _touchIdOn(BiometricLock::enabled()), _touchIdSwitching(new Submit(this)),
      _twoFactorStatus([] { return AuthService::twoFactorStatus(); },
                       [this](bool on) { _showTwoFactor(on); }),
      _launchSwitching(new Submit(this))
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);

    _top = new CentredColumn(kMaxContentWidth);
    _top->column()->setContentsMargins(0, 28, 0, 16);
    _top->column()->setSpacing(20);
    _top->column()->addWidget(_buildTopBar());
    _top->column()->addWidget(_buildTabBar());
    // The column sits in a row of its own so that _alignTopBar can change the row's right margin
    // without touching the column's own margins.
    _topRow = new QHBoxLayout;
    _topRow->addWidget(_top);
    screen->addLayout(_topRow);

    _activity = new LoginActivityTab;
    _pages = new QStackedWidget;
    // The position in this array is the tab number used throughout: 0 for the general tab, 1 for
    // the login activity. The pills in _buildTabBar and the pages added to _pages below follow the
    // same order, so a new tab has to be added to all three at the same place.
    _scrolls = {_scrollPage(_buildGeneralTab()), _scrollPage(_activity)};
    _scrolls[0]->setObjectName(QStringLiteral("generalScroll"));
    _scrolls[1]->setObjectName(QStringLiteral("activityScroll"));
    for (ScrollColumn *scroll : _scrolls) {
        _pages->addWidget(scroll);
        // Content that grows, or a window that shrinks, can make a scroll bar appear without a tab
        // change. Both tabs report here, but _alignTopBar looks only at the current one.
        connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SettingsScreen::_alignTopBar);
    }
    screen->addWidget(_pages, 1);
    _selectTab(0);
    _refreshRows();
    // A failure shows as off: the switch must not stay in its checking state.
    _twoFactorStatus.onFailure([this](const ApiFailure &) { _showTwoFactor(false); });

    // The three reads are independent and may finish in any order. Each one writes only its own
    // fields before refreshing, so a slow answer does not hold back or overwrite the others.
    detach(_loadBiometricAvailability());
    detach(_loadTwoFactorStatus());
    detach(_loadAutoLaunch());
}

QWidget *SettingsScreen::_buildTopBar()
{
    auto *bar = new QWidget;
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _title = new TextView(QStringLiteral("Settings"), TextView::font(26, QFont::Bold),
                          [](const AppColors &c) { return c.text(); });
    _title->setObjectName(QStringLiteral("settingsTitle"));
    setAccessibleRole(_title, QAccessible::Heading);
    column->addWidget(_title);
    _subtitle = new TextView(QStringLiteral("Make Talvix yours"), TextView::font(14),
                             [](const AppColors &c) { return c.text(0.5); });
    _subtitle->setObjectName(QStringLiteral("settingsSubtitle"));
    column->addWidget(_subtitle);
    return bar;
}

QWidget *SettingsScreen::_buildTabBar()
{
    auto *row = new QWidget;
    auto *pills = new QHBoxLayout(row);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(8);
    // The size of this array has to match _tabs in the header, since the loop stores each pill
    // under the same index with a checked at().
    const std::array<QString, 2> labels{QStringLiteral("General"), QStringLiteral("Login activity")};
    for (int i = 0; i < int(labels.size()); ++i) {
        auto *pill = new TabPill(labels.at(size_t(i)));
        pill->setObjectName(i == 0 ? QStringLiteral("generalTab") : QStringLiteral("activityTab"));
        // The click passes on the pill's number, and _selectTab then sets the checked state of
        // both pills. No button group is involved, so that method is what keeps exactly one of
        // them checked.
        connect(pill, &QAbstractButton::clicked, this, [this, i] { _selectTab(i); });
        pills->addWidget(pill);
        _tabs.at(size_t(i)) = pill;
    }
    pills->addStretch(1);
    auto *bar = new ScrollArea;
    bar->setObjectName(QStringLiteral("settingsTabBar"));
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bar->setWidget(row);
    // A Qt scroll area turns its widget's automatic background fill on in setWidget, so switching
    // it off has to come after that call. The fixed height below equals that of a pill.
    row->setAutoFillBackground(false);
    bar->setFixedHeight(34);
    return bar;
}

ScrollColumn *SettingsScreen::_scrollPage(QWidget *content)
{
    auto *scroll = new ScrollColumn(kMaxContentWidth);
    // The gap lets the last row be scrolled clear of the dock instead of ending underneath it.
    scroll->centred()->setBottomGap(kDockRoom);
    scroll->column()->setContentsMargins(0, 4, 0, 0);
    scroll->column()->addWidget(content);
    return scroll;
}

// Expects 0 or 1, as n indexes the pages and, through _tab, the scroll columns. _tab is set first
// because _alignTopBar reads it to find the scroll bar to line up with.
void SettingsScreen::_selectTab(int n)
{
    _tab = n;
    for (size_t i = 0; i < _tabs.size(); ++i)
        _tabs.at(i)->setChecked(int(i) == n);
    _pages->setCurrentIndex(n);
    _alignTopBar();
    // The login activity is fetched when its tab is opened, not when the screen is built. The two
    // checks keep a return to the tab from starting a second load while one is running or after
    // one has succeeded.
    if (n == 1 && !_activity->isLoaded() && !_activity->isLoading())
        detach(_activity->loadLogs());
}

QWidget *SettingsScreen::_sectionLabel(const QString &text)
{
    TextView *label = fieldCaption(text);
    label->setContentsMargins(4, 0, 0, 0);
    return label;
}

// The subtitle comes before the title in the arguments, and swapping them compiles without
// complaint. An empty onTap makes a row that is not tappable: the row is told so through
// bool(onTap) and no click is connected. Rows with a switch use this, and so does the version row.
SettingRow *SettingsScreen::_settingRow(const QString &icon, const QString &subtitle, const QString &title,
                                        std::function<void()> onTap, QWidget *trailing)
{
    auto *row = new SettingRow(icon, subtitle, title, bool(onTap), trailing);
    if (onTap)
        connect(row, &QAbstractButton::clicked, this, std::move(onTap));
    return row;
}

QWidget *SettingsScreen::_card(const QList<SettingRow *> &rows)
{
    auto *card = new SurfaceCard;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (SettingRow *row : rows) {
        // The count is read before the row is added, so the first row sees 0 and gets no divider,
        // while the second sees 1 and does.
        row->setDividerAbove(column->count() > 0);
        column->addWidget(row);
    }
    return card;
}

QWidget *SettingsScreen::_buildGeneralTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("generalTabContent"));
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds a caption and its card to the column. The gap goes in front of a section rather than
    // behind it, so the first one starts at the top and the last leaves no extra space.
    const auto section = [this, column](const QString &caption, const QList<SettingRow *> &rows) {
        if (column->count() > 0)
            column->addSpacing(24);
        column->addWidget(_sectionLabel(caption));
        column->addSpacing(10);
        column->addWidget(_card(rows));
    };

    section(QStringLiteral("APPEARANCE"),
            {_settingRow(QStringLiteral("dark_mode"), QStringLiteral("Switch between dark and light mode"),
                         QStringLiteral("Theme"), {}, new ThemeToggle)});

    _launchSwitch = new SwitchButton(QStringLiteral("Launch on login"));
    connect(_launchSwitch, &SwitchButton::switched, this,
            [this](bool wanted) { detach(_toggleAutoLaunch(wanted)); });
    _launchRow = _settingRow(QStringLiteral("power_settings_new"), {}, QStringLiteral("Launch on login"), {},
                             _launchSwitch);
    // The page rows create their page inside the lambda, so each tap gets a new one and nothing is
    // built until then.
    section(
        QStringLiteral("PREFERENCES"),
        {_settingRow(QStringLiteral("notifications_none"), QStringLiteral("Position, close & P&L alerts"),
                     QStringLiteral("Notifications"), [this] { _openPage(new NotificationSettingsScreen); }),
         _settingRow(QStringLiteral("candlestick_chart"), QStringLiteral("Automation like auto break-even"),
                     QStringLiteral("Trade settings"), [this] { _openPage(new TradeSettingsScreen); }),
         _launchRow,
         _settingRow(QStringLiteral("track_changes"),
                     QStringLiteral("Build your daily, weekly & monthly plan"),
                     QStringLiteral("Goal planner"), [this] { _openPage(new GoalPlannerScreen); })});

    _touchIdSwitch = new SwitchButton(QStringLiteral("Touch ID unlock"));
    connect(_touchIdSwitch, &SwitchButton::switched, this,
            [this](bool wanted) { detach(_toggleBiometric(wanted)); });
    _touchIdRow =
        _settingRow(QStringLiteral("fingerprint"), {}, QStringLiteral("Touch ID unlock"), {}, _touchIdSwitch);
    _twoFactorSwitch = new SwitchButton(QStringLiteral("Two-factor authentication"));
    connect(_twoFactorSwitch, &SwitchButton::switched, this,
            [this](bool wanted) { detach(_toggleTwoFactor(wanted)); });
    _twoFactorRow = _settingRow(QStringLiteral("shield"), {}, QStringLiteral("Two-factor authentication"), {},
                                _twoFactorSwitch);
    section(QStringLiteral("SECURITY"),
            {_settingRow(QStringLiteral("lock_outline"), QStringLiteral("Update your account password"),
                         QStringLiteral("Change password"), [this] { detach(_changePassword()); }),
             _touchIdRow, _twoFactorRow,
             _settingRow(QStringLiteral("devices"), QStringLiteral("Manage devices signed into your account"),
                         QStringLiteral("Active sessions"), [this] { detach(showSessionsDialog(this)); })});

    section(QStringLiteral("HUB"),
            {_settingRow(QStringLiteral("recent_actors"),
                         QStringLiteral("Traders whose portfolio and ideas you follow"),
                         QStringLiteral("Following"), [this] { detach(showFollowingDialog(this)); })});
    section(QStringLiteral("SOCIAL"),
            {_settingRow(QStringLiteral("send"),
                         QStringLiteral("Get price alerts and quick commands via the bot"),
                         QStringLiteral("Telegram"), [this] { detach(showTelegramDialog(this)); })});
    section(QStringLiteral("HELP"),
            {_settingRow(QStringLiteral("support_agent"), QStringLiteral("Open and track support tickets"),
                         QStringLiteral("Contact support"), [this] { _openSupport(); })});
    section(QStringLiteral("ABOUT"),
            {_settingRow(QStringLiteral("info_outline"), QStringLiteral("Talvix 1.0.0"),
                         QStringLiteral("Version"))});
    column->addStretch(1);
    return tab;
}

// Copies the state fields into the three switch rows and changes no state itself, so it can be
// called after any of them changes. It also undoes a switch position that the service did not
// confirm, since setOn is given the stored value.
void SettingsScreen::_refreshRows()
{
    // The row stays hidden until _loadAutoLaunch has an answer, so the default of off is not shown
    // as if it had been read.
    _launchRow->setVisible(_launchAtLoginRead);
    _launchRow->setSubtitle(_launchAtLoginOn ? QStringLiteral("Opens Talvix when you sign in")
                                             : QStringLiteral("Open manually after login"));
    _launchSwitch->setOn(_launchAtLoginOn);

    _touchIdRow->setSubtitle(_touchIdAvailable ? QStringLiteral("Require Touch ID to open Talvix")
                                               : QStringLiteral("No Touch ID hardware found on this Mac"));
    _touchIdSwitch->setOn(_touchIdOn);
    // Besides missing hardware, a change in progress disables the switch. _toggleBiometric
    // refreshes both before and after its wait so that this state is shown and then cleared.
    _touchIdSwitch->setEnabled(_touchIdAvailable && !_touchIdSwitching->isBusy());
    _touchIdSwitch->setBusy(_touchIdSwitching->isBusy());

    // A running check takes precedence over the stored answer in the subtitle. The switch keeps
    // the last known position during a repeated check, but is disabled until the check ends.
    const bool checking = _twoFactorStatus.isLoading();
    _twoFactorRow->setSubtitle(checking       ? QStringLiteral("Checking…")
                               : _twoFactorOn ? QStringLiteral("Protecting your account")
                                              : QStringLiteral("Add an extra layer of security"));
    _twoFactorSwitch->setOn(_twoFactorOn);
    _twoFactorSwitch->setEnabled(!checking);
    _twoFactorSwitch->setBusy(checking);
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyWidth();
}

void SettingsScreen::_applyWidth()
{
    // At exactly 700 px the layout is still wide; 699 px is the first narrow width. Returning when
    // nothing changed spares fonts and margins being set again on each step of a resize. It also
    // means a screen that opens wide never gets past this test, so the 26 and 14 point sizes set
    // in _buildTopBar have to match the wide values below.
    const bool narrow = width() < kNarrowWidth;
    if (narrow == _narrow)
        return;
    _narrow = narrow;
    _title->setFont(TextView::font(narrow ? 19 : 26, QFont::Bold));
    _subtitle->setFont(TextView::font(narrow ? 12 : 14));
    const int side = narrow ? 16 : 24;
    _top->setSideMargin(side);
    for (ScrollColumn *scroll : _scrolls)
        scroll->centred()->setSideMargin(side);
}

void SettingsScreen::_alignTopBar()
{
    // The tab's content is centred beside its scroll bar, when it has one: the top bar lines up with it.
    const QScrollBar *bar = _scrolls.at(size_t(_tab))->verticalScrollBar();
    // A scroll bar counts as present when its range is not empty, which does not depend on the
    // widget being visible yet. Its width is reserved on the right; with nothing to scroll the
    // margin is 0.
    _topRow->setContentsMargins(0, 0, bar->maximum() > bar->minimum() ? bar->sizeHint().width() : 0, 0);
}

// Takes charge of a page that the caller has already built. With no navigator to receive it the
// page has no parent and would leak, so it is deleted here.
void SettingsScreen::_openPage(QWidget *page)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        return;
    }
    auto *route = new PageRoute(page);
    detach(navigator->push(route));
}

void SettingsScreen::_openSupport()
{
    detach(showSupportScreen(this));
}

void SettingsScreen::_showSnackBar(const QString &text)
{
    if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
        snackBars->showSnackBar(text, AppColors::notice());
}

QCoro::Task<> SettingsScreen::_loadBiometricAvailability()
{
    QPointer self(this);
    const bool available = co_await BiometricLock::isAvailable();
    if (!self)
        co_return;
    _touchIdAvailable = available;
    _refreshRows();
}

QCoro::Task<> SettingsScreen::_loadTwoFactorStatus()
{
    // This is not a coroutine itself: it starts the check, refreshes, and hands the task to the
    // caller. The refresh has to follow run(), because only then can isLoading() put the row into
    // its checking state. The result arrives through the callbacks set in the constructor, not
    // through the returned task.
    QCoro::Task<> check = _twoFactorStatus.run();
    _refreshRows();
    return check;
}

void SettingsScreen::_showTwoFactor(bool on)
{
    _twoFactorOn = on;
    _refreshRows();
}

QCoro::Task<> SettingsScreen::_loadAutoLaunch()
{
    QPointer self(this);
    const bool on = co_await AutoLaunchService::enabled();
    if (!self)
        co_return;
    _launchAtLoginOn = on;
    _launchAtLoginRead = true;
    _refreshRows();
}

QCoro::Task<> SettingsScreen::_toggleAutoLaunch(bool wanted)
{
    // A switch flipped again during a change is dropped rather than queued.
    if (_launchSwitching->isBusy())
        co_return;
    QPointer self(this);
    // The task reports through this local, which lives in the coroutine's frame and so outlasts
    // the wait that fills it. It stays false unless settleInto writes an answer.
    bool on = false;
    QCoro::Task<> switching = _launchSwitching->run(
        [wanted, &on] { return settleInto(AutoLaunchService::setEnabled(wanted), &on); });
    co_await std::move(switching);
    if (!self)
        co_return;
    // The field takes what the service reports, not what was asked for. If wanted is true and the
    // answer is false, the refresh moves the switch back to off and the message explains why.
    _launchAtLoginOn = on;
    _refreshRows();
    if (on != wanted)
        _showSnackBar(QStringLiteral("Could not update auto-launch setting."));
}

QCoro::Task<> SettingsScreen::_toggleBiometric(bool wanted)
{
    QPointer self(this);
    // Turning the lock on asks for the account password first; turning it off goes straight to the
    // change. A dialog closed without a result gives an empty optional, which counts as a refusal
    // just like false.
    if (wanted) {
        Navigator *navigator = Navigator::of(this);
        if (!navigator)
            co_return;
        auto *route = new DialogRoute(new ConfirmPasswordDialog);
        const std::optional<QVariant> confirmed = co_await navigator->push(route);
        if (!self || !confirmed || !confirmed->toBool())
            co_return;
    }
    // Tested after the dialog, since another change may have begun while the password was being
    // typed.
    if (_touchIdSwitching->isBusy())
        co_return;
    bool on = false;
    QCoro::Task<> switching =
        _touchIdSwitching->run([wanted, &on] { return settleInto(BiometricLock::setEnabled(wanted), &on); });
    // The task has already been started but not awaited, so this refresh shows the spinner. Placed
    // after the wait, it would show only the final state.
    _refreshRows();
    co_await std::move(switching);
    if (!self)
        co_return;
    _touchIdOn = on;
    _refreshRows();
    if (on != wanted)
        _showSnackBar(QStringLiteral("Touch ID check was cancelled."));
}

// Neither direction changes _twoFactorOn here. The dialogs do the work, and the status is then
// read again from the service. Turning off re-reads only when its dialog reports success, while
// turning on does so however the dialog ended.
QCoro::Task<> SettingsScreen::_toggleTwoFactor(bool wanted)
{
    if (!wanted) {
        co_await _showDisableTwoFactorDialog();
        co_return;
    }
    QPointer self(this);
    co_await showTwoFactorSetupDialog(this);
    if (self) // whether or not it was finished, the service knows
        co_await _loadTwoFactorStatus();
}

QCoro::Task<> SettingsScreen::_showDisableTwoFactorDialog()
{
    QPointer self(this);
    const bool off = co_await showDisableTwoFactorDialog(this);
    if (!self || !off)
        co_return;
    AppToast::success(QStringLiteral("2FA has been disabled"));
    co_await _loadTwoFactorStatus();
}

QCoro::Task<> SettingsScreen::_changePassword()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer self(this);
    auto *route = new DialogRoute(new ChangePasswordDialog);
    const std::optional<QVariant> changed = co_await navigator->push(route);
    // The message needs a result of true: closing the dialog without one, or with false, ends
    // silently.
    if (self && changed && changed->toBool())
        _showSnackBar(QStringLiteral("Password changed successfully"));
}

} // namespace talvix
