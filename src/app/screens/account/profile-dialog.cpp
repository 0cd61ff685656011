/*
 * Shows the profile in a dialog whose body is built anew whenever its state changes. That state is
 * _profileLoad, _error and _profile: _load starts the request, its callbacks store a profile or an
 * error, and _buildContent turns the three into a spinner, a "Retry" or the profile with an
 * optional error above it. A photo change picks a file, uploads it through form().send and then
 * loads the profile again, while a failed upload comes back through the form's failed signal.
 * Uploading and signing out are free functions that do not touch the dialog, so they can go on
 * after it is closed.
 */
#include "profile-dialog.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/account/login-screen.h"
#include "services/account/auth.service.h"
#include "services/account/user.service.h"
#include "services/shared-texts.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/avatar-view.h"
#include "widgets/bordered-box.h"
#include "widgets/form-banner.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/image-pick.h"
#include "widgets/navigator.h"
#include "widgets/outline-button.h"
#include "widgets/painted-button.h"
#include "widgets/pill.h"
#include "widgets/primary-button.h"
#include "widgets/progress-ring.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Shared by the badge's tooltip and the button's label, which changeEvent puts back when an upload
// ends.
const QString kChangePhotoText = QStringLiteral("Change photo");
constexpr int kAvatarSize = 88;
constexpr int kBadgeSize = 30;
constexpr int kBadgeRing = 2;

// The camera on the avatar's lower right edge, ringed in the dialog's colour; a spinner while a photo
// is uploaded.
class CameraBadge : public PaintedButton
{
public:
    CameraBadge() : _spinner(new ProgressRing(14, 2, this))
    {
        setObjectName(QStringLiteral("cameraBadge"));
        // The pointer's way to "Change photo", which the keyboard reaches below the avatar.
        setAccessibleName(QStringLiteral("Change photo on the avatar"));
        setToolTip(kChangePhotoText);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // The ring is added on both sides: 30 + 2 * 2 gives a square of 34. The spinner is centred
        // from this size, so the size has to be set first.
        setFixedSize(kBadgeSize + 2 * kBadgeRing, kBadgeSize + 2 * kBadgeRing);
        _spinner->setColor(Qt::white);
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
        _spinner->hide();
    }

protected:
    // It takes no clicks while a photo is on its way.
    void changeEvent(QEvent *event) override
    {
        // form().disableWhileSending switches the badge off during an upload, and that switch
        // alone drives the spinner. The repaint is needed because paintEvent leaves out the camera
        // while the spinner shows.
        if (event->type() == QEvent::EnabledChange) {
            _spinner->setVisible(!isEnabled());
            update();
        }
        QAbstractButton::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::of(this).surface(), kBadgeRing));
        p.setBrush(AppColors::accent());
        // A pen paints half its width to each side of the outline, so the ellipse is drawn in by 1
        // on every side. In the 34 square its radius is 16 and the ring covers 15 to 17: nothing
        // is cut off, and a disc 30 across stays visible inside.
        p.drawEllipse(QRectF(rect()).adjusted(kBadgeRing / 2.0, kBadgeRing / 2.0, -kBadgeRing / 2.0,
                                              -kBadgeRing / 2.0));
        // Drawn in by 9 on each side, the camera gets the middle 16 of the 34.
        if (!_spinner->isVisible())
            Icon::paint(p, QRectF(rect()).adjusted(9, 9, -9, -9), QStringLiteral("photo_camera"), Qt::white);
    }

private:
    ProgressRing *_spinner;
};

// "Change photo", which takes no clicks and says so while a photo is on its way.
class ChangePhotoButton : public PrimaryButton
{
public:
    ChangePhotoButton() : PrimaryButton(kChangePhotoText, QStringLiteral("photo_camera"))
    {
        setObjectName(QStringLiteral("changePhotoButton"));
        setCompact(44);
        setIconLeading(true);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The accessible name follows the text, so a screen reader also learns that an upload is
        // running. Enabling the button brings both back.
        if (event->type() == QEvent::EnabledChange) {
            const QString label = isEnabled() ? kChangePhotoText : QStringLiteral("Uploading…");
            setText(label);
            setAccessibleName(label);
        }
        PrimaryButton::changeEvent(event);
    }
};

// Uploads the photo and makes it the avatar, also when the dialog was closed meanwhile: the photo is on the
// service by then.
QCoro::Task<ApiResult<>> changeAvatar(QString path)
{
    // Local to the coroutine, not borrowed from the dialog, so the service object lasts through
    // both requests.
    UserService users;
    const ApiResult<QString> fileId = co_await users.uploadAvatar(path);
    // Without a file id there is nothing to set: the second request is not made, and the caller
    // gets the upload's failure.
    if (!fileId)
        co_return fileId.failure();
    const ApiResult<> saved = co_await users.setAvatar(*fileId);
    co_return saved;
}

