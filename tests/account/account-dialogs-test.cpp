#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/service.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/account/change-password-dialog.h"
#include "screens/account/confirm-password-dialog.h"
#include "screens/account/login-screen.h"
#include "screens/account/profile-dialog.h"
#include "screens/account/sessions-dialog.h"
#include "screens/shell/home-shell.h"
#include "services/account/auth.service.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/avatar-view.h"
#include "widgets/confirm-dialog.h"
#include "widgets/form-banner.h"
#include "widgets/snack-bar.h"
#include "widgets/text-view.h"

#include <optional>

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// These paths serve both to override replies and to look up recorded requests, so they must match
// what the client calls. kSessionsPath is also used as a prefix in revoke(), where a session id
// follows it.
const QString kMePath = QStringLiteral("/api/3001/user/me");
const QString kUploadPath = QStringLiteral("/api/3002/file/upload-file");
const QString kSetAvatarPath = QStringLiteral("/api/3001/user/me/set-avatar");
const QString kChangePasswordPath = QStringLiteral("/api/3001/user/me/change-password");
const QString kSessionsPath = QStringLiteral("/api/3001/user/me/sessions");
const QString kLogoutPath = QStringLiteral("/api/3001/auth/logout");
const QString kDemoId = QStringLiteral("u-1001");

// Gives a real encoded picture of one colour, since files that are not images are turned down
// before any upload. The returned byte array shares or copies the buffer's data, so it outlives
// the local buffer.
QByteArray png(QColor colour)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}
} // namespace

class AccountDialogsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // per row, with init() and cleanup() around each row.
    void profileShowsTheAccount_data();
    void profileShowsTheAccount();
    void profileLoadFailures_data();
    void profileLoadFailures();
    void changePhoto();
    void changePhotoFailures_data();
    void changePhotoFailures();
    void signOut_data();
    void signOut();

    void changePassword_data();
    void changePassword();
    void eachEyeRevealsItsOwnField();
    void confirmPassword_data();
    void confirmPassword();

    void sessionsLooks_data();
    void sessionsLooks();
    void formatTime_data();
    void formatTime();
    void sessionCardsWithoutAddressOrCurrentMark();
    void sessionsLoadFailure();
    void sessionsRefreshDropsALateList();
    void revoke_data();
    void revoke();

private:
    // Opens `dialog` over the page on top, an empty one when there is none, and keeps what it closes with;
    // false when the window never came on screen.
    bool open(QWidget *dialog, QSize size = {1100, 800});
    void type(const QString &field, const QString &text);
    void setLook(bool dark);
    QString bannerText(const QString &name) const;
    // Signs the demo account in (or `login`'s) and gives the session id.
    QString signInAs(const QString &login = QStringLiteral("demo"));

    // Tells whether the dialog opened last has closed (done) and with which value; open() replaces
    // it.
    std::shared_ptr<testing::Closed> _closed;
    // Shared by all tests of the class and deleted with it, so tests write the files they need
    // themselves rather than count on an earlier one.
    QTemporaryDir _files;
    QList<standin::DemoDevice> _devices; // as seeded
};

// Runs once, before any test can end a session, so the device list copied here is the seeded one
// that init() restores.
void AccountDialogsTest::initTestCase()
{
    _devices = _service.data().user.devices;
    // Toasts must still be up when changePhoto() and changePassword() read AppToast::current(),
    // even on a slow machine.
    AppToast::lifetime = 30s;
}

void AccountDialogsTest::init()
{
    // changePhotoFailures() and confirmPassword() shorten this timeout in some rows; without the
    // reset, later tests would inherit the short one.
    AuthService::timeout = 30s;
    // Sign-ins of earlier tests that were replaced rather than signed out would show as devices.
    for (standin::DemoSession &session : _service.data().auth.sessions)
        session.revoked = true;
    _service.data().user.devices = _devices;
    _service.clearOverrides();
    _service.clearRequests();
    // An unset path is what the chooser gives for a cancelled choice, so a test that wants a file
    // has to set one.
    _platform.imageChooser->path.reset();
    _platform.imageChooser->fails = false;
    _platform.imageChooser->prompts.clear();
    openWindow({1100, 800}, SnackBars::shown);
    _window->setPalette(AppColors::darkTheme());
    // Needed by revoke(), where ending this device's session must lead to the sign-in screen with
    // the expiry notice.
    AuthService::setOnSessionExpired(handleSessionExpired);
    // A fresh record keeps the pointer valid and not done, even for a test that has not opened a
    // dialog yet.
    _closed = std::make_shared<testing::Closed>();
}

// Puts back the account data that tests change. This comes before the QVERIFY, which leaves the
// function when it fails.
void AccountDialogsTest::cleanup()
{
    // The handler is removed before tearDown(), so an expiry reported during the teardown does not
    // reach it.
    AuthService::setOnSessionExpired(nullptr);
    standin::DemoData &data = _service.data();
    data.auth.accountByLogin(QStringLiteral("demo"))->password = QStringLiteral("demo1234");
    data.auth.accountByLogin(QStringLiteral("demo2fa"))->password = QStringLiteral("demo1234");
    // The fields are first name, last name, whether the address is confirmed, and the avatar's
    // file id, which is empty for no photo.
    data.user.profiles[kDemoId] = {QStringLiteral("Demo"), QStringLiteral("Trader"), true, {}};
    QVERIFY(tearDown());
    await(ThemeController::setDark(true));
}

