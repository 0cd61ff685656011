/*
 * Lists the sessions of the account and ends the chosen ones, signing out here too when the ended
 * session is this device's own. The state lives in the load, the session list and the id being
 * revoked; whatever changes one of them then calls _buildContent(), which builds a fresh body from
 * all three. The header is built once and stays. Revoking waits first for the confirmation and
 * then for the service, and the dialog can be closed during either wait, so _revoke() checks that
 * it still exists before touching it.
 */
#include "sessions-dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/short-date-time.h"
#include "services/account/auth.service.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/confirm-dialog.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/pill.h"
#include "widgets/progress-ring.h"
#include "widgets/snack-bar.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
// One signed-in device; the one in use has an accent outline.
class SessionCard : public QWidget
{
public:
    explicit SessionCard(bool current) : _current(current) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        // The current device gets the accent colour at 30% opacity, the others a faint 6% of the
        // text colour.
        const QColor outline =
            _current ? AppColors::withOpacity(AppColors::accent(), 0.3) : colors.text(0.06);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.text(0.02), outline, 12);
    }

private:
    bool _current;
};

// A 160 px box for the spinner, the error or the empty list.
QWidget *stateBox(QWidget *content)
{
    // One fixed height for all three states keeps the body from changing size between them. The
    // equal stretches centre the content vertically; horizontal alignment is left to the caller.
    auto *box = new QWidget;
    box->setFixedHeight(160);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(content);
    column->addStretch(1);
    return box;
}

// The colour is computed once, when the icon is made, and not at each paint. No widget is passed
// for the lookup because the icon has no place in a window yet.
QWidget *bigIcon(const QString &name, qreal opacity)
{
    auto *icon = new IconView(name, 44);
    icon->setColor(AppColors::withOpacity(AppColors::of(nullptr).text(), opacity));
    return icon;
}
} // namespace

SessionsDialog::SessionsDialog(QWidget *parent)
    : DialogPanel(460, 0.85, parent), _currentId(AuthService::currentSessionId())
{
    setObjectName(QStringLiteral("sessionsDialog"));
    setPadding({20, 20, 20, 12});
    setHeader(_buildHeader());
    // Must be registered before _load(): a load can answer at once, and _load() builds the body
    // itself only while the load is still running, so an early failure would otherwise leave no
    // body at all.
    _sessionsLoad.onFailure([this](const ApiFailure &) { _buildContent(); });
    _load();
}

// The header is kept apart from the body, so refresh and close stay within reach while the spinner
// or the error is showing.
QWidget *SessionsDialog::_buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new IconView(QStringLiteral("devices"), 22);
    icon->setColor(AppColors::accent());
    row->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new TextView(QStringLiteral("Active sessions"), TextView::font(16, QFont::Bold),
                               [](const AppColors &c) { return c.text(); });
    title->setObjectName(QStringLiteral("dialogTitle"));
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    titles->addWidget(new TextView(QStringLiteral("Manage devices signed into your account"),
                                   TextView::font(12), [](const AppColors &c) { return c.text(0.5); }));
    row->addLayout(titles, 1);
    auto *refresh = new IconButton(QStringLiteral("refresh"), 20, QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("sessionsRefreshButton"));
    connect(refresh, &QAbstractButton::clicked, this, &SessionsDialog::_load);
    row->addWidget(refresh);
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("sessionsCloseButton"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    row->addWidget(close);
    return header;
}

// The label and the time depend on the same optional, so a creation time is never labelled as
// activity. Passing `now` in keeps the result independent of the clock.
QString SessionsDialog::formatTime(const UserSession &session, const QDateTime &now)
{
    const QString time = shortDateTime(session.lastActiveAt.value_or(session.createdAt), now);
    return (session.lastActiveAt ? QStringLiteral("Last active ") : QStringLiteral("Created ")) + time;
}