// An icon, a one-line text and, optionally, something at the end.
QWidget *infoRow(const QString &icon, const QString &text, const QString &objectName,
                 QWidget *trailing = nullptr)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *iconView = new IconView(icon, 18);
    iconView->setColor(AppColors::withOpacity(AppColors::accent(), 0.9));
    line->addWidget(iconView);
    auto *label = new TextView(text, TextView::font(13), [](const AppColors &c) { return c.text(0.85); });
    label->setObjectName(objectName);
    // The label takes all the spare width, which pushes the trailing widget to the right end.
    line->addWidget(label, 1);
    if (trailing)
        line->addWidget(trailing);
    return row;
}

// Wraps the content in a row of its own, so that it keeps its width in the middle while the holder
// fills the column. The layout makes the holder the content's parent.
QWidget *centred(QWidget *content)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(content, 0, Qt::AlignHCenter);
    return holder;
}

// Signs out and shows the sign-in screen alone, also when the dialog has been closed by then.
QCoro::Task<> signOut()
{
    // The navigator is looked up only after the wait, and through the global key, because the
    // dialog may no longer be there to find it from.
    co_await AuthService::logout();
    if (Navigator *navigator = navigatorKey().current())
        detach(navigator->pushAndRemoveAll(new PageRoute(new LoginScreen)));
}
} // namespace

// The order matters: _load ends in _buildContent, which uses _header, and a failure needs its
// handler in place. So the header and both failure handlers come before the first load.
ProfileDialog::ProfileDialog(QWidget *parent) : FormDialog(380, 1.0, parent)
{
    setObjectName(QStringLiteral("profileDialog"));
    setPadding({28, 28, 28, 28});
    _header = _buildHeader();
    setHeader(_header);
    _profileLoad.onFailure([this](const ApiFailure &failure) { _loadFailed(failure); });
    // Reports a failed photo change. The profile is still held, so the rebuilt body shows the
    // error above it.
    connect(&form(), &FormSubmit::failed, this, [this](const QString &text) {
        _error = text;
        _buildContent();
    });
    _load();
}

QWidget *ProfileDialog::_buildHeader()
{
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("profileCloseButton"));
    connect(close, &QAbstractButton::clicked, this, &ProfileDialog::_close);
    return dialogHeader(nullptr, QStringLiteral("Profile"), close, 18, QFont::Bold);
}

void ProfileDialog::_close()
{
    // Names this dialog's own route instead of popping whichever is on top.
    if (Navigator *navigator = Navigator::of(this))
        navigator->popRoute(Navigator::routeOf(this));
}

void ProfileDialog::_buildContent()
{
    const bool loading = _profileLoad.isLoading();
    // The header goes while loading, and the close button with it; the next call after the load
    // brings it back.
    _header->setVisible(!loading);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (loading) {
        auto *spinner = new ProgressRing(32, 3);
        spinner->setObjectName(QStringLiteral("profileSpinner"));
        // Gives the body a height of its own, since the spinner alone would leave the dialog very
        // low.
        body->setFixedHeight(180);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        setBody(body);
        return;
    }
    FormBanner *banner = nullptr;
    if (_error) {
        banner = new FormBanner(FormBanner::Kind::error, 20);
        banner->setObjectName(QStringLiteral("profileError"));
        column->addWidget(banner);
        banner->setMessage(_error);
    }
    // Independent of the error: after a failed reload both can be set, and the old profile then
    // stands below the banner. "Retry" appears only when there is no profile to show.
    if (_profile) {
        column->addWidget(_buildProfile(*_profile));
    } else {
        auto *retry =
            new TextButton(QStringLiteral("Retry"), QStringLiteral("refresh"), TextButton::Style::plain);
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QAbstractButton::clicked, this, &ProfileDialog::_load);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    setBody(body);
    if (banner) // now on screen
        AccessibleAlerts::announce(banner, *_error);
}

