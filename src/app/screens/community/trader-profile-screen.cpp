/*
 * Builds a trader's profile page from one loaded TraderProfile and lets the user follow or
 * unfollow the trader. A finished load stores the profile and rebuilds all the sections under the
 * page header from that stored copy. A follow change is lighter: it replaces the stored copy and
 * refreshes just the button and the follower line, before the service has answered, and puts the
 * old state back on refusal. The section builders read the stored profile unchecked, so it has to
 * be set before they run.
 */
#include "trader-profile-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/number-text.h"
#include "screens/community/trader-views.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/card.h"
#include "widgets/clear-layout.h"
#include "widgets/form-submit.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-header.h"
#include "widgets/painted-button.h"
#include "widgets/pnl-calendar.h"
#include "widgets/progress-ring.h"
#include "widgets/remote-icon.h"
#include "widgets/scroll-column.h"
#include "widgets/snack-bar.h"
#include "widgets/stat-card.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

namespace {
constexpr int kMaxWidth = 900;
// Compared with the width of the row of cards itself, not with that of the window.
constexpr int kSideBySideCards = 640;

// The traded days are a count of their own, not the sum of the other two: 5, 2 and 8 give "5W · 2L
// · 8 trading days".
QString dayCounts(const TraderProfile &p)
{
    return QStringLiteral("%1W · %2L · %3 trading days").arg(p.profitDays).arg(p.lossDays).arg(p.tradedDays);
}

// "Rank #4" on a light accent tint, "Unranked" below rank 1.
class RankChip : public QWidget
{
public:
    explicit RankChip(qint64 rank)
        : _text(rank < 1 ? QStringLiteral("Unranked") : QStringLiteral("Rank #%1").arg(rank))
    {
        setObjectName(QStringLiteral("rankChip"));
        setAccessibleName(_text);
        setAccessibleRole(this, QAccessible::StaticText);
        const int width = QFontMetrics(font()).horizontalAdvance(_text);
        // 44 is what paintEvent keeps free around the text: 32 px on the left (12 margin, 14 icon,
        // 6 gap) and 12 px on the right. Change these together, or the text gets cut off.
        setFixedSize(width + 44, 30);
    }

    // Hides QWidget::font() on purpose of use: the constructor measures with it and paintEvent
    // draws with it, so the chip's width fits its text.
    static QFont font() { return TextView::font(12, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), AppColors::withOpacity(AppColors::accent(), 0.12), Qt::transparent, 15);
        Icon::paint(p, QRectF(12, 8, 14, 14), QStringLiteral("emoji_events"), AppColors::accent());
        p.setFont(font());
        p.setPen(AppColors::accent());
        p.drawText(QRectF(rect()).adjusted(32, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }

private:
    QString _text;
};

// A hairline between two rows.
class Divider : public QWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is looked up at each paint rather than stored, so a repaint picks up the
        // current look.
        QPainter(this).fillRect(rect(), AppColors::of(this).text(0.06));
    }
};

// Cards that share a row from a width on and stand one under the other below it.
class CardRow : public QWidget
{
public:
    // Adding the cards to the layout makes them children of this row, and the equal stretch gives
    // them equal shares. The row starts stacked; the first resize event picks the real
    // arrangement.
    CardRow(const QList<QWidget *> &cards, int sideBySideFrom)
        : _layout(new QBoxLayout(QBoxLayout::TopToBottom, this)), _threshold(sideBySideFrom)
    {
        _layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget *card : cards)
            _layout->addWidget(card, 1);
        arrange(false);
    }

    // Read from the layout's direction, so there is no second flag to keep in step.
    bool isSideBySide() const { return _layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // With a threshold of 640, a width of 639 stacks the cards 12 px apart and 640 puts them
        // side by side 16 px apart.
        arrange(width() >= _threshold);
    }

private:
    void arrange(bool sideBySide)
    {
        _layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        _layout->setSpacing(sideBySide ? 16 : 12);
    }

    QBoxLayout *_layout;
    int _threshold;
};
} // namespace

// "Follow" in the accent, or "Following" on a faint fill; a spinner while a change runs. A screen reader
// hears what it does and whether it is on: a check box "Follow luna_whale", checked while the user follows
// (screen readers say nothing of a push button's pressed state).
class FollowButton : public PaintedButton
{
public:
    // The class stands outside the unnamed namespace because the screen's header forward-declares
    // it and keeps a pointer to it.
    explicit FollowButton(const QString &username) : _spinner(new ProgressRing(16, 2, this))
    {
        setObjectName(QStringLiteral("followButton"));
        setAccessibleRole(this, QAccessible::CheckBox);
        setAccessibleName(QStringLiteral("Follow ") + username);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(112, 36);
        // No layout holds the spinner, so it is centred by hand at (48, 10). This has to come
        // after setFixedSize, which gives width() and height() their final values.
        _spinner->move((width() - 16) / 2, (height() - 16) / 2);
        _spinner->hide();
    }

