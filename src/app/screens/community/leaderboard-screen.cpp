/*
 * Lists ranked traders for a chosen number of days and fetches them again on a timer. Each
 * successful load ends in _showRows, which stores the rows, while a failed one goes straight to
 * _buildBody; that method alone decides between error, loading, empty and rows. Tiles are keyed by
 * username, so a refresh rewrites existing tiles instead of making new ones. Choosing another
 * window forgets the rows before the next load starts, which brings the body back to its state
 * without rows.
 */
#include "leaderboard-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/number-text.h"
#include "screens/community/trader-profile-link.h"
#include "screens/community/trader-views.h"
#include "state/poller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/clear-layout.h"
#include "widgets/fade-slide-in.h"
#include "widgets/icon.h"
#include "widgets/keyed-rows.h"
#include "widgets/load-state-view.h"
#include "widgets/page-header.h"
#include "widgets/painted-button.h"
#include "widgets/range-button.h"
#include "widgets/remote-icon.h"
#include "widgets/scroll-column.h"
#include "widgets/text-view.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace std::chrono_literals;

namespace talvix {

// Read in the constructor as the poller is made, so a shorter value has to be set before the
// screen is.
std::chrono::milliseconds LeaderboardScreen::refreshInterval = 60s;

namespace {
constexpr int kMaxWidth = 900;
constexpr int kDockRoom = 110;
constexpr int kAvatar = 36;

struct WindowChoice
{
    int days;
    const char *label;
};
// The day count is also the button's key and the argument of setWindow. The header's initial
// window of 30 has to be among these, or no button would start out checked.
constexpr std::array<WindowChoice, 3> kWindows{{{7, "7D"}, {30, "30D"}, {90, "90D"}}};

// Shown for an answer that holds no rows, not while the first answer is still awaited.
const QString kEmptyText =
    QStringLiteral("No trading history yet.\nConnect an exchange and the rankings will appear here.");

// The window choices on one rounded track.
class WindowGroup : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), AppColors::of(this).text(0.05), AppColors::of(this).text(0.06), 11);
    }
};