// Sets the look in both places it is kept, the controller and the window's own palette. It can be
// called while a dialog is open, which the error tests do to take a second picture.
void AccountDialogsTest::setLook(bool dark)
{
    await(ThemeController::setDark(dark));
    _window->setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());
}

QString AccountDialogsTest::signInAs(const QString &login)
{
    standin::AuthData &auth = _service.data().auth;
    const auto tokens = auth.signIn(*auth.accountByLogin(login), QStringLiteral("Talvix/1.0 (X11; Linux)"));
    // The last argument keeps the sign-in from being remembered. confirmPassword() depends on this
    // when it checks whether the secure store holds an access token.
    await(AuthService::storeSession(tokens.accessToken, tokens.refreshToken, false));
    return AuthService::currentSessionId().value_or(QString());
}

bool AccountDialogsTest::open(QWidget *dialog, QSize size)
{
    _closed = openDialog(dialog, size);
    return QTest::qWaitForWindowExposed(_window.get());
}

// Replaces the field's content by real key events, so the dialog reacts as it does to a user. A
// failing QVERIFY2 leaves only this helper, not the test that called it.
void AccountDialogsTest::type(const QString &field, const QString &text)
{
    auto *edit = find<QLineEdit>(field);
    QVERIFY2(edit, qPrintable(field));
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Gives an empty string when the banner is missing as well as when it is hidden, so comparing with
// QString() means that no message is shown.
QString AccountDialogsTest::bannerText(const QString &name) const
{
    auto *banner = find<FormBanner>(name);
    return banner && banner->isVisibleTo(_window.get()) ? banner->text() : QString();
}

// --- Profile ---------------------------------------------------------------------------------------------

void AccountDialogsTest::profileShowsTheAccount_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("plain"); // no names, no photo, address not confirmed
    // The row names double as the names of the screenshots, so they must stay unique.
    QTest::newRow("profile-dark") << true << false;
    QTest::newRow("profile-light") << false << false;
    QTest::newRow("profile-plain-dark") << true << true;
    QTest::newRow("profile-plain-light") << false << true;
}

void AccountDialogsTest::profileShowsTheAccount()
{
    QFETCH(bool, dark);
    QFETCH(bool, plain);
    setLook(dark);
    // A reference, so the changes below reach the service's data. They have to be made before the
    // dialog opens and loads the profile.
    standin::DemoProfile &profile = _service.data().user.profiles[kDemoId];
    if (plain) {
        profile = {{}, {}, false, {}};
    } else {
        // The photo takes two entries: the file itself under an id, and that id in the profile.
        _service.data().user.files.insert(
            QStringLiteral("f-1"),
            {QStringLiteral("me.png"), QStringLiteral("image/png"), png(QColor(0xE0, 0x9F, 0x3E))});
        profile.avatar = QStringLiteral("f-1");
    }
    signInAs();
    QVERIFY(open(new ProfileDialog));

    // The sign-out button exists only once the profile has loaded, as profileLoadFailures()
    // confirms, so its arrival marks the moment when the texts can be read.
    QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("signOutButton")));
    // Without names the heading falls back to the login name "demo", while the full-name row shows
    // a dash instead.
    QCOMPARE(text(QStringLiteral("profileName")),
             plain ? QStringLiteral("demo") : QStringLiteral("Demo Trader"));
    QCOMPARE(text(QStringLiteral("profileUsername")), QStringLiteral("@demo"));
    QCOMPARE(text(QStringLiteral("profileEmail")), QStringLiteral("demo@talvix.app"));
    QCOMPARE(text(QStringLiteral("emailStatus")),
             plain ? QStringLiteral("Unverified") : QStringLiteral("Verified"));
    QCOMPARE(text(QStringLiteral("profileFullName")),
             plain ? QStringLiteral("—") : QStringLiteral("Demo Trader"));
    auto *avatar = find<AvatarView>(QStringLiteral("profileAvatar"));
    // The picture loads separately from the profile. Waiting for the end of loading matters most
    // for the plain rows, where "no picture" would also hold while one was still on its way.
    QTRY_VERIFY(!avatar->isLoading());
    QCOMPARE(avatar->hasPicture(), !plain);
    testing::saveShot(_window.get(), QString::fromLatin1(QTest::currentDataTag()));
}

// "refused" is a service that answers with status 500; "no reply" is one that can't be reached.
// The two must give different messages.
void AccountDialogsTest::profileLoadFailures_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << true
                             << QStringLiteral(
                                    "Could not load your profile. If this keeps happening, sign out and "
                                    "sign in again.");
    QTest::newRow("no reply") << false << QStringLiteral("Connection error. Check your server.");
}

// Without a profile the dialog offers "Retry", which loads it.
void AccountDialogsTest::profileLoadFailures()
{
    QFETCH(bool, reachable);
    QFETCH(QString, error);
    signInAs();
    if (reachable)
        _service.override("GET", kMePath, Reply::message(500, QStringLiteral("down")));
    else
        reachNobody();
    QVERIFY(open(new ProfileDialog));

    // Without a profile the dialog has a retry button and no sign-out button.
    QTRY_COMPARE(bannerText(QStringLiteral("profileError")), error);
    QVERIFY(find<QAbstractButton>(QStringLiteral("retryButton")));
    QVERIFY(!find<QAbstractButton>(QStringLiteral("signOutButton")));
    if (reachable)
        testing::saveShot(_window.get(), QStringLiteral("profile-load-error"));

    // Undoes both kinds of failure whichever row is running, so the retry meets a working service.
    _service.clearOverrides();
    reachStandIn();
    click(QStringLiteral("retryButton"));
    QTRY_COMPARE(text(QStringLiteral("profileName")), QStringLiteral("Demo Trader"));
    QCOMPARE(bannerText(QStringLiteral("profileError")), QString());
}