    // The one place where the button's look changes. The text, the checked state and the spinner
    // are set together, so what is painted and what a screen reader reports agree.
    void setState(bool following, bool busy)
    {
        _following = following;
        setText(following ? QStringLiteral("Following") : QStringLiteral("Follow"));
        setChecked(following);
        setAccessibleDescription(busy ? QStringLiteral("Saving") : QString());
        // The spinner has to stand out from the fill behind it: accent on the faint box, white on
        // the accent one.
        _spinner->setColor(following ? AppColors::accent() : QColor(Qt::white));
        _spinner->setVisible(busy);
        update();
    }

protected:
    // Whether the user follows is the service's word, which the screen sets; a click only asks.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        // Keyboard focus shows as a stronger fill: the faint box goes from 0.06 to 0.16 opacity
        // and the accent is lightened by 15 percent. lighter(100) leaves a colour as it is.
        const qreal glow = hasFocus() ? 0.1 : 0;
        if (_following)
            paintBorderedBox(p, rect(), colors.text(0.06 + glow), colors.text(0.14), 10);
        else
            paintBorderedBox(p, rect(), AppColors::accent().lighter(hasFocus() ? 115 : 100), Qt::transparent,
                             10);
        // The spinner takes the label's place, so while it shows only the box is drawn.
        if (_spinner->isVisible())
            return;
        p.setFont(TextView::font(13, QFont::DemiBold));
        p.setPen(_following ? colors.text() : QColor(Qt::white));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    ProgressRing *_spinner;
    bool _following = false;
};