// Picks exactly one state, and the order of the tests matters. Loading comes first, so a refresh
// replaces the old cards or error with the spinner. Failure comes before the list, because
// _sessions may still hold the result of an earlier load, which must not be shown as current.
void SessionsDialog::_buildContent()
{
    const std::optional<ApiFailure> &failure = _sessionsLoad.failure();
    // Remembered so that the announcement can wait until setBody() has put the text into the
    // dialog.
    TextView *error = nullptr;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (_sessionsLoad.isLoading()) {
        auto *spinner = new ProgressRing(32, 3);
        spinner->setObjectName(QStringLiteral("sessionsSpinner"));
        auto *box = stateBox(spinner);
        // stateBox() adds its content without an alignment, so the ring is centred afterwards
        // through the box's layout.
        box->layout()->setAlignment(spinner, Qt::AlignHCenter);
        column->addWidget(box);
    } else if (failure) {
        auto *content = new QWidget;
        auto *stack = new QVBoxLayout(content);
        stack->setSpacing(10);
        stack->addWidget(bigIcon(QStringLiteral("cloud_off"), 0.25), 0, Qt::AlignHCenter);
        error = new TextView(
            failure->text, TextView::font(14), [](const AppColors &c) { return c.text(0.55); }, 3);
        error->setObjectName(QStringLiteral("sessionsError"));
        setAccessibleRole(error, QAccessible::AlertMessage);
        stack->addWidget(error, 0, Qt::AlignHCenter);
        auto *retry =
            new TextButton(QStringLiteral("Retry"), QStringLiteral("refresh"), TextButton::Style::plain);
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QAbstractButton::clicked, this, &SessionsDialog::_load);
        stack->addWidget(retry, 0, Qt::AlignHCenter);
        column->addWidget(stateBox(content));
    } else if (_sessions.isEmpty()) {
        auto *content = new QWidget;
        auto *stack = new QVBoxLayout(content);
        stack->setSpacing(10);
        stack->addWidget(bigIcon(QStringLiteral("devices"), 0.25), 0, Qt::AlignHCenter);
        auto *text = new TextView(QStringLiteral("No active sessions"), TextView::font(16, QFont::DemiBold),
                                  [](const AppColors &c) { return c.text(); });
        text->setObjectName(QStringLiteral("sessionsEmpty"));
        stack->addWidget(text, 0, Qt::AlignHCenter);
        column->addWidget(stateBox(content));
    } else {
        // as_const keeps the loop from detaching the implicitly shared list, which would copy it.
        for (const UserSession &session : std::as_const(_sessions))
            column->addWidget(_buildCard(session));
    }
    setBody(body);
    if (error) // now on screen
        AccessibleAlerts::announce(error, failure->text);
}

// Lays out a badge on the left, three lines of text in the middle and the revoke slot on the
// right. A card is never updated in place; a change of state makes a new one.
QWidget *SessionsDialog::_buildCard(const UserSession &session)
{
    // Without a known current id no card is marked as current.
    const bool current = _currentId && session.sessionId == *_currentId;
    auto *card = new SessionCard(current);
    card->setObjectName(QStringLiteral("sessionCard"));
    card->setAccessibleName(session.deviceInfo);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto *tile =
        new TintBadge(TintBadge::Glyph::icon, QStringLiteral("devices"), AppColors::accent(), 38, 20);
    tile->setCorner(10);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *device = new TextView(session.deviceInfo, TextView::font(13, QFont::DemiBold),
                                [](const AppColors &c) { return c.text(); });
    device->setObjectName(QStringLiteral("sessionDevice"));
    first->addWidget(device);
    if (current)
        first->addWidget(
            new Pill(QStringLiteral("Current"), AppColors::accent(), 9, QStringLiteral("currentPill")));
    // Takes up the spare width, so the pill stays next to the device name instead of drifting to
    // the far edge.
    first->addStretch(1);
    lines->addLayout(first);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    auto *address =
        new TextView(session.ipAddress.isEmpty() ? QStringLiteral("Unknown IP") : session.ipAddress, mono,
                     [](const AppColors &c) { return c.text(0.4); });
    address->setObjectName(QStringLiteral("sessionAddress"));
    lines->addWidget(address);
    auto *time = new TextView(formatTime(session, QDateTime::currentDateTime()), TextView::font(11),
                              [](const AppColors &c) { return c.text(0.35); });
    time->setObjectName(QStringLiteral("sessionTime"));
    lines->addWidget(time);
    row->addLayout(lines, 1);

    // The spinner and the button share a slot of fixed size, so the text beside it does not shift
    // when one replaces the other.
    auto *end = new QWidget;
    end->setFixedSize(32, 32);
    auto *endLayout = new QHBoxLayout(end);
    endLayout->setContentsMargins(0, 0, 0, 0);
    // An empty optional is unequal to every string, so no card shows a spinner while nothing is
    // being revoked.
    if (_revokingId == session.sessionId) {
        auto *spinner = new ProgressRing(16, 2);
        spinner->setColor(AppColors::loss());
        spinner->setObjectName(QStringLiteral("revokeSpinner"));
        endLayout->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        auto *revoke = new IconButton(QStringLiteral("logout"), 18, QStringLiteral("Revoke session"));
        revoke->setObjectName(QStringLiteral("revokeButton"));
        // Every card has one: each says which device it ends, by its address where two read alike.
        revoke->setAccessibleName(
            QStringLiteral("Revoke session on ") + session.deviceInfo +
            (session.ipAddress.isEmpty() ? QString() : QStringLiteral(", ") + session.ipAddress));
        // The session is captured by value because a refresh can replace the list that the
        // reference points into.
        connect(revoke, &QAbstractButton::clicked, this, [this, session] { detach(_revoke(session)); });
        endLayout->addWidget(revoke, 0, Qt::AlignCenter);
    }
    row->addWidget(end, 0, Qt::AlignVCenter);
    return card;
}