// Builds fresh widgets on each call and copies out what they show. The caller puts the result into
// the body, so no pointer to these widgets is kept in a member.
QWidget *ProfileDialog::_buildProfile(const UserProfile &profile)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *portrait = new QWidget;
    // Leaves 4 more than the avatar on the right and at the bottom. The square is 92, the avatar
    // fills 0 to 88 and the 34 wide badge starts at 92 - 34 = 58, so it juts out past the avatar
    // by 4.
    portrait->setFixedSize(kAvatarSize + 4, kAvatarSize + 4);
    auto *avatar = new AvatarView(portrait);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setGeometry(0, 0, kAvatarSize, kAvatarSize);
    avatar->setInitials(profile.initials());
    avatar->setInitialsSize(28);
    avatar->setSource(UserService::avatarUrl(profile.avatar.value_or(QString())));
    auto *badge = new CameraBadge;
    // Added after the avatar, the badge lies above it and gets the clicks where they overlap.
    badge->setParent(portrait);
    badge->move(portrait->width() - badge->width(), portrait->height() - badge->height());
    connect(badge, &QAbstractButton::clicked, this, [this] { detach(_changePhoto()); });
    column->addWidget(centred(portrait));
    column->addSpacing(14);

    const QString fullName = profile.fullName();
    // With no full name the user name takes its place: "ana" stands as the heading and "@ana"
    // below it, and the name row further down shows a dash.
    auto *name = new TextView(fullName.isEmpty() ? profile.username : fullName,
                              TextView::font(18, QFont::Bold), [](const AppColors &c) { return c.text(); });
    name->setObjectName(QStringLiteral("profileName"));
    setAccessibleRole(name, QAccessible::Heading);
    column->addWidget(centred(name));
    column->addSpacing(4);
    auto *username = new TextView(QLatin1Char('@') + profile.username, TextView::font(13),
                                  [](const AppColors &c) { return c.text(0.45); });
    username->setObjectName(QStringLiteral("profileUsername"));
    column->addWidget(centred(username));
    column->addSpacing(20);

    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setObjectName(QStringLiteral("profileDivider"));
    QPalette line = divider->palette();
    // The divider is not yet inside the dialog, so the colours are asked of the dialog itself.
    line.setColor(QPalette::Window, AppColors::of(this).text(0.08));
    divider->setPalette(line);
    column->addWidget(divider);
    column->addSpacing(16);

    auto *chip = new Pill(profile.emailVerified ? QStringLiteral("Verified") : QStringLiteral("Unverified"),
                          profile.emailVerified ? AppColors::gain() : AppColors::loss(), 11,
                          QStringLiteral("emailStatus"), true);
    column->addWidget(
        infoRow(QStringLiteral("mail_outline"), profile.email, QStringLiteral("profileEmail"), chip));
    column->addSpacing(12);
    column->addWidget(infoRow(QStringLiteral("badge"), fullName.isEmpty() ? QStringLiteral("—") : fullName,
                              QStringLiteral("profileFullName")));
    column->addSpacing(24);

    auto *change = new ChangePhotoButton;
    // Both start the same upload, so both are switched off together. Each rebuild makes new
    // buttons, which must be registered again.
    form().disableWhileSending({badge, change});
    connect(change, &QAbstractButton::clicked, this, [this] { detach(_changePhoto()); });
    column->addWidget(change);
    column->addSpacing(10);

    auto *signOutButton = new OutlineButton(QStringLiteral("Sign out"), QStringLiteral("logout"));
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setTint(AppColors::loss());
    signOutButton->setFixedHeight(44);
    // Captures nothing of the dialog, which may be closed before the sign-out is over.
    connect(signOutButton, &QAbstractButton::clicked, this, [] { detach(signOut()); });
    column->addWidget(signOutButton);
    return content;
}

void ProfileDialog::_load()
{
    // Cleared before the start, so that an error set by this load is not wiped out afterwards.
    _error.reset();
    _profileLoad.start();
    // If the load is already over at this point, its callback has built the body and there is no
    // spinner to show.
    if (_profileLoad.isLoading())
        _buildContent(); // the spinner while it runs
}

void ProfileDialog::_loadFailed(const ApiFailure &failure)
{
    _error = failure.text;
    // These two are answers about the account, so the profile held so far no longer counts and
    // "Retry" takes its place. After other failures it stays, with the error above it.
    if (failure.kind == ApiFailureKind::refused || failure.kind == ApiFailureKind::signedOut)
        _profile.reset();
    _buildContent();
}

QCoro::Task<> ProfileDialog::_changePhoto()
{
    // Covers both the badge and the button: one upload at a time.
    if (form().isSending())
        co_return;
    QPointer self(this);
    // Holds the QPointer instead of this, because the picker may call it when the dialog is gone.
    const auto unsupported = [self] {
        if (!self)
            return;
        self->_error = QStringLiteral("Changing the photo is only supported on desktop for now.");
        self->_buildContent();
    };
    QCoro::Task<std::optional<QString>> picking =
        pickImagePath(QStringLiteral("Choose a profile photo"), unsupported);
    const std::optional<QString> path = co_await std::move(picking);
    // No path means that nothing was chosen. Returning before the reset below also keeps the text
    // that unsupported may just have set.
    if (!self || !path)
        co_return;
    _error.reset();
    // Comes before send, so that the old error is gone and the buttons that send switches off are
    // the ones on screen.
    _buildContent();
    const QString chosen = *path;
    // Takes only the path along, not the dialog, so the upload does not depend on it.
    const auto change = [chosen] { return changeAvatar(chosen); };
    // Loading again fetches the profile with its new avatar, and the rebuilt body then shows the
    // photo.
    const auto changed = [this](const Accepted &) {
        AppToast::success(QStringLiteral("Profile photo updated"));
        _load();
    };
    co_await form().send(change, changed);
}

} // namespace talvix