// The chosen image is uploaded and made the avatar; the dialog says so and shows it.
void AccountDialogsTest::changePhoto()
{
    // A real file is needed because the dialog gets only a path from the chooser. It is closed
    // before use so that all bytes are on disk.
    const QString path = _files.filePath(QStringLiteral("portrait.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png(QColor(0x3E, 0xA0, 0xE0)));
    file.close();
    _platform.imageChooser->path = path;
    signInAs();
    QVERIFY(open(new ProfileDialog));
    QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("changePhotoButton")));

    click(QStringLiteral("changePhotoButton"));

    // The toast comes after the second call, which makes the uploaded file the avatar, so the
    // service's profile can be read right away.
    QTRY_VERIFY(AppToast::current());
    QCOMPARE(AppToast::current()->accessibleName(), QStringLiteral("Profile photo updated"));
    QCOMPARE(_platform.imageChooser->prompts, QStringList{QStringLiteral("Choose a profile photo")});
    const QString fileId = _service.data().user.profiles.value(kDemoId).avatar;
    QVERIFY(!fileId.isEmpty());
    // init() clears the recorded requests, so the first upload found is the one made by this test.
    QCOMPARE(_service.requestsTo(kUploadPath).first().body[QStringLiteral("mimeType")].toString(),
             QStringLiteral("image/png"));
    AvatarView *avatar = nullptr;
    // The view is looked up anew on each try, so no pointer from before the change is used.
    QTRY_VERIFY((avatar = find<AvatarView>(QStringLiteral("profileAvatar"))) && avatar->hasPicture());
    QVERIFY(find<QAbstractButton>(QStringLiteral("changePhotoButton"))->isEnabled());
}

// The uploads column tells how far each case gets: 0 when it stops at the file or the chooser, 1
// when the upload request reached the service.
void AccountDialogsTest::changePhotoFailures_data()
{
    QTest::addColumn<QString>("chosen");   // what the chooser gives: "" cancelled, "!" no chooser
    QTest::addColumn<QString>("override"); // a call that answers otherwise
    QTest::addColumn<QString>("error");    // empty: nothing shown
    QTest::addColumn<int>("uploads");

    QTest::newRow("cancelled") << ""
                               << ""
                               << "" << 0;
    QTest::newRow("no chooser") << "!"
                                << ""
                                << "Changing the photo is only supported on desktop for now." << 0;
    // The name ends in .png but the content is plain text, so the refusal rests on the content and
    // comes before any request.
    QTest::newRow("not an image") << "notes.png"
                                  << ""
                                  << "Photo upload failed." << 0;
    QTest::newRow("upload refused") << "portrait.png"
                                    << "upload"
                                    << "Photo upload failed." << 1;
    // The upload itself succeeds and is counted; only the following call that sets the avatar
    // fails, which has its own message.
    QTest::newRow("avatar refused") << "portrait.png"
                                    << "set-avatar"
                                    << "Could not save the new photo." << 1;
    // No test writes missing.png, so the path leads to no file. The dialog answers with the
    // connection message although nothing is sent.
    QTest::newRow("unreadable file") << "missing.png"
                                     << ""
                                     << "Connection error. Check your server." << 0;
    QTest::newRow("upload without reply") << "portrait.png"
                                          << "upload late"
                                          << "Connection error. Check your server." << 1;
}