// start() comes first because _buildContent() reads its state. While the answer is pending this
// shows the spinner; the success and failure callbacks build the body again when it arrives.
void SessionsDialog::_load()
{
    _sessionsLoad.start();
    if (_sessionsLoad.isLoading()) // an answer given at once is shown already
        _buildContent();
}

// Takes the session by value: the coroutine outlives the click, and the rebuild below replaces the
// card whose button started it.
QCoro::Task<> SessionsDialog::_revoke(UserSession session)
{
    // Worked out before the first wait and kept in a local, since the end of the function needs it
    // even when the dialog and its _currentId are gone.
    const bool current = _currentId && session.sessionId == *_currentId;
    QPointer self(this);
    const bool confirmed = co_await confirmAction(
        this, current ? QStringLiteral("Log out this device?") : QStringLiteral("Revoke this session?"),
        current ? QStringLiteral("You will be signed out on this device and need to sign in again.")
                : QStringLiteral("The device will be signed out immediately."),
        QStringLiteral("Revoke"));
    if (!self || !confirmed)
        co_return;
    // Set before the rebuild, so that the new card of this session shows a spinner in place of its
    // button.
    _revokingId = session.sessionId;
    _buildContent();
    // A local lives in the coroutine's own frame, so the request does not depend on the dialog
    // staying open.
    UserService users;
    const ApiResult<> revoked = co_await users.revokeSession(session.sessionId);
    const std::optional<QString> failure = revoked.error();
    if (self) {
        _revokingId.reset();
        // The card is dropped from the local list without a new load. After a failure the list is
        // unchanged, and clearing the id above brings the button back.
        if (!failure)
            _sessions.removeIf([&](const UserSession &s) { return s.sessionId == session.sessionId; });
        _buildContent();
        if (failure) {
            // Shown as a passing message because the error box belongs to failed loads and would
            // hide the whole list.
            if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
                snackBars->showSnackBar(*failure, AppColors::notice());
        }
    }
    // Revoking another device ends here, as does any failure. From this point on nothing uses the
    // dialog, which may already be destroyed.
    if (failure || !current)
        co_return;
    // This device is signed out on the service: here too, also when the dialog was closed meanwhile.
    co_await AuthService::logout();
    // Called only after the logout has finished, and only if a handler is set.
    if (const auto &expired = AuthService::onSessionExpired())
        expired();
}

// The navigator is found through `view`, since the new dialog is not in any window yet. Without
// one, the task completes at once and nothing is shown.
QCoro::Task<> showSessionsDialog(QWidget *view)
{
    Navigator *navigator = Navigator::of(view);
    if (!navigator)
        co_return;
    auto *route = new DialogRoute(new SessionsDialog);
    co_await navigator->push(route);
}

} // namespace talvix
