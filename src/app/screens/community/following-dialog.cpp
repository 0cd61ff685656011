/*
 * Loads the traders the user follows and lists them in a dialog, with a spinner, an error with a
 * retry or an empty message in their place when there are no rows to draw. State changes end in
 * _buildBody(), which builds a whole new body from the load's state, _traders and _busy, so no
 * widget is patched in place. unfollow() marks a name busy, waits for the service and redraws with
 * the row gone or its button back. The dialog lives on a navigator route, which the close button
 * and a click on a row both pop.
 */
#include "following-dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/community/trader-profile-link.h"
#include "screens/community/trader-views.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/painted-button.h"
#include "widgets/progress-ring.h"
#include "widgets/remote-icon.h"
#include "widgets/snack-bar.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kStateHeight = 160;
constexpr int kAvatar = 34;

const QString kLoadFailedText = QStringLiteral("Could not load who you follow.");

// One followed trader in a faintly bordered box; a click outside its button opens the profile.
class TraderRow : public PaintedButton
{
public:
    TraderRow()
    {
        setObjectName(QStringLiteral("followedTrader"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Keyboard focus shows as a stronger fill, 0.06 of the text colour against 0.02; the border
    // stays the same.
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.text(hasFocus() ? 0.06 : 0.02), colors.text(0.08), 12);
    }
};

// A state message centred in the body's fixed height.
QWidget *centredState(const QList<QWidget *> &parts)
{
    auto *box = new QWidget;
    // One height for the spinner, the error and the empty message keeps the dialog from changing
    // size as one gives way to another.
    box->setFixedHeight(kStateHeight);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addStretch(1);
    for (QWidget *part : parts)
        column->addWidget(part, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}
} // namespace

FollowingDialog::FollowingDialog(QWidget *parent) : DialogPanel(460, 0.85, parent)
{
    setObjectName(QStringLiteral("followingDialog"));
    setPadding({20, 20, 20, 20});
    auto *mark = new IconView(QStringLiteral("recent_actors"), 22);
    mark->setColor(AppColors::accent());
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("followingCloseButton"));
    // The navigator is looked up at the click, since the dialog is not on a route yet while it is
    // being constructed.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    setHeader(dialogHeader(mark, QStringLiteral("Following"), close));
    // Set before _load(), so that a load that fails at once finds its handler. The failure is not
    // passed on, as _buildBody() asks _following for it.
    _following.onFailure([this](const ApiFailure &) { _buildBody(); });
    _load();
}

void FollowingDialog::_load()
{
    // Runs from the constructor and again from Retry, where the spinner then takes the place of
    // the error.
    _following.start();
    if (_following.isLoading()) // else its answer is drawn already
        _buildBody();
}

void FollowingDialog::_showTraders(const QList<FollowedTrader> &traders)
{
    // Kept as the dialog's own list, from which unfollow() takes rows without loading again.
    _traders = traders;
    _buildBody();
}

// The name is taken by value because it has to last through the wait, while the redraw below
// replaces the row whose click passed it.
QCoro::Task<> FollowingDialog::unfollow(QString username)
{
    // The dialog can be closed during the request; the guard tells afterwards whether its members
    // may still be touched.
    QPointer self(this);
    // With the name in _busy, the redraw puts a spinner where the button was, so the row offers no
    // second unfollow meanwhile.
    _busy.insert(username);
    _buildBody();
    const ApiResult<> unfollowed = co_await _users.unfollow(username);
    const std::optional<QString> failure = unfollowed.error();
    if (!self)
        co_return;
    _busy.remove(username);
    // Removed by name and not by position, as other unfollows may have changed the list during the
    // wait.
    if (!failure)
        _traders.removeIf([&username](const FollowedTrader &trader) { return trader.username == username; });
    // After a failure the trader is still in _traders but no longer busy, so the row comes back
    // with its button.
    _buildBody();
    if (failure) {
        if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
            snackBars->showSnackBar(*failure, AppColors::notice());
    }
}