void AccountDialogsTest::changePhotoFailures()
{
    QFETCH(QString, chosen);
    QFETCH(QString, override);
    QFETCH(QString, error);
    QFETCH(int, uploads);
    QFile notes(_files.filePath(QStringLiteral("notes.png")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    QFile portrait(_files.filePath(QStringLiteral("portrait.png")));
    QVERIFY(portrait.open(QIODevice::WriteOnly));
    portrait.write(png(Qt::red));
    portrait.close();
    // "!" makes the chooser itself fail, while an empty choice leaves the path unset, as when the
    // user cancels. Other values name a file in the temporary directory.
    _platform.imageChooser->fails = chosen == QLatin1String("!");
    if (!chosen.isEmpty() && !_platform.imageChooser->fails)
        _platform.imageChooser->path = _files.filePath(chosen);
    if (override == QLatin1String("upload"))
        _service.override("POST", kUploadPath, Reply::message(413, QStringLiteral("too large")));
    // The answer takes 3 s and the timeout is cut to 1 s further down, so the client gives up
    // first. The service has recorded the request by then, hence one upload in that row.
    if (override == QLatin1String("upload late"))
        _service.override("POST", kUploadPath, Reply{.status = 201, .delay = 3s});
    if (override == QLatin1String("set-avatar"))
        _service.override("POST", kSetAvatarPath, Reply::message(500, QStringLiteral("down")));
    signInAs();
    QVERIFY(open(new ProfileDialog));
    QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("changePhotoButton")));
    // Short only for the upload: on a busy machine the profile itself may take longer.
    if (override == QLatin1String("upload late"))
        AuthService::timeout = 1s;

    // The badge on the picture is the second way to change the photo; changePhoto() uses the
    // button.
    click(QStringLiteral("cameraBadge"));

    // The prompt is recorded even when the chooser is cancelled or fails, so this wait ends in
    // every row.
    QTRY_COMPARE(_platform.imageChooser->prompts.size(), 1);
    if (override == QLatin1String("upload late")) {
        // While the photo is on its way neither the badge nor the button takes a click.
        auto *uploading = find<QAbstractButton>(QStringLiteral("changePhotoButton"));
        QTRY_COMPARE(uploading->text(), QStringLiteral("Uploading…"));
        QVERIFY(!uploading->isEnabled());
        QVERIFY(!find<QWidget>(QStringLiteral("cameraBadge"))->isEnabled());
    }
    // A cancelled choice gives no event to wait for, so the test allows a short pause for a
    // message to turn up and then checks that none did.
    if (error.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(bannerText(QStringLiteral("profileError")), QString());
    } else {
        QTRY_COMPARE(bannerText(QStringLiteral("profileError")), error);
    }
    // After a failure the button must be usable again with its usual text, so that the user can
    // try once more.
    auto *change = find<QAbstractButton>(QStringLiteral("changePhotoButton"));
    QTRY_VERIFY(change->isEnabled());
    QCOMPARE(change->text(), QStringLiteral("Change photo"));
    QCOMPARE(_service.requestsTo(kUploadPath).size(), uploads);
    // The profile starts without a photo and none of these failures may give it one, not even when
    // the file was uploaded and only the second call was refused.
    QVERIFY(_service.data().user.profiles.value(kDemoId).avatar.isEmpty());
    if (QTest::currentDataTag() == QByteArray("avatar refused"))
        testing::saveShot(_window.get(), QStringLiteral("profile-photo-error"));
}

void AccountDialogsTest::signOut_data()
{
    QTest::addColumn<bool>("dismissed");
    QTest::newRow("dialog open") << false;
    QTest::newRow("dialog dismissed while the sign-out request runs") << true;
}

// Signing out leaves the sign-in screen as the only page, without the expiry notice, also when the dialog
// was dismissed before the service answered.
void AccountDialogsTest::signOut()
{
    QFETCH(bool, dismissed);
    const QString session = signInAs();
    // The delay keeps the sign-out request running long enough for the dialog to be dismissed
    // while it is pending.
    _service.override("POST", kLogoutPath, Reply{.status = 200, .body = "{}", .delay = 300ms});
    // A real page lies below the dialog, so the test can tell that signing out clears the whole
    // stack and not just the dialog.
    QVERIFY(showPage(new HomeShell(Tab::dashboard), {1100, 800}));
    QVERIFY(open(new ProfileDialog));
    QTRY_VERIFY(find<QAbstractButton>(QStringLiteral("signOutButton")));

    click(QStringLiteral("signOutButton"));
    // The point (5, 5) is in the corner of the top route, outside the centred dialog, so the click
    // dismisses it.
    if (dismissed)
        QTest::mouseClick(_navigator->top(), Qt::LeftButton, {}, QPoint(5, 5));

    QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
    QCOMPARE(_navigator->routes().size(), 1);
    QVERIFY(!await(AuthService::getToken()));
    // Exactly one sign-out must reach the service, and it must be for the session created above.
    // It may arrive after the sign-in screen shows, hence the wait.
    QTRY_COMPARE(testing::signOutsOf(_service, session).size(), 1);
    QVERIFY(!scaffoldMessengerKey().current()->current());
}

// --- Password dialogs ------------------------------------------------------------------------------------

void AccountDialogsTest::changePassword_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("state"); // "signed out", "no reply" or nothing special
    QTest::addColumn<QString>("error"); // empty: changed
    QTest::addColumn<bool>("sent");

    const QString current = QStringLiteral("demo1234");
    // Takes plain C strings for the state and the message to keep the rows short, and converts
    // them to the QString type the columns were declared with.
    const auto row = [&](const char *tag, const QString &typed, const QString &next,
                         const QString &confirmation, const char *state, const char *error, bool sent) {
        QTest::newRow(tag) << typed << next << confirmation << QString::fromLatin1(state)
                           << QString::fromUtf8(error) << sent;
    };
    // The shortest password allowed. Together with the rows for 7, 128 and 129 characters it pins
    // both ends of the range, 8 to 128 inclusive.
    const QString eight = QStringLiteral("abcdefgh");
    row("changed", current, eight, eight, "", "", true);
    row("128 characters", current, QString(128, QLatin1Char('p')), QString(128, QLatin1Char('p')), "", "",
        true);
    // Blanks are kept, not trimmed: " pass word " has 11 characters and must be stored with all of
    // them.
    row("blanks count", current, QStringLiteral(" pass word "), QStringLiteral(" pass word "), "", "", true);
    row("empty confirmation", current, eight, QString(), "", "Please fill in all fields.", false);
    row("7 characters", current, QStringLiteral("abcdefg"), QStringLiteral("abcdefg"), "",
        "New password must be at least 8 characters.", false);
    row("129 characters", current, QString(129, QLatin1Char('p')), QString(129, QLatin1Char('p')), "",
        "New password must be at most 128 characters.", false);
    row("same as now", current, current, current, "",
        "The new password must be different from the current one.", false);
    row("trailing blank", current, eight, eight + QLatin1Char(' '), "", "New passwords do not match.", false);
    // This can be found out only by the service, so it is the one refused row with a request; the
    // others are stopped before anything is sent to it.
    row("wrong current password", QStringLiteral("demo12345"), eight, eight, "",
        "Current password is incorrect", true);
    row("signed out", current, eight, eight, "signed out", "Session expired. Please sign in again.", false);
    row("no reply", current, eight, eight, "no reply", "Connection error. Check your server.", false);
}