// One ranked trader; the whole row opens the profile. Ranks 1 to 3 have a border in their medal colour.
// Made once per trader and brought to each refresh's figures in place.
class EntryTile : public PaintedButton
{
public:
    EntryTile()
    {
        setObjectName(QStringLiteral("leaderboardRow"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover); // repaints as the pointer comes and goes
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        _row = new QHBoxLayout(this);

        // The trophy and the number share one widget so that set() can give them a fixed width:
        // the avatars and names then line up whether or not a row has a trophy.
        _rank = new QWidget;
        auto *rankRow = new QHBoxLayout(_rank);
        rankRow->setContentsMargins(0, 0, 0, 0);
        rankRow->setSpacing(3);
        _trophy = new IconView(QStringLiteral("emoji_events"), 16);
        rankRow->addWidget(_trophy);
        // The colour is a placeholder until set() installs the one for the rank, so a tile needs a
        // set() call before it is first painted.
        _rankText =
            new TextView({}, TextView::font(14, QFont::DemiBold), [](const AppColors &) { return QColor(); });
        _rankText->setObjectName(QStringLiteral("rankText"));
        rankRow->addWidget(_rankText);
        rankRow->addStretch(1);
        _row->addWidget(_rank);

        auto *names = new QVBoxLayout;
        names->setSpacing(3);
        _name = new TextView({}, TextView::font(15, QFont::DemiBold),
                             [](const AppColors &c) { return c.text(); });
        _name->setObjectName(QStringLiteral("traderName"));
        names->addWidget(_name);
        _days = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
        _days->setObjectName(QStringLiteral("traderDays"));
        names->addWidget(_days);
        _row->addLayout(names, 1);

        auto *figures = new QVBoxLayout;
        figures->setSpacing(3);
        // The colour is read from _colour through the tile, not copied, so a change of sign only
        // needs the new value and a repaint.
        _amount =
            new TextView({}, TextView::font(16, QFont::Bold), [this](const AppColors &) { return _colour; });
        _amount->setObjectName(QStringLiteral("traderPnl"));
        _amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures->addWidget(_amount);
        _share = new TextView({}, TextView::font(12, QFont::Medium),
                              [this](const AppColors &) { return AppColors::withOpacity(_colour, 0.7); });
        _share->setObjectName(QStringLiteral("traderPnlPercent"));
        _share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures->addWidget(_share);
        _row->addLayout(figures);

        auto *chevron = new IconView(QStringLiteral("chevron_right"), 20);
        chevron->setColourRole([](const AppColors &c) { return c.text(0.3); });
        _row->addWidget(chevron);
    }

    const QString &username() const { return _username; }

    void set(const LeaderboardEntry &entry, bool compact)
    {
        _username = entry.username;
        // The avatar is made on the first call and again only when its id changes, so a plain
        // refresh of figures keeps the picture in place. Index 1 puts it between the rank and the
        // names; the old one is discarded after the new one is in.
        if (!_avatar || entry.avatar != _avatarId) {
            RemoteIcon *avatar = traderAvatar(entry.username, entry.avatar, kAvatar);
            _row->insertWidget(1, avatar);
            discardView(_avatar);
            _avatar = avatar;
            _avatarId = entry.avatar;
        }
        // The tile paints its own border from _medal, so it has to be repainted when a trader
        // enters, leaves or moves within the top three.
        const std::optional<QColor> medal = LeaderboardScreen::medalColour(entry.rank);
        if (medal != _medal) {
            _medal = medal;
            update();
        }
        _trophy->setVisible(medal.has_value());
        if (medal)
            _trophy->setColor(*medal);
        _rankText->setFont(TextView::font(14, medal ? QFont::Bold : QFont::DemiBold));
        // The medal is captured by value because the colour function outlives this call.
        _rankText->setColourRole([medal](const AppColors &c) { return medal ? *medal : c.text(0.45); });
        _rankText->setText(QStringLiteral("#%1").arg(entry.rank));

        _row->setContentsMargins(compact ? 10 : 14, 12, compact ? 8 : 12, 12);
        _row->setSpacing(compact ? 10 : 12);
        _rank->setFixedWidth(compact ? 48 : 56);

        const QString result = signedDollarText(entry.pnl);
        const QString percent = signedPercent(entry.pnlPercent, entry.pnl);
        // The counts are shown as the entry gives them: 12 profit days, 5 loss days and 18 traded
        // days read "12W · 5L · 18 days", with no check that they add up.
        const QString days = QStringLiteral("%1W · %2L · %3 days")
                                 .arg(entry.profitDays)
                                 .arg(entry.lossDays)
                                 .arg(entry.tradedDays);
        setAccessibleName(entry.username);
        const QString described =
            QStringLiteral("Rank %1, %2, %3, %4").arg(entry.rank).arg(result, percent, days);
        // Screen readers say nothing of the figures changed under the keyboard: they are said anew.
        const bool moved = !accessibleDescription().isEmpty() && described != accessibleDescription();
        // Stored only after the comparison above, which needs the previous description. On the
        // first call that one is empty, so a new tile announces nothing.
        setAccessibleDescription(described);
        if (moved && hasFocus())
            AccessibleAlerts::say(this, entry.username + QStringLiteral(", ") + described);
        _name->setText(entry.username);
        _days->setText(days);
        // A result of exactly 0 takes the gain colour. _colour starts out invalid, so the first
        // call always sets it.
        const QColor colour = entry.pnl >= 0 ? AppColors::gain() : AppColors::loss();
        if (colour != _colour) {
            _colour = colour;
            _amount->update();
            _share->update();
        }
        _amount->setFont(TextView::font(compact ? 14 : 16, QFont::Bold));
        _amount->setText(result);
        _share->setText(percent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const QColor border = _medal ? AppColors::withOpacity(*_medal, 0.35) : colors.text(0.06);
        // Keyboard focus gets the same slight tint as the pointer.
        const QColor fill = hasFocus() || underMouse()
                                ? AppColors::blend(colors.surface(), colors.text(), 0.03)
                                : colors.surface();
        QPainter p(this);
        paintBorderedBox(p, rect(), fill, border, 14);
    }

private:
    QString _username;
    QString _avatarId;
    std::optional<QColor> _medal;
    QColor _colour;
    // The widgets below become children of the tile through its layouts and are deleted with it,
    // so the plain pointers need no clean-up here.
    QHBoxLayout *_row;
    QWidget *_rank;
    IconView *_trophy;
    TextView *_rankText;
    RemoteIcon *_avatar = nullptr;
    TextView *_name;
    TextView *_days;
    TextView *_amount;
    TextView *_share;
};

// The tile of a row, which plays its entrance inside a FadeSlideIn when it came with the first rows.
EntryTile *tileOf(QWidget *row)
{
    // A row is either a bare tile or one wrapped for its entrance. The static_cast is unchecked
    // and relies on the row maker in _buildBody producing nothing but these two shapes.
    auto *entrance = qobject_cast<FadeSlideIn *>(row);
    return static_cast<EntryTile *>(entrance ? entrance->child() : row);
}
} // namespace

LeaderboardScreen::LeaderboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leaderboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildTopBar());

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("leaderboardScroll"));
    scroll->centred()->setBottomGap(kDockRoom);
    scroll->column()->setContentsMargins(0, 4, 0, 0);
    _list = new KeyedRows(10);
    _body = new LoadStateView(_list);
    _body->setObjectName(QStringLiteral("leaderboardBody"));
    _body->setErrorIcon(QStringLiteral("emoji_events"));
    connect(_body, &LoadStateView::retry, &_board, &LoadSlot::start);
    scroll->column()->addWidget(_body);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);

    // Connected before the first start, so that a failure of the very first load is drawn too.
    // Success arrives through the callback given to _board in the header.
    _board.onFailure([this](const ApiFailure &) { _buildBody(); });
    _buildBody();
    _board.start();
    _poller = new Poller(
        refreshInterval, [this] { return load(); }, this);
    _poller->start();
}