void FollowingDialog::_buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Set in the failed state alone, so the other states announce nothing at the end.
    TextView *error = nullptr;
    // The order of the tests matters: a load under way comes before a failure, and an empty list
    // means following nobody only when neither holds.
    if (_following.isLoading()) {
        auto *spinner = new ProgressRing(32, 3);
        spinner->setObjectName(QStringLiteral("followingSpinner"));
        column->addWidget(centredState({spinner}));
    } else if (_following.failure()) {
        error = new TextView(
            kLoadFailedText, TextView::font(14), [](const AppColors &c) { return c.text(0.6); }, 3);
        error->setObjectName(QStringLiteral("followingError"));
        setAccessibleRole(error, QAccessible::AlertMessage);
        auto *retry = new TextButton(QStringLiteral("Retry"), {}, TextButton::Style::plain);
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QAbstractButton::clicked, this, [this] { _load(); });
        column->addWidget(centredState({error, retry}));
    } else if (_traders.isEmpty()) {
        auto *icon = new IconView(QStringLiteral("person_outline"), 40);
        icon->setColourRole([](const AppColors &c) { return c.text(0.25); });
        auto *title =
            new TextView(QStringLiteral("You're not following anyone yet"),
                         TextView::font(15, QFont::DemiBold), [](const AppColors &c) { return c.text(); });
        title->setObjectName(QStringLiteral("followingEmpty"));
        auto *detail = new TextView(QStringLiteral("Follow traders from the leaderboard or Hub"),
                                    TextView::font(12), [](const AppColors &c) { return c.text(0.5); });
        column->addWidget(centredState({icon, title, detail}));
    } else {
        // as_const keeps the loop from detaching the shared list, which a range-for over a
        // non-const QList can do.
        for (const FollowedTrader &trader : std::as_const(_traders))
            column->addWidget(_traderRow(trader));
    }
    setBody(body);
    if (error) // now on screen
        AccessibleAlerts::announce(error, kLoadFailedText);
}

QWidget *FollowingDialog::_traderRow(const FollowedTrader &trader)
{
    auto *row = new TraderRow;
    row->setAccessibleName(trader.username);
    row->setAccessibleDescription(QStringLiteral("Opens the profile"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    // Only a trader without a picture gets the letter; one whose picture fails shows none.
    line->addWidget(traderAvatar(trader.username, trader.avatar, kAvatar, trader.avatar.isEmpty()));
    auto *name = new TextView(trader.username, TextView::font(14, QFont::DemiBold),
                              [](const AppColors &c) { return c.text(); });
    name->setObjectName(QStringLiteral("followedName"));
    line->addWidget(name, 1);
    // Only the row that waits loses its button; the others can be unfollowed at the same time.
    if (_busy.contains(trader.username)) {
        auto *spinner = new ProgressRing(16, 2);
        spinner->setColor(AppColors::loss());
        spinner->setObjectName(QStringLiteral("unfollowSpinner"));
        line->addWidget(spinner);
    } else {
        auto *unfollowButton = new TextButton(QStringLiteral("Unfollow"), {}, TextButton::Style::plain);
        unfollowButton->setObjectName(QStringLiteral("unfollowButton"));
        unfollowButton->setColour(AppColors::loss());
        unfollowButton->setPixelSize(13);
        // Every button reads "Unfollow", so the description tells a screen reader whose it is.
        unfollowButton->setAccessibleDescription(trader.username);
        // The name is copied into the closure, since `trader` refers into _traders, which may have
        // changed by the time of the click.
        connect(unfollowButton, &QAbstractButton::clicked, this,
                [this, username = trader.username] { detach(unfollow(username)); });
        line->addWidget(unfollowButton);
    }
    connect(row, &QAbstractButton::clicked, this,
            [this, username = trader.username] { _openProfile(username); });
    return row;
}

void FollowingDialog::_openProfile(const QString &username)
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator the dialog stays open, as there is nowhere to show the profile.
    if (!navigator)
        return;
    // The dialog goes first, so that going back from the profile returns to what lay under the dialog. It
    // is deleted later, so it still names its navigator here.
    navigator->popRoute(Navigator::routeOf(this));
    openTraderProfile(this, username);
}

QCoro::Task<> showFollowingDialog(QWidget *view)
{
    Navigator *navigator = Navigator::of(view);
    // Completes at once, with nothing opened, when `view` has no navigator.
    if (!navigator)
        co_return;
    auto *route = new DialogRoute(new FollowingDialog);
    co_await navigator->push(route);
}

} // namespace talvix