void AccountDialogsTest::changePassword()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(QString, confirmation);
    QFETCH(QString, state);
    QFETCH(QString, error);
    QFETCH(bool, sent);
    if (state != QLatin1String("signed out"))
        signInAs();
    if (state == QLatin1String("no reply"))
        reachNobody();
    QVERIFY(open(new ChangePasswordDialog));

    type(QStringLiteral("currentPasswordField"), current);
    type(QStringLiteral("newPasswordField"), next);
    type(QStringLiteral("confirmPasswordField"), confirmation);
    // Return in the last field submits the form, so the update button is not needed for it.
    QTest::keyClick(find<QLineEdit>(QStringLiteral("confirmPasswordField")), Qt::Key_Return);

    // A function rather than a stored list, so that each use reads the requests recorded up to
    // that moment.
    const auto requests = [this] { return _service.requestsTo(kChangePasswordPath); };
    if (error.isEmpty()) {
        QTRY_VERIFY(_closed->done);
        QCOMPARE(_closed->value, std::optional<QVariant>(true));
        QCOMPARE(AppToast::current()->accessibleName(), QStringLiteral("Password changed successfully"));
        QCOMPARE(requests().first().body[QStringLiteral("newPassword")].toString(), next);
        // The service must hold exactly what was typed, which is how trimmed blanks or a cut-off
        // 128th character would show up.
        QCOMPARE(_service.data().auth.accountByLogin(QStringLiteral("demo"))->password, next);
        return;
    }
    // A refused change leaves the dialog open, keeps what was typed and leaves the button enabled,
    // so the user can correct the entry.
    QTRY_COMPARE(bannerText(QStringLiteral("changePasswordError")), error);
    QVERIFY(!_closed->done);
    QVERIFY(find<QAbstractButton>(QStringLiteral("updatePasswordButton"))->isEnabled());
    QCOMPARE(find<QLineEdit>(QStringLiteral("newPasswordField"))->text(), next);
    QCOMPARE(requests().size(), sent ? 1 : 0);
    if (QTest::currentDataTag() == QByteArray("wrong current password")) {
        testing::saveShot(_window.get(), QStringLiteral("change-password-error-dark"));
        setLook(false);
        testing::saveShot(_window.get(), QStringLiteral("change-password-error-light"));
    }
}

// Checks that the three visibility buttons work independently: after the second one is clicked,
// the new password is readable while the current one and the confirmation stay masked.
void AccountDialogsTest::eachEyeRevealsItsOwnField()
{
    signInAs();
    QVERIFY(open(new ChangePasswordDialog));
    const QStringList fields{QStringLiteral("currentPasswordField"), QStringLiteral("newPasswordField"),
                             QStringLiteral("confirmPasswordField")};
    for (const QString &field : fields) {
        // The button's object name is the field's name with a suffix, for example
        // "newPasswordFieldVisibility".
        click(field + QStringLiteral("Visibility"));
        for (const QString &other : fields)
            QCOMPARE(find<QLineEdit>(other)->echoMode() == QLineEdit::Normal, other == field);
        // Hides the field again, so that the next round starts with all three masked.
        click(field + QStringLiteral("Visibility"));
        QCOMPARE(find<QLineEdit>(field)->echoMode(), QLineEdit::Password);
    }
}

void AccountDialogsTest::confirmPassword_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("state"); // "no profile", "no reply" or nothing special
    QTest::addColumn<QString>("error"); // empty: confirmed

    QTest::newRow("confirmed") << "demo"
                               << "demo1234"
                               << ""
                               << "";
    // For this account the right password is enough: the dialog closes as confirmed without asking
    // for the second factor.
    QTest::newRow("with a second factor, confirmed without it") << "demo2fa"
                                                                << "demo1234"
                                                                << ""
                                                                << "";
    QTest::newRow("wrong") << "demo"
                           << "demo12345"
                           << ""
                           << "Incorrect password.";
    // The password is checked as typed. A trailing blank makes it a wrong one and is not removed.
    QTest::newRow("trailing blank") << "demo"
                                    << "demo1234 "
                                    << ""
                                    << "Incorrect password.";
    QTest::newRow("empty") << "demo"
                           << ""
                           << ""
                           << "Enter your password.";
    QTest::newRow("no profile") << "demo"
                                << "demo1234"
                                << "no profile"
                                << "Could not read your account. Try again.";
    QTest::newRow("no reply") << "demo"
                              << "demo1234"
                              << "no reply"
                              << "Connection error. Check your server.";
}

