/*
 * Builds the dashboard page and keeps it in step with one DashboardState. User actions mostly go
 * to the state (choosing a source, loading the list), and its signals come back to the _refresh
 * functions, which reread the state rather than take values from the signal. Only the selected tab
 * and the open menu are kept here. The content slot holds at most one view, the on-chain one or an
 * exchange overview, and switching kind deletes the other. The widgets must be built before the
 * first refresh, which uses them without null checks.
 */
#include "dashboard-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTime>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/detach.h"
#include "screens/community/goal-banner.h"
#include "screens/dashboard/exchange-views.h"
#include "screens/dashboard/net-worth-views.h"
#include "screens/dashboard/onchain-view.h"
#include "services/shell/currency.h"
#include "state/settings.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/choice-menu.h"
#include "widgets/fade-slide-in.h"
#include "widgets/filter-chip.h"
#include "widgets/icon.h"
#include "widgets/outcome-notes.h"
#include "widgets/page-header.h"
#include "widgets/painted-button.h"
#include "widgets/scroll-area.h"
#include "widgets/scroll-column.h"
#include "widgets/slim-scroll-bar.h"
#include "widgets/text-view.h"

#include <algorithm>

namespace talvix {

namespace {
using namespace std::chrono_literals;

// Widest the header and both centred columns grow, so that their edges stay in line.
constexpr int kMaxWidth = 1400;
// Gap kept under the last of the scrolled content.
constexpr int kDockRoom = 110;
// Used both to size the menu and to place it: menuPlacement works out the left edge from this
// width, so the two must agree.
constexpr int kMenuWidth = 240;
constexpr int kPillHeight = 40;
// Values of the two action rows. They travel in the same field as connection ids, so
// onSourceSelected tests for them before it takes a value as a source.
const QString kConnect = QStringLiteral("connect");
const QString kManage = QStringLiteral("manage");
const QString kSourcesStale = QStringLiteral("Connections could not be loaded");
const QString kSourcesStaleDetail = QStringLiteral("This list may be out of date.");

QFont pillFont()
{
    return TextView::font(13, QFont::DemiBold);
}

QFont pillDetailFont()
{
    return TextView::font(12);
}

// The position in this list is the tab number, used for the chip, for _selectedTab and for the
// overview. The two lists differ in length, which is how _refreshTabs notices that the kind of
// source changed.
QStringList tabsOf(bool exchange)
{
    if (!exchange)
        return {QStringLiteral("Overview")};
    return {QStringLiteral("Overview"), QStringLiteral("Transfers"), QStringLiteral("Trade"),
            QStringLiteral("Positions")};
}

// The connection's label, else its exchange's name.
QString displayName(const ExchangeConnection &connection)
{
    return connection.label.isEmpty() ? connection.exchangeName : connection.label;
}
} // namespace

// The source switch: the source's icon and name (with the exchange's name, dimmed, for a connection) and an
// arrow that turns while the menu is open, when the pill also takes a tint of the accent.
class SourcePill : public PaintedButton
{
public:
    SourcePill()
    {
        setObjectName(QStringLiteral("sourcePill"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(kPillHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleDescription(QStringLiteral("Choose what the dashboard shows"));
        setAccessibleRole(this, QAccessible::ButtonMenu);
        _turn.setDuration(220);
        _turn.setEasingCurve(QEasingCurve::OutCubic);
        connect(&_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // The label sets the preferred width, so the layout is told as well as the painter. The spoken
    // name joins both parts, such as "Main, Kraken", and leaves out the comma when there is no
    // detail.
    void setSource(bool exchange, const QString &label, const QString &detail)
    {
        _exchange = exchange;
        _label = label;
        _detail = detail;
        setAccessibleName(detail.isEmpty() ? label : label + QStringLiteral(", ") + detail);
        updateGeometry();
        update();
    }

    void setOpen(bool open)
    {
        // A repeated call with the state already held does nothing.
        if (open == _open)
            return;
        _open = open;
        _turn.stop();
        _turn.setStartValue(progress());
        _turn.setEndValue(open ? 1.0 : 0.0);
        _turn.start();
    }

    bool isOpen() const { return _open; }
    QString label() const { return _label; }
    QString detail() const { return _detail; }

    // Adds up the same pieces that paintEvent lays out: 40 px before the label (14 margin, 18
    // icon, 8 gap) and 38 after it (8 gap, 18 arrow, 12 margin). A label of 100 px asks for 178,
    // and a detail of 50 px makes it 234. Rounding up keeps a fraction of a pixel from cutting the
    // text short. A change to these numbers belongs in both places.
    QSize sizeHint() const override
    {
        qreal width = 14 + 18 + 8 + QFontMetricsF(pillFont()).horizontalAdvance(_label) + 8 + 18 + 12;
        if (!_detail.isEmpty())
            width += 6 + QFontMetricsF(pillDetailFont()).horizontalAdvance(_detail);
        return {qCeil(width), kPillHeight};
    }
    // Far below the preferred width of a long name, so a narrow header can squeeze the pill; the
    // texts are then elided.
    QSize minimumSizeHint() const override { return {120, kPillHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const qreal t = progress();
        QPainter p(this);
        const QColor fill =
            AppColors::blend(colors.surface(), AppColors::withOpacity(AppColors::accent(), 0.14), t);
        // Keyboard focus shows as a stronger outline while closed; fully open, the accent outline
        // replaces it either way.
        const QColor border = AppColors::blend(colors.text(hasFocus() ? 0.3 : 0.1),
                                               AppColors::withOpacity(AppColors::accent(), 0.6), t);
        paintBorderedBox(p, rect(), fill, border, height() / 2.0);
        Icon::paint(p, QRectF(14, (height() - 18) / 2.0, 18, 18),
                    _exchange ? QStringLiteral("swap_horiz") : QStringLiteral("account_balance_wallet"),
                    AppColors::accent());
        const qreal arrowLeft = width() - 12 - 18;
        // What is left for both texts between the icon and the arrow. The detail gets at most half
        // of it and the label the rest, less a 6 px gap. In a pill 320 px wide the room is 242: a
        // detail of 150 px is cut to 121, which leaves 115 for the label.
        qreal room = arrowLeft - 8 - 40;
        const QFontMetricsF labelMetrics(pillFont());
        const QFontMetricsF detailMetrics(pillDetailFont());
        const qreal detailWidth =
            _detail.isEmpty() ? 0 : qMin(detailMetrics.horizontalAdvance(_detail), room / 2);
        const QString label =
            labelMetrics.elidedText(_label, Qt::ElideRight, room - (detailWidth > 0 ? detailWidth + 6 : 0));
        p.setFont(pillFont());
        p.setPen(colors.text());
        // Measured after eliding, so that the detail follows the text really drawn. The extra
        // pixel in both rectangles allows for rounding.
        const qreal labelWidth = labelMetrics.horizontalAdvance(label);
        p.drawText(QRectF(40, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        if (detailWidth > 0) {
            p.setFont(pillDetailFont());
            p.setPen(colors.text(0.45));
            p.drawText(QRectF(40 + labelWidth + 6, 0, detailWidth + 1, height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       detailMetrics.elidedText(_detail, Qt::ElideRight, detailWidth));
        }
        p.save();
        // The origin moves to the middle of the arrow, so that it turns in place: pointing down at
        // 0, up at 1. The saved painter state undoes both the shift and the turn.
        p.translate(arrowLeft + 9, height() / 2.0);
        p.rotate(180 * t);
        Icon::paint(p, QRectF(-9, -9, 18, 18), QStringLiteral("keyboard_arrow_down"), colors.text(0.6));
        p.restore();
    }

private:
    // How far open the pill looks, from 0 to 1: the animation's value while it runs, else the end
    // that matches _open. The tint, the outline and the arrow all follow this one number.
    qreal progress() const
    {
        return _turn.state() == QAbstractAnimation::Running ? _turn.currentValue().toReal()
                                                            : (_open ? 1.0 : 0.0);
    }

    bool _exchange = false;
    QString _label;
    QString _detail;
    bool _open = false;
    QVariantAnimation _turn;
};

// The display currency: "USD" or "TMN" with a swap icon; a tap switches it while a Toman rate is known.
class CurrencyPill : public PaintedButton
{
public:
    CurrencyPill()
    {
        setObjectName(QStringLiteral("currencyPill"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(84, kPillHeight);
        // Only asks for the switch and does not wait for it. The pill's own text changes when
        // Currency::changed arrives, so a switch made elsewhere shows here in the same way.
        connect(this, &QAbstractButton::clicked, this, [] { detach(Currency::toggle()); });
        connect(&Currency::notifier(), &Currency::changed, this, &CurrencyPill::refresh);
        refresh();
    }

    // The order matters: the tooltip and the description read isEnabled(), and the spoken name
    // reads text(), so both are set first.
    void refresh()
    {
        const std::optional<double> rate = Currency::rate();
        // A rate of zero or less counts as no rate, the same as a missing one.
        setEnabled(rate && *rate > 0);
        setText(Currency::isToman() ? QStringLiteral("TMN") : QStringLiteral("USD"));
        setToolTip(isEnabled() ? QStringLiteral("Tap to switch currency")
                               : QStringLiteral("Toman rate unavailable right now"));
        setAccessibleName(QStringLiteral("Display currency ") + text());
        // Read with the name: what pressing it does, in the words of a keyboard as much as a pointer.
        setAccessibleDescription(isEnabled() ? QStringLiteral("Switches between US dollars and Toman")
                                             : QStringLiteral("Toman rate unavailable right now"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.surface(), colors.text(hasFocus() ? 0.3 : 0.1), height() / 2.0);
        const QColor ink = colors.text(isEnabled() ? 0.85 : 0.35);
        Icon::paint(p, QRectF(14, (height() - 16) / 2.0, 16, 16), QStringLiteral("currency_exchange"),
                    isEnabled() ? AppColors::accent() : ink);
        p.setFont(pillFont());
        p.setPen(ink);
        // The text starts after the icon (14 + 16 and a gap of 6) and stops 10 px short of the
        // right edge, which leaves 38 px of the fixed 84.
        p.drawText(QRectF(36, 0, width() - 46, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top bar stands outside the centred column, as PageHeader is given the maximum width
    // itself. This call also makes _header and _sourcePill, which the refreshes below need.
    layout->addWidget(new FadeSlideIn(_buildTopBar(), 0ms, 380ms, 14));
    auto *top = new CentredColumn(kMaxWidth);
    top->setObjectName(QStringLiteral("dashboardTop"));
    QVBoxLayout *topColumn = top->column();
    topColumn->setContentsMargins(0, 0, 0, 12);
    topColumn->setSpacing(14);
    topColumn->addWidget(new FadeSlideIn(_buildTabBar(), 60ms, 380ms, 14));
    topColumn->addWidget(new FadeSlideIn(new NetWorthStrip, 90ms, 380ms, 14));
    layout->addWidget(top);

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->centred()->setBottomGap(kDockRoom);
    _scroll = scroll;
    QVBoxLayout *column = scroll->column();
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);
    // What came of sends kept from the last session, until the user has seen it.
    auto *outcomes = new OutcomeNotes;
    outcomes->setContentsMargins(0, 0, 0, 16);
    column->addWidget(outcomes);
    column->addWidget(new GoalBanner);
    column->addWidget(new FadeSlideIn(new NetWorthChart, 0ms, 380ms, 14));
    column->addSpacing(24);
    // The slot for the view of the chosen source, empty until _refreshContent fills it. The
    // stretch after it keeps short content at the top.
    _content = new QVBoxLayout;
    _content->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_content);
    column->addStretch(1);
    layout->addWidget(scroll, 1);

    // The on-chain view is told the width of the viewport, not of the screen, so the viewport's
    // own resizes are watched.
    _scroll->viewport()->installEventFilter(this);
    // A new source starts on its first tab. Without the reset, tab 3 of an exchange would stay
    // selected on the on-chain source, which has only tab 0. A mere change of the list, below,
    // keeps the tab.
    connect(&_state, &DashboardState::sourceChosen, this, [this] {
        _selectedTab = 0;
        _refresh();
    });
    connect(&_state, &DashboardState::sourcesChanged, this, &DashboardScreen::_refresh);
    connect(&_state, &DashboardState::profileChanged, this, &DashboardScreen::_refreshTopBar);
    connect(&_state, &DashboardState::onChainChanged, this, &DashboardScreen::_refreshContent);
    // Started after the connections are made, so that a signal sent during the start is not
    // missed. The refresh that follows fills the page from what is held already, without waiting
    // for a signal.
    _state.start();
    _refresh();
}

QWidget *DashboardScreen::_buildTopBar()
{
    _header = new PageHeader({}, kMaxWidth);
    _header->setObjectName(QStringLiteral("dashboardTopBar"));
    _header->title()->setObjectName(QStringLiteral("greeting"));
    _header->subtitle()->setObjectName(QStringLiteral("todayLabel"));
    _currencyPill = new CurrencyPill;
    _header->addControl(_currencyPill);
    _sourcePill = new SourcePill;
    // The same button opens and closes: _menu is set only while the menu is up, as its aboutToHide
    // handler clears it.
    connect(_sourcePill, &QAbstractButton::clicked, this, [this] {
        if (_menu)
            closeDropdown();
        else
            openDropdown();
    });
    _header->addControl(_sourcePill);
    return _header;
}

QWidget *DashboardScreen::_buildTabBar()
{
    auto *area = new ScrollArea;
    area->setObjectName(QStringLiteral("dashboardTabs"));
    // Neither scroll bar shows, as one would take height from a row fixed at 36 px.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(36);
    auto *chips = new QWidget;
    chips->setAutoFillBackground(false);
    chips->setAccessibleName(QStringLiteral("Views"));
    setAccessibleRole(chips, QAccessible::PageTabList);
    _tabRow = new QHBoxLayout(chips);
    _tabRow->setContentsMargins(0, 0, 0, 0);
    _tabRow->setSpacing(8);
    // The stretch stays last and pushes the chips to the left; _refreshTabs inserts each chip at
    // its own index, ahead of it.
    _tabRow->addStretch(1);
    area->setWidget(chips);
    return area;
}

// The id is taken by value because the coroutine may outlive the caller's string. The dialogs can
// stay open for long, so the QPointer is checked after each wait on one before a member is
// touched: the screen may be gone by then.
QCoro::Task<> DashboardScreen::onSourceSelected(QString id)
{
    QPointer self(this);
    if (id == kConnect) {
        QCoro::Task<bool> connecting = connectExchange(this);
        const bool connected = co_await std::move(connecting);
        // A cancelled dialog leaves the list and the chosen source as they were.
        if (!self || !connected)
            co_return;
        co_await _state.loadSources();
        // The first of the reloaded list, which need not be the one just added.
        if (self && !_state.connections().isEmpty())
            _state.choose(_state.connections().first().id);
        co_return;
    }
    if (id == kManage) {
        const bool removed = co_await manageExchanges(this, _state.connections());
        // The list is loaded again only if something was removed.
        if (self && removed)
            co_await _state.loadSources();
        co_return;
    }
    // Every other value is a source: the on-chain one or a connection's id.
    _state.choose(id);
}

// Built anew from the state on each call, in a fixed order: on-chain wallets, connections, a
// notice if the list may be old, then the actions. The tick follows the state's source, not the
// last row clicked.
QList<Choice> DashboardScreen::_sourceChoices() const
{
    const QList<ExchangeConnection> &connections = _state.connections();
    QList<Choice> choices{{QStringLiteral("On-chain Wallets"),
                           {},
                           Settings::kOnChainSource,
                           !_state.showsExchange(),
                           false,
                           QStringLiteral("account_balance_wallet")}};
    for (const ExchangeConnection &connection : connections)
        choices << Choice{displayName(connection),
                          connection.exchangeName,
                          connection.id,
                          _state.source() == connection.id,
                          false,
                          QStringLiteral("swap_horiz")};
    if (!_state.sourcesCurrent())
        choices << Choice{
            kSourcesStale, kSourcesStaleDetail, {}, false, false, QStringLiteral("sync_problem"), false};
    // Sets the sources apart from the actions, whichever row comes last: the notice, a connection
    // or, with neither, the on-chain row. That first row is always there, so last() has something
    // to return.
    choices.last().dividerAfter = true;
    choices << Choice{QStringLiteral("Connect exchange…"), {}, kConnect, false, false, QStringLiteral("add")};
    // With no connections there is nothing to manage, so the row is left out.
    if (!connections.isEmpty())
        choices << Choice{QStringLiteral("Manage"), {}, kManage, false, false, QStringLiteral("settings")};
    return choices;
}

// Opens at once with the sources held now, while the load runs on its own. When the state reports
// a changed list, _refresh reaches _refreshMenu, which replaces the rows in the open menu.
void DashboardScreen::openDropdown()
{
    // A connection made since the list was loaded, or missed by a load that failed, shows once listed.
    detach(_state.loadSources());
    // Each opening may announce the stale list once more.
    _menuToldStale = false;
    _menu = new ChoiceMenu(_sourceChoices(), _sourcePill);
    _menu->setObjectName(QStringLiteral("sourceMenu"));
    _menu->setFixedWidth(kMenuWidth);
    connect(_menu, &ChoiceMenu::chosen, this,
            [this](const QVariant &value) { detach(onSourceSelected(value.toString())); });
    // Runs however the menu goes away, by a choice, a click elsewhere or closeDropdown, so the
    // pill and _menu are put back in this one place.
    connect(_menu, &QMenu::aboutToHide, this, [this] {
        _sourcePill->setOpen(false);
        _menu = nullptr;
    });
    QWidget *frame = window();
    // menuPlacement works in window coordinates, so the pill's corner is mapped to the window
    // first and the result to the screen after.
    const QPoint corner = _sourcePill->mapTo(frame, QPoint(_sourcePill->width(), _sourcePill->height()));
    _sourcePill->setOpen(true);
    _menu->popup(frame->mapToGlobal(menuPlacement(frame->width(), corner)));
    // Called after popup(), so that a stale list is announced once the menu is up.
    _refreshMenu();
}

// Does nothing while no menu is open, so _refresh can call it every time.
void DashboardScreen::_refreshMenu()
{
    if (!_menu)
        return;
    _menu->setChoices(_sourceChoices());
    // Screen readers pass over a line that cannot be chosen: they hear it when it shows.
    const bool stale = !_state.sourcesCurrent();
    if (stale && !_menuToldStale)
        AccessibleAlerts::say(_sourcePill, kSourcesStale + QStringLiteral(". ") + kSourcesStaleDetail);
    // Remembers the last state rather than the announcement: if the list becomes current and then
    // stale again in the same menu, it is announced again.
    _menuToldStale = stale;
}

// In a window 1000 px wide with the pill ending at 900, the distance from the right is 100 and the
// menu starts at 660, ending at 900 too. With the pill ending at 200, the distance 800 is cut to
// 752 and the menu starts at 8. The inner max keeps the upper bound from falling below the lower
// one in a very narrow window, which std::clamp does not allow.
QPoint DashboardScreen::menuPlacement(int windowWidth, const QPoint &pillCorner)
{
    // Under the pill, right edges in line, and at least 8 px inside both window edges.
    const int fromRight =
        std::clamp(windowWidth - pillCorner.x(), 8, std::max(8, windowWidth - kMenuWidth - 8));
    return {windowWidth - fromRight - kMenuWidth, pillCorner.y() + 4};
}

// Only asks the menu to close; the aboutToHide handler does the rest.
void DashboardScreen::closeDropdown()
{
    if (_menu)
        _menu->close();
}

// The tab is stored first, as both refreshes read it. The source is unchanged, so the top bar and
// the menu are left alone.
void DashboardScreen::_selectTab(int tab)
{
    _selectedTab = tab;
    _refreshTabs();
    _refreshContent();
}

// Hours 0 to 11 are morning, 12 to 17 afternoon and 18 to 23 evening. The full name comes before
// the username; without a profile, or with both names empty, the greeting stands without a comma.
QString DashboardScreen::greeting(int hour, const std::optional<UserProfile> &profile)
{
    const QString greeting = hour < 12   ? QStringLiteral("Good morning")
                             : hour < 18 ? QStringLiteral("Good afternoon")
                                         : QStringLiteral("Good evening");
    QString name;
    if (profile)
        name = profile->fullName().isEmpty() ? profile->username : profile->fullName();
    return name.isEmpty() ? greeting : greeting + QStringLiteral(", ") + name;
}

// The date must be valid, as its numbers index the lists. QDate counts days from 1 for Monday to 7
// for Sunday and months from 1, hence the two subtractions: Wednesday 5 March gives "Wed, 5 Mar".
// The names are English whatever the system's language.
QString DashboardScreen::todayLabel(const QDate &date)
{
    static const QStringList days{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                  QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                  QStringLiteral("Sun")};
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    return QStringLiteral("%1, %2 %3")
        .arg(days.at(date.dayOfWeek() - 1))
        .arg(date.day())
        .arg(months.at(date.month() - 1));
}

void DashboardScreen::_refresh()
{
    _refreshTopBar();
    _refreshTabs();
    _refreshContent();
    _refreshMenu();
}

void DashboardScreen::_refreshTopBar()
{
    _header->title()->setText(greeting(QTime::currentTime().hour(), _state.profile()));
    _header->subtitle()->setText(todayLabel(QDate::currentDate()));
    const std::optional<ExchangeConnection> connection = _state.selectedConnection();
    // Three cases: the on-chain wallets, a connection found in the list, and an exchange source
    // whose connection is not at hand, which gets a general name.
    if (!_state.showsExchange())
        _sourcePill->setSource(false, QStringLiteral("On-chain Wallets"), {});
    else if (connection)
        _sourcePill->setSource(true, displayName(*connection), connection->exchangeName);
    else
        _sourcePill->setSource(true, QStringLiteral("Exchange"), {});
}

void DashboardScreen::_refreshTabs()
{
    const QStringList labels = tabsOf(_state.showsExchange());
    // Chips are rebuilt only when their number changes, so going from one exchange to another
    // keeps them. Two sets of equal length with different labels would need a comparison of the
    // labels too. Deleting a chip also takes it out of the row.
    if (_tabChips.size() != labels.size()) {
        qDeleteAll(_tabChips);
        _tabChips.clear();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *chip = new FilterChip(labels.at(i));
            chip->setObjectName(QStringLiteral("dashboardTab-") + QString::number(i));
            setAccessibleRole(chip, QAccessible::PageTab);
            connect(chip, &QAbstractButton::clicked, this, [this, i] { _selectTab(int(i)); });
            _tabRow->insertWidget(int(i), chip);
            _tabChips << chip;
        }
    }
    for (qsizetype i = 0; i < _tabChips.size(); ++i)
        _tabChips.at(i)->setChecked(i == _selectedTab);
    // value() gives an empty text for a tab outside the list, where at() would not allow it.
    setPageName(this, QStringLiteral("Dashboard, ") + labels.value(_selectedTab));
}

void DashboardScreen::_refreshContent()
{
    // The on-chain view is kept across refreshes and only handed the new state. The width is
    // passed each time as well, since a view just made has missed the viewport's earlier resizes.
    if (!_state.showsExchange()) {
        delete _overview;
        _overview = nullptr;
        if (!_onChain) {
            _onChain = new OnChainView([this] { return _state.loadWalletBalances(); });
            _content->addWidget(_onChain);
        }
        _onChain->setState(_state.onChain());
        _onChain->setLayoutWidth(_scroll->viewport()->width());
        return;
    }
    delete _onChain;
    _onChain = nullptr;
    const std::optional<ExchangeConnection> connection = _state.selectedConnection();
    // Gives back the current overview when it belongs to the same connection, with its tab already
    // updated, and then nothing in the layout changes. Another connection gives a new widget. No
    // connection gives null, which empties the slot.
    QWidget *overview = connection ? exchangeOverviewFor(_overview, *connection, _selectedTab) : nullptr;
    if (overview == _overview)
        return;
    // The old overview is deleted only now, because exchangeOverviewFor had to look at it first.
    delete _overview;
    _overview = overview;
    if (_overview)
        _content->addWidget(_overview);
}

// Only listens: the event still goes on to the viewport. Without an on-chain view there is nobody
// to tell, and _refreshContent passes the width when it makes one.
bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize && _onChain)
        _onChain->setLayoutWidth(_scroll->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _header->fitWindow(this);
    // The pill may take 55% of the window, within 160 to 320 px: a window of 500 px allows 275,
    // one of 1000 stops at 320. Longer names are elided.
    _sourcePill->setMaximumWidth(std::clamp(int(window()->width() * 0.55), 160, 320));
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _refreshTopBar(); // the time of day may have moved on
}

} // namespace talvix