QWidget *LeaderboardScreen::_buildTopBar()
{
    _header = new PageHeader(QStringLiteral("Leaderboard"), kMaxWidth);
    _header->setObjectName(QStringLiteral("leaderboardTopBar"));
    _header->subtitle()->setText(QStringLiteral("Top traders by profit & loss"));
    auto *group = new WindowGroup;
    group->setObjectName(QStringLiteral("leaderboardWindows"));
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const WindowChoice &choice : kWindows) {
        // The key is the day count as text, and the click handler compares it with _window in the
        // same form.
        const QString key = QString::number(choice.days);
        auto *button = new RangeButton(key, QString::fromLatin1(choice.label),
                                       QStringLiteral("last %1 days").arg(choice.days));
        button->setFixedSize(46, 28);
        button->setChecked(choice.days == _window);
        connect(button, &QAbstractButton::clicked, this, [this, days = choice.days] {
            // Returns at once for the window already shown, but the loop after it still runs and
            // checks that button again.
            setWindow(days);
            for (QAbstractButton *each : std::as_const(_windowButtons)) // a click never unchecks the window
                each->setChecked(static_cast<RangeButton *>(each)->key() == QString::number(_window));
        });
        _windowButtons << button;
        row->addWidget(button);
    }
    _header->addControl(group);
    return _header;
}

QCoro::Task<> LeaderboardScreen::load()
{
    return _board.run();
}

void LeaderboardScreen::setWindow(int days)
{
    if (days == _window)
        return;
    // Has to change before the load starts, because the loader reads _window to know what to ask
    // for.
    _window = days;
    // Without this the old window's rows would stay on screen under the new choice, and a failed
    // load would not be shown.
    _rows.reset();
    _board.drop();  // an answer for the window left behind
    _list->clear(); // the new window's rows play their entrance
    _entrance = true;
    _buildBody();
    _board.start();
}

void LeaderboardScreen::_showRows(const QList<LeaderboardEntry> &rows)
{
    // Kept so that a resize can lay the rows out again without a load.
    _rows = rows;
    _buildBody();
}

std::optional<QColor> LeaderboardScreen::medalColour(qint64 rank)
{
    if (rank > 3)
        return std::nullopt;
    if (rank == 1)
        return QColor(0xFFFFC94D);
    if (rank == 2)
        return QColor(0xFFB8C4D0);
    return QColor(0xFFCD8A4E);
}

void LeaderboardScreen::_buildBody()
{
    // The failure is looked at only when there are no rows, which is why a failed refresh leaves
    // the list standing.
    if (!_rows) {
        if (const std::optional<ApiFailure> &failure = _board.failure())
            _body->showError(failure->text);
        else
            _body->showLoading();
        return;
    }
    if (_rows->isEmpty()) {
        _body->showEmpty(QStringLiteral("emoji_events"), kEmptyText);
        return;
    }
    const bool compact = _header->isCompact();
    // Taken only once there are rows to place: the loading, error and empty returns above leave
    // the flag set for the first list that has any.
    const bool entrance = std::exchange(_entrance, false);
    // Counts the tiles made in this pass. The row maker holds it by reference, so it must not be
    // called after this method returns.
    int made = 0;
    _list->setRecords(
        *_rows, [](const LeaderboardEntry &entry) { return entry.username; },
        [this, entrance, &made](const LeaderboardEntry &) -> QWidget * {
            auto *tile = new EntryTile;
            // The username and the window are read at the click, so the profile opens for what the
            // row shows then.
            connect(tile, &QAbstractButton::clicked, this,
                    [this, tile] { openTraderProfile(this, tile->username(), _window); });
            if (!entrance)
                return tile;
            // Each tile starts 45 ms after the one before, up to a limit: the first at 0, the
            // second at 45 ms, the thirteenth and later ones at 540 ms.
            return new FadeSlideIn(tile, 45ms * std::min(made++, 12), 380ms, 14);
        },
        [compact](QWidget *row, const LeaderboardEntry &entry, qsizetype) {
            tileOf(row)->set(entry, compact);
        });
    _body->showContent();
}

void LeaderboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // fitWindow stands first so that the header is fitted on every resize, even with no rows yet;
    // rows that arrive later read isCompact themselves.
    if (_header->fitWindow(this) && _rows && !_rows->isEmpty())
        _buildBody(); // the result's size follows the compact look
}

} // namespace talvix