// The password is proved by a remembered sign-in with it; a second factor is not asked for.
void AccountDialogsTest::confirmPassword()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, state);
    QFETCH(QString, error);
    signInAs(account);
    if (state == QLatin1String("no profile"))
        _service.override("GET", kMePath, Reply::message(500, QStringLiteral("down")));
    // The login answer is delayed by 3 s, far beyond the 200 ms timeout set below, so the check
    // ends without a reply.
    if (state == QLatin1String("no reply"))
        _service.override("POST", QStringLiteral("/api/3001/auth/login"), Reply{.status = 200, .delay = 3s});
    QVERIFY(open(new ConfirmPasswordDialog, {900, 700}));
    // The dialog has to put the focus in the password field by itself; the test does not click
    // there first.
    QTRY_COMPARE(QApplication::focusWidget(), find<QWidget>(QStringLiteral("confirmPasswordField")));
    // Short only for the password check: the profile, asked for when the dialog opened, keeps its own.
    if (state == QLatin1String("no reply"))
        AuthService::timeout = 200ms;
    type(QStringLiteral("confirmPasswordField"), password);

    // A "Confirm" before the profile has arrived asks to try again; the user does.
    const QString unread = QStringLiteral("Could not read your account. Try again.");
    // Polled by QTRY_VERIFY, so each failed try may press "Confirm" once more. It ends when the
    // dialog has closed or shows a message other than the one about the unread account. A disabled
    // button is left alone, which keeps a running check from being sent twice.
    const auto answered = [&] {
        const QString shown = text(QStringLiteral("confirmPasswordError"));
        if (_closed->done || (!shown.isEmpty() && shown != unread))
            return true;
        if (auto *confirm = find<QAbstractButton>(QStringLiteral("confirmButton"));
            confirm && confirm->isEnabled())
            QTest::mouseClick(confirm, Qt::LeftButton);
        return false;
    };
    // Here the message about the unread account is the expected result, so answered() would never
    // be satisfied. The test waits for the profile request instead and presses the button once.
    if (state == QLatin1String("no profile")) {
        QTRY_COMPARE(_service.requestsTo(kMePath).size(), 1);
        QTest::qWait(50); // its refusal reaches the dialog (the text is the same before)
        click(QStringLiteral("confirmButton"));
    } else {
        QTRY_VERIFY(answered());
    }

    if (error.isEmpty()) {
        QTRY_VERIFY(_closed->done);
        QCOMPARE(_closed->value, std::optional<QVariant>(true));
        // A full sign-in is stored and remembered; a second factor's answer stores nothing.
        QCOMPARE(_platform.secureStore->items.contains(AuthService::kAccessTokenItem), account == "demo");
        return;
    }
    // A failed check leaves the dialog open with the typed password still in the field and the
    // button enabled.
    QTRY_COMPARE(text(QStringLiteral("confirmPasswordError")), error);
    QVERIFY(!_closed->done);
    QCOMPARE(find<QLineEdit>(QStringLiteral("confirmPasswordField"))->text(), password);
    QVERIFY(find<QAbstractButton>(QStringLiteral("confirmButton"))->isEnabled());
    if (QTest::currentDataTag() == QByteArray("wrong")) {
        testing::saveShot(_window.get(), QStringLiteral("confirm-password-error-dark"));
        setLook(false);
        testing::saveShot(_window.get(), QStringLiteral("confirm-password-error-light"));
        // Cancelling closes the dialog with false, which callers can tell from the true of a
        // confirmed password.
        click(QStringLiteral("cancelButton"));
        QTRY_VERIFY(_closed->done);
        QCOMPARE(_closed->value, std::optional<QVariant>(false));
    }
}

// --- Sessions --------------------------------------------------------------------------------------------

void AccountDialogsTest::sessionsLooks_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("sessions-dark") << true;
    QTest::newRow("sessions-light") << false;
}

// This device and the two seeded ones; only this one carries the "Current" mark.
void AccountDialogsTest::sessionsLooks()
{
    QFETCH(bool, dark);
    setLook(dark);
    const QString session = signInAs();
    QVERIFY(open(new SessionsDialog));

    // Three cards are this sign-in and the two seeded devices. The count holds only because init()
    // revokes the sessions left by earlier tests.
    QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 3);
    const auto cards = _window->findChildren<QWidget *>(QStringLiteral("sessionCard"));
    // The current device comes first in the list, a position that the card numbers in revoke()
    // rely on.
    QCOMPARE(cards.first()->accessibleName(), QStringLiteral("Talvix/1.0 (X11; Linux)"));
    QCOMPARE(cards.first()->findChildren<TextView *>(QStringLiteral("currentPill")).size(), 1);
    QCOMPARE(cards.at(1)->findChildren<TextView *>(QStringLiteral("currentPill")).size(), 0);
    QCOMPARE(cards.at(1)->findChild<TextView *>(QStringLiteral("sessionAddress"))->text(),
             QStringLiteral("203.0.113.24"));
    // Only the start of the text is compared, as the time itself is covered by formatTime().
    QVERIFY(cards.at(1)
                ->findChild<TextView *>(QStringLiteral("sessionTime"))
                ->text()
                .startsWith(QStringLiteral("Last active ")));
    testing::saveShot(_window.get(), QString::fromLatin1(QTest::currentDataTag()));
}