// The load starts last, because its callback fills _content and refreshes the follow state through
// _followSend, and both have to exist by then. The body follows the load before it starts so that
// it sees the load from the beginning.
TraderProfileScreen::TraderProfileScreen(QString username, int days, QWidget *parent)
    : QWidget(parent), _username(std::move(username)), _days(days), _followSend(new FormSubmit(this))
{
    setObjectName(QStringLiteral("traderProfileScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header = pageHeaderWithBack(QStringLiteral("Trader Profile"), kMaxWidth);
    _header->setObjectName(QStringLiteral("profileTopBar"));
    _header->subtitle()->setText(QStringLiteral("Last %1 days overview").arg(_days));
    _header->subtitle()->setObjectName(QStringLiteral("profileSubtitle"));
    layout->addWidget(_header);

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->centred()->setBottomGap(32);
    scroll->column()->setContentsMargins(0, 4, 0, 0);
    auto *content = new QWidget;
    _content = new QVBoxLayout(content);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(16);
    auto *body = new LoadStateView(content);
    body->setObjectName(QStringLiteral("profileBody"));
    body->setErrorIcon(QStringLiteral("person_off"));
    scroll->column()->addWidget(body);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);

    body->follow(_profileLoad);
    _profileLoad.start();
}

// Covers a follow change only; loading the profile does not count as busy.
bool TraderProfileScreen::isBusy() const
{
    return _followSend->isSending();
}

// Runs for a repeated load as well, so it replaces the whole profile and all sections rather than
// updating them. The profile is stored first because _buildContent dereferences it.
void TraderProfileScreen::_showProfile(const TraderProfile &profile)
{
    _profile = profile;
    _buildContent();
}

// Shows the new state first and asks the service afterwards. With 10 followers a follow shows 11
// at once; a refusal brings back 10 and "Follow" and puts the service's text in a snack bar.
QCoro::Task<> TraderProfileScreen::toggleFollow()
{
    // Without a profile there is nothing to toggle, and a click during a running change is dropped
    // rather than queued, so two opposite requests never overlap.
    if (!_profile || isBusy())
        co_return;
    // A copy, because _profile is overwritten below while the callbacks still need the state from
    // before the click.
    const TraderProfile shown = *_profile;
    const bool wasFollowing = shown.isFollowing;
    const auto change = [this, shown, wasFollowing] {
        // Chosen by the old state; _profile already holds the new one when the request is made.
        return wasFollowing ? _users.unfollow(shown.username) : _users.follow(shown.username);
    };
    // The new state is already stored, so acceptance needs no more than a refresh of the display.
    const auto changed = [this](const Accepted &) { _showFollowState(); };
    const auto refused = [this, shown, wasFollowing](const ApiFailure &failure) {
        // Goes back to the copy from before the click. Its follow state equals wasFollowing, so
        // the follower count is not moved a second time.
        _profile = withFollowState(shown, wasFollowing);
        _showFollowState();
        if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
            snackBars->showSnackBar(failure.text, AppColors::notice());
    };
    _profile = withFollowState(shown, !wasFollowing);
    // Started here but awaited only after the refresh below. Awaiting it straight away would hold
    // back the new label and the spinner until the answer came.
    QCoro::Task<> sending = _followSend->send(change, changed, refused);
    _showFollowState(); // busy from here until the answer
    co_await std::move(sending);
}

TraderProfile TraderProfileScreen::withFollowState(const TraderProfile &profile, bool following)
{
    TraderProfile copy = profile;
    // Asking for the state the profile already has leaves the count alone, so applying the same
    // state twice does not count a follower twice.
    if (following != profile.isFollowing)
        copy.followersCount += following ? 1 : -1;
    copy.isFollowing = following;
    return copy;
}

double TraderProfileScreen::winRate(const TraderProfile &profile)
{
    // The check avoids a division by zero, and the casts keep the fraction: 5 of 8 days gives
    // 62.5, which the win rate card rounds to 63%.
    return profile.tradedDays < 1 ? 0 : double(profile.profitDays) / double(profile.tradedDays) * 100;
}

QString TraderProfileScreen::followLine(const TraderProfile &profile)
{
    return QStringLiteral("%1 follower%2 · %3 following")
        .arg(profile.followersCount)
        .arg(profile.followersCount == 1 ? QString() : QStringLiteral("s"))
        .arg(profile.followingCount);
}

// Needs _profile to be set. It can run again after a reload, so it empties the layout before
// adding the new sections.
void TraderProfileScreen::_buildContent()
{
    clearLayout(_content);
    // The old button goes with the cleared content, and a user's own profile makes no new one.
    // Without the reset, _showFollowState would then use a pointer to the removed button.
    _follow = nullptr;
    QList<QWidget *> sections{_buildHeaderCard(), _buildStatCards(),
                              new PnlCalendar({.days = _profile->daily})};
    // With no ideas the whole card is left out, title included.
    if (!_profile->recentIdeas.isEmpty())
        sections << _ideasSection();
    for (QWidget *section : std::as_const(sections)) {
        _content->addWidget(section);
        section->show(); // the body is on screen already
    }
    // The header card is built with an empty follower line and a button in its default state; this
    // fills in both.
    _showFollowState();
}

QWidget *TraderProfileScreen::_buildHeaderCard()
{
    const TraderProfile &p = *_profile;
    auto *card = new Card;
    card->setObjectName(QStringLiteral("profileHeaderCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    row->addWidget(traderAvatar(p.username, p.avatar, 56));

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    TextView *name = text(p.username, TextView::font(22, QFont::Bold), 1);
    name->setObjectName(QStringLiteral("profileUsername"));
    setAccessibleRole(name, QAccessible::Heading);
    lines->addWidget(name);
    TextView *days = text(dayCounts(p), TextView::font(13), 0.6);
    days->setObjectName(QStringLiteral("profileDayCounts"));
    lines->addWidget(days);
    // Left empty here so that the wording comes from one place, _showFollowState, on a build and
    // on a follow change alike.
    _followCounts = text({}, TextView::font(12), 0.45);
    _followCounts->setObjectName(QStringLiteral("profileFollowCounts"));
    lines->addWidget(_followCounts);
    row->addLayout(lines, 1);

    // On the user's own profile _follow stays null, which _showFollowState checks for.
    if (!p.isSelf) {
        _follow = new FollowButton(p.username);
        connect(_follow, &QAbstractButton::clicked, this, [this] { detach(toggleFollow()); });
        row->addWidget(_follow, 0, Qt::AlignVCenter);
    }
    row->addWidget(new RankChip(p.rank), 0, Qt::AlignVCenter);
    return card;
}

// Brings the follower line and the button in step with _profile and the running request. It has to
// be called after either one changes, as neither widget watches them.
void TraderProfileScreen::_showFollowState()
{
    if (!_profile)
        return;
    _followCounts->setText(followLine(*_profile));
    if (_follow)
        _follow->setState(_profile->isFollowing, isBusy());
}

// Describes the three cards as plain fields first and then makes them in one loop. The local
// winRate hides the static function of that name, which is why the call to it names the class.
QWidget *TraderProfileScreen::_buildStatCards()
{
    const TraderProfile &p = *_profile;
    // A net result of exactly 0 takes the gain colour, as on the trader card.
    const QColor result = p.pnl >= 0 ? AppColors::gain() : AppColors::loss();
    const StatCard::Fields net{.label = QStringLiteral("NET P&L"),
                               .valueText = signedDollarText(p.pnl),
                               .valueColour = result,
                               .subText = signedPercent(p.pnlPercent, p.pnl) + QStringLiteral(" on equity")};
    // Half a percent rounds up.
    const StatCard::Fields winRate{
        .label = QStringLiteral("WIN RATE"),
        .valueText = QString::number(std::floor(TraderProfileScreen::winRate(p) + 0.5)) + QLatin1Char('%'),
        .subText = QStringLiteral("%1 of %2 days").arg(p.profitDays).arg(p.tradedDays)};
    const StatCard::Fields active{.label = QStringLiteral("ACTIVE DAYS"),
                                  .valueText = QString::number(p.tradedDays),
                                  .subText = QStringLiteral("in the last %1 days").arg(_days)};
    QList<QWidget *> cards;
    const QStringList names{QStringLiteral("netPnlCard"), QStringLiteral("winRateCard"),
                            QStringLiteral("activeDaysCard")};
    for (const StatCard::Fields &fields : {net, winRate, active}) {
        auto *card = new StatCard(fields);
        // The number of cards made so far is the index of the current one, so the names have to
        // stand in the same order as the fields in the loop.
        card->setObjectName(names.at(cards.size()));
        cards << card;
    }
    auto *row = new CardRow(cards, kSideBySideCards);
    row->setObjectName(QStringLiteral("profileStatCards"));
    return row;
}

QWidget *TraderProfileScreen::_ideasSection()
{
    auto *card = new Card;
    card->setObjectName(QStringLiteral("recentIdeasCard"));
    auto *column = new QVBoxLayout(card);
    // The bottom margin is only 8 because the last idea row brings 12 px of its own, which makes
    // 20 like the sides.
    column->setContentsMargins(20, 18, 20, 8);
    column->setSpacing(0);
    TextView *title = text(QStringLiteral("Recent ideas"), TextView::font(16, QFont::Bold), 1);
    setAccessibleRole(title, QAccessible::Heading);
    column->addWidget(title);
    column->addSpacing(6);
    bool first = true;
    for (const TraderIdea &idea : std::as_const(_profile->recentIdeas)) {
        // The line goes before each row but the first, so three ideas get two dividers and none
        // hangs under the last row.
        if (!first)
            column->addWidget(new Divider);
        first = false;
        column->addWidget(_ideaRow(idea));
    }
    return card;
}

QWidget *TraderProfileScreen::_ideaRow(const TraderIdea &idea)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("ideaRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    TextView *title = text(idea.title, TextView::font(14, QFont::DemiBold), 1);
    title->setObjectName(QStringLiteral("ideaTitle"));
    texts->addWidget(title);
    QStringList about;
    // The symbol can be absent or present but empty. Both are skipped, or the line would begin
    // with a bare separator: "BTCUSDT · Crypto" with a symbol, "Crypto" without.
    if (idea.assetSymbol && !idea.assetSymbol->isEmpty())
        about << *idea.assetSymbol;
    about << idea.category;
    TextView *details = text(about.join(QStringLiteral(" · ")), TextView::font(12), 0.5);
    details->setObjectName(QStringLiteral("ideaDetails"));
    texts->addWidget(details);
    line->addLayout(texts, 1);
    // Adds an arrow and its count to the row. It captures the layout by reference, so it may only
    // be used inside this method.
    const auto votes = [&line](const QString &icon, const QColor &colour, qint64 count, const QString &what) {
        auto *arrow = new IconView(icon, 16);
        arrow->setColor(colour);
        line->addWidget(arrow);
        auto *number = new TextView(QString::number(count), TextView::font(13, QFont::DemiBold),
                                    [colour](const AppColors &) { return colour; });
        // The number alone does not say which way the votes went, as only the arrow and the colour
        // show it; the name reads "12 upvotes".
        number->setAccessibleName(QStringLiteral("%1 %2").arg(count).arg(what));
        line->addWidget(number);
    };
    votes(QStringLiteral("arrow_upward"), AppColors::gain(), idea.upvotes, QStringLiteral("upvotes"));
    line->addSpacing(4);
    votes(QStringLiteral("arrow_downward"), AppColors::loss(), idea.downvotes, QStringLiteral("downvotes"));
    return row;
}

void TraderProfileScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header does not adapt by itself, so each new size of the screen is passed on to it here.
    _header->fitWindow(this);
}

} // namespace talvix