// The year appears only when it differs from that of the reference date, 20 June 2024. A date of 5
// March 2024 at 9:07 gives "Mar 5, 09:07", while 30 November 2023 gives "Nov 30 2023, 00:05".
void AccountDialogsTest::formatTime_data()
{
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QDateTime>("lastActive"); // invalid: never active since
    QTest::addColumn<QString>("shown");

    const QDateTime now(QDate(2024, 6, 20), QTime(12, 0));
    QTest::newRow("active this year")
        << QDateTime(QDate(2024, 1, 2), QTime(8, 0)) << QDateTime(QDate(2024, 3, 5), QTime(9, 7))
        << QStringLiteral("Last active Mar 5, 09:07");
    // An invalid second date stands for a session with no recorded activity; the text then starts
    // with "Created" and uses the creation date.
    QTest::newRow("created in an earlier year")
        << QDateTime(QDate(2022, 12, 31), QTime(23, 59)) << QDateTime()
        << QStringLiteral("Created Dec 31 2022, 23:59");
    QTest::newRow("active in an earlier year")
        << QDateTime(QDate(2023, 5, 1), QTime(0, 0)) << QDateTime(QDate(2023, 11, 30), QTime(0, 5))
        << QStringLiteral("Last active Nov 30 2023, 00:05");
}

void AccountDialogsTest::formatTime()
{
    QFETCH(QDateTime, created);
    QFETCH(QDateTime, lastActive);
    QFETCH(QString, shown);
    UserSession session;
    session.createdAt = created;
    if (lastActive.isValid())
        session.lastActiveAt = lastActive;
    // The current time is passed in, so the expected texts do not depend on the day the test runs.
    QCOMPARE(SessionsDialog::formatTime(session, QDateTime(QDate(2024, 6, 20), QTime(12, 0))), shown);
}

// Without a session id in the token no card is marked; a session without an address shows "Unknown IP".
void AccountDialogsTest::sessionCardsWithoutAddressOrCurrentMark()
{
    signInAs();
    const QString id = *AuthService::currentSessionId();
    // The one listed session has an id that differs from the signed-in one, so its card gets no
    // mark. It also lacks an address and a device and has a creation date that can't be parsed,
    // yet the card must still appear, with fallback texts.
    _service.override("GET", kSessionsPath,
                      Reply::json(QJsonObject{
                          {QStringLiteral("sessions"),
                           QJsonArray{QJsonObject{{QStringLiteral("sessionId"), QStringLiteral("other")},
                                                  {QStringLiteral("createdAt"), QStringLiteral("x")}}}}}));
    QVERIFY(open(new SessionsDialog));

    QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 1);
    QCOMPARE(text(QStringLiteral("sessionAddress")), QStringLiteral("Unknown IP"));
    QCOMPARE(text(QStringLiteral("sessionDevice")), QStringLiteral("Unknown device"));
    QVERIFY(!find<TextView>(QStringLiteral("currentPill")));
    // Makes sure the ids really differ; if they were equal, a missing mark would mean something
    // else.
    QVERIFY(id != QStringLiteral("other"));
}

void AccountDialogsTest::sessionsLoadFailure()
{
    signInAs();
    _service.override("GET", kSessionsPath, Reply::message(500, QStringLiteral("down")));
    // Created before the dialog opens, because the failure may be announced as soon as loading
    // ends.
    QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
    QVERIFY(open(new SessionsDialog));

    QTRY_COMPARE(text(QStringLiteral("sessionsError")), QStringLiteral("Could not load sessions."));
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.at(0).at(1).toString(), QStringLiteral("Could not load sessions."));
    testing::saveShot(_window.get(), QStringLiteral("sessions-load-error"));
    _service.clearOverrides();
    click(QStringLiteral("retryButton"));
    QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 3);
    QCOMPARE(text(QStringLiteral("sessionsError")), QString());
}

// A refresh while the first list is on its way: the first, answering last, is never shown.
void AccountDialogsTest::sessionsRefreshDropsALateList()
{
    signInAs();
    int asked = 0;
    // Each request gets its own answer: the first names "Late device" and comes after 400 ms, the
    // second names "Fresh device" and comes at once. The answers therefore arrive in the reverse
    // order of the requests.
    _service.override("GET", kSessionsPath, [&asked](const standin::RecordedRequest &) {
        const QString device = ++asked == 1 ? QStringLiteral("Late device") : QStringLiteral("Fresh device");
        const QJsonObject session{{QStringLiteral("sessionId"), device},
                                  {QStringLiteral("deviceInfo"), device},
                                  {QStringLiteral("createdAt"), QStringLiteral("2024-06-01T10:00:00Z")}};
        Reply reply = Reply::json(QJsonObject{{QStringLiteral("sessions"), QJsonArray{session}}});
        reply.delay = asked == 1 ? 400ms : 0ms;
        return reply;
    });
    QVERIFY(open(new SessionsDialog));
    // The first request must have reached the service before the refresh is clicked, otherwise the
    // counter could not tell the two apart.
    QTRY_COMPARE(asked, 1);
    click(QStringLiteral("sessionsRefreshButton"));

    QTRY_COMPARE(text(QStringLiteral("sessionDevice")), QStringLiteral("Fresh device"));
    // 600 ms is longer than the first answer's 400 ms delay, so a late list that replaced the
    // fresh one would be visible by now.
    QTest::qWait(600); // the first list has come back meanwhile
    QCOMPARE(asked, 2);
    QCOMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 1);
    QCOMPARE(text(QStringLiteral("sessionDevice")), QStringLiteral("Fresh device"));
}

// The question depends on the card: ending another device asks about revoking a session, ending
// this one asks about logging out.
void AccountDialogsTest::revoke_data()
{
    QTest::addColumn<int>("card");       // 0 is this device
    QTest::addColumn<QString>("answer"); // "revoke", "cancel" or "refused"
    QTest::addColumn<bool>("dismissed"); // the dialog is closed while the call runs
    QTest::addColumn<QString>("question");

    const QString other = QStringLiteral("Revoke this session?");
    const QString self = QStringLiteral("Log out this device?");
    QTest::newRow("another device") << 1 << "revoke" << false << other;
    QTest::newRow("cancelled") << 1 << "cancel" << false << other;
    QTest::newRow("refused") << 1 << "refused" << false << other;
    QTest::newRow("this device") << 0 << "revoke" << false << self;
    QTest::newRow("this device, dialog closed while ending") << 0 << "revoke" << true << self;
}

// Ending another device's session removes its card; ending this one signs out here too and shows the
// sign-in screen with the expiry notice, even when the dialog was closed before the service answered.
void AccountDialogsTest::revoke()
{
    QFETCH(int, card);
    QFETCH(QString, answer);
    QFETCH(bool, dismissed);
    QFETCH(QString, question);
    signInAs();
    // ":id" is the route's placeholder; the handler below reads the actual id with
    // request.param().
    const QString revokePath = QStringLiteral("/api/3001/user/me/sessions/:id");
    if (answer == QLatin1String("refused"))
        _service.override("DELETE", revokePath, Reply::message(404, QStringLiteral("Session not found")));
    if (dismissed)
        _service.override("DELETE", revokePath, [this](const standin::RecordedRequest &request) {
            _service.data().auth.session(request.param(QStringLiteral("id")))->revoked = true;
            return Reply{.status = 200, .body = "{}", .delay = 300ms};
        });
    QVERIFY(open(new SessionsDialog));
    QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 3);
    QWidget *target = _window->findChildren<QWidget *>(QStringLiteral("sessionCard")).at(card);
    // Kept as a copy, because the card may be gone by the time the remaining ones are compared
    // with it.
    const QString device = target->accessibleName();
    // Each card's button says which device it ends.
    QSet<QString> ends;
    for (const QWidget *each : _window->findChildren<QWidget *>(QStringLiteral("sessionCard"))) {
        const QString name =
            each->findChild<QAbstractButton *>(QStringLiteral("revokeButton"))->accessibleName();
        // The name may go on after the device, but all three must differ, which the size of the
        // set confirms below.
        QVERIFY2(name.startsWith(QStringLiteral("Revoke session on ") + each->accessibleName()),
                 qPrintable(name));
        ends << name;
    }
    QCOMPARE(ends.size(), 3);

    // The button is looked up inside the chosen card, since the buttons of all cards share one
    // object name.
    QTest::mouseClick(target->findChild<QAbstractButton *>(QStringLiteral("revokeButton")), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<ConfirmDialog *>(top()));
    QCOMPARE(top()->findChild<TextView *>(QStringLiteral("dialogTitle"))->text(), question);
    if (card == 0)
        testing::saveShot(_window.get(), QStringLiteral("sessions-confirm-current"));
    click(answer == QLatin1String("cancel") ? QStringLiteral("confirmCancelButton")
                                            : QStringLiteral("confirmActionButton"));
    if (dismissed) {
        // The spinner shows that the call is running. Closing the dialog only then is what makes
        // this the case of an answer arriving after it has gone.
        QTRY_VERIFY(find<QWidget>(QStringLiteral("revokeSpinner")));
        click(QStringLiteral("sessionsCloseButton"));
    }

    // Counts the requests that end a session. The path is compared as a prefix because the
    // session's id follows it, and each match adds 1.
    const auto deleted = [this] {
        int count = 0;
        for (const auto &request : _service.requests())
            count += request.method == "DELETE" && request.path.startsWith(kSessionsPath);
        return count;
    };
    // Cancelling must send nothing and keep all cards. No event marks that, so a short pause
    // precedes the check.
    if (answer == QLatin1String("cancel")) {
        QTest::qWait(50);
        QCOMPARE(deleted(), 0);
        QCOMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 3);
        return;
    }
    if (answer == QLatin1String("refused")) {
        // The refusal appears in a snack bar in the app's own words, not the service's "Session
        // not found", and the card stays.
        QTRY_VERIFY(scaffoldMessengerKey().current()->current());
        QCOMPARE(scaffoldMessengerKey().current()->current()->text(),
                 QStringLiteral("Session not found or already ended."));
        QCOMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 3);
        testing::saveShot(_window.get(), QStringLiteral("sessions-revoke-refused"));
        return;
    }
    if (card != 0) {
        // Ending another device removes just its card, and the token check confirms that this
        // device remains signed in.
        QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("sessionCard")).size(), 2);
        for (QWidget *left : _window->findChildren<QWidget *>(QStringLiteral("sessionCard")))
            QVERIFY(left->accessibleName() != device);
        QVERIFY(await(AuthService::getToken()));
        return;
    }
    // Ending this device leaves the sign-in screen as the only page and no token. Unlike in
    // signOut(), the expiry notice is expected here.
    QTRY_VERIFY(qobject_cast<LoginScreen *>(top()));
    QCOMPARE(_navigator->routes().size(), 1);
    QVERIFY(!await(AuthService::getToken()));
    QTRY_VERIFY(scaffoldMessengerKey().current()->current());
    QCOMPARE(scaffoldMessengerKey().current()->current()->text(),
             QStringLiteral("Your session expired. Please sign in again."));
    // One confirmation must lead to one request, also when the dialog was closed in between.
    QCOMPARE(deleted(), 1);
}

} // namespace talvix

TALVIX_TEST(talvix::AccountDialogsTest);
#include "account-dialogs-test.moc"
