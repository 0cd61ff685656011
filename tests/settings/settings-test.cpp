#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "autostart-entry.h"
#include "core/method-channel.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/settings/login-activity-tab.h"
#include "screens/settings/setting-row.h"
#include "screens/settings/settings-screen.h"
#include "screens/shell/home-shell.h"
#include "services/account/auth.service.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/biometric-lock.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/form-banner.h"
#include "widgets/form-focus.h"
#include "widgets/navigator.h"
#include "widgets/progress-ring.h"
#include "widgets/switch-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/theme-toggle.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;
using testing::AccessibleNode;

namespace {
const QString kStatusPath = QStringLiteral("/api/3001/auth/2fa/status");
const QString kDisablePath = QStringLiteral("/api/3001/auth/2fa/disable");
const QString kLogsPath = QStringLiteral("/api/3001/user/me/login-logs");
// The preference is read straight from the fake platform, so that touchId() can tell a value that
// was never written from one written as false.
const QString kEnabledKey = QStringLiteral("biometric_lock_enabled");

// A history of `count` sign-ins served 20 a page; `slow` pages answer only after their delay.
standin::Handler historyOf(int count, QHash<int, std::chrono::milliseconds> slow = {})
{
    // Both arguments are captured by value because the handler is called long after this function
    // has returned.
    return [count, slow](const RecordedRequest &request) {
        // Pages count from 1. With 45 sign-ins, page 3 starts at index 40 and ends after index 44,
        // giving five rows, and the page count is (45 + 19) / 20 = 3.
        const int page = request.query.queryItemValue(QStringLiteral("page")).toInt();
        QJsonArray rows;
        for (int i = (page - 1) * 20; i < count && rows.size() < 20; ++i)
            rows.append(QJsonObject{{QStringLiteral("loginAt"), QStringLiteral("2024-03-05T09:07:00Z")},
                                    {QStringLiteral("success"), i % 3 != 0},
                                    {QStringLiteral("ipAddress"), QStringLiteral("10.0.0.%1").arg(i)},
                                    {QStringLiteral("userAgent"), QStringLiteral("Agent %1").arg(i)}});
        // The total is that of the whole history and not of this page, so the count shown can be
        // 45 while only 20 rows have come.
        Reply reply = Reply::json(QJsonObject{{QStringLiteral("data"), rows},
                                              {QStringLiteral("total"), count},
                                              {QStringLiteral("page"), page},
                                              {QStringLiteral("pages"), (count + 19) / 20}});
        // A page that is not listed in the map answers without delay.
        reply.delay = slow.value(page, 0ms);
        return reply;
    };
}

// Builds a matcher for testing::findAccessible(): role and name must both match exactly, and an
// invisible node is passed over, so a hidden control of the same name does not count.
auto shown(QAccessible::Role role, const QString &name)
{
    return [role, name](const AccessibleNode &node) {
        return node.role == role && node.name == name && !node.state.invisible;
    };
}
} // namespace

// Qt Test calls the private slots by name: initTestCase() once, init() and cleanup() around every
// data row, and each _data slot before the test it feeds. The remaining helpers are kept out of
// the slots, since Qt Test would otherwise run them as tests.
class SettingsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsOpenTheirPages_data();
    void rowsOpenTheirPages();
    void changedPasswordIsReported();
    void twoFactorReloadsAfterSetUpAndSwitchOff();
    void twoFactorStatusWithoutReply();
    void twoFactorChecking();
    void switchOff_data();
    void switchOff();
    void switchingCodeModeKeepsTheCode();
    void launchOnLogin_data();
    void launchOnLogin();
    void touchId_data();
    void touchId();
    void loginActivityPaging();
    void loginActivityStates_data();
    void loginActivityStates();
    void loginActivityReadFromTheKeyboard();
    void reloadDropsALateFurtherPage();
    void formatting_data();
    void formatting();
    void readOutToScreenReaders();
    void looks_data();
    void looks();

private:
    // The home shell on its settings tab over a page, in a window of `size`.
    SettingsScreen *open(QSize size = {1100, 860});
    // Gives null when no row has the title.
    SettingRow *row(const QString &title) const;
    // Needs a row of that title, as the result of row() is used without a check; gives null for a
    // row without a switch.
    SwitchButton *switchOf(const QString &title) const { return row(title)->findChild<SwitchButton *>(); }
    // Replaces the text of the named field. A missing field records a failure and returns from
    // this helper only, so the calling test goes on with its next line.
    void type(const QString &field, const QString &text);
    // Opens the switch-off dialog from the settings of an account with the second factor on.
    bool openSwitchOff();

    // Found inside the window by open() and not owned here; a test has to call open() before using
    // it.
    SettingsScreen *_screen = nullptr;
};

void SettingsTest::initTestCase()
{
    // QSignalSpy can store a signal's arguments only if their types are known to the meta-type
    // system.
    qRegisterMetaType<QWidget *>();
    // The lifetime is static and holds for the whole run. Thirty seconds outlast the five that a
    // QTRY_ check waits by default, so a toast is still there when a test comes to read it.
    AppToast::lifetime = 30s;
}

// Runs before every data row, so each row starts with a renewed platform, an initialised lock and
// a session of its own.
void SettingsTest::init()
{
    renewPlatform();
    await(BiometricLock::init());
    // The login activity tests rest on the total of 45, which makes pages of 20, 20 and 5. The
    // clearing has to come before the new sign-in, which is itself one of the 45.
    _service.data().auth.sessions.clear(); // a history of 44 seeded sign-ins and this one
    signInAfresh();
}

// Runs after every data row, also after one that failed, and puts back what the tests change
// outside their own window.
void SettingsTest::cleanup()
{
    closeScreens();
    // A handler stays with the channel's name after the test's own MethodChannel object is gone,
    // as this temporary one shows by removing it. Left in place, it would answer in the "silent"
    // row of launchOnLogin(), which needs a channel without a handler.
    MethodChannel(QString::fromLatin1(MethodChannel::kLaunchAtLogin)).setMethodCallHandler(nullptr);
    QVERIFY(tearDown());
    // looks() ends in the light theme, while other tests start from the dark one.
    await(ThemeController::setDark(true));
    standin::DemoAccount *demo = _service.data().auth.accountByLogin(QStringLiteral("demo"));
    demo->password = QStringLiteral("demo1234");
    demo->twoFactor = false;
    demo->backupCodes.clear();
}

// Gives null when the page could not be shown or holds no settings screen, so callers wrap it in
// QVERIFY. Replies, handlers and account state that the first load should see must be set before
// the call.
SettingsScreen *SettingsTest::open(QSize size)
{
    openWindow(size, SnackBars::shown);
    if (!showPage(new HomeShell(Tab::settings), size))
        return nullptr;
    // The shell builds its own tabs, so the screen is looked up in the window instead of being
    // created here.
    _screen = _window->findChild<SettingsScreen *>();
    return _screen;
}

SettingRow *SettingsTest::row(const QString &title) const
{
    for (SettingRow *candidate : _window->findChildren<SettingRow *>()) {
        // The comparison is exact and the first match wins, so the titles used by the tests must
        // be unique among the rows.
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

void SettingsTest::type(const QString &field, const QString &text)
{
    auto *edit = find<QLineEdit>(field);
    QVERIFY2(edit, qPrintable(field));
    // Cleared first, so that a second call replaces the text instead of adding to it.
    edit->clear();
    // Sent key by key, so the field's length limit cuts the text as it would for a user.
    QTest::keyClicks(edit, text);
}

// --- Rows ------------------------------------------------------------------------------------------------

void SettingsTest::rowsOpenTheirPages_data()
{
    QTest::addColumn<QString>("row");
    // The ending of the name is part of the expectation: rowsOpenTheirPages() demands a dialog
    // route for a name ending in "Dialog" and a page for any other.
    QTest::addColumn<QString>("opens"); // the object name of what comes on top
    QTest::newRow("notifications") << "Notifications"
                                   << "notificationSettingsScreen";
    QTest::newRow("trade settings") << "Trade settings"
                                    << "tradeSettingsScreen";
    QTest::newRow("goal planner") << "Goal planner"
                                  << "goalPlannerScreen";
    QTest::newRow("following") << "Following"
                               << "followingDialog";
    QTest::newRow("support") << "Contact support"
                             << "supportScreen";
    QTest::newRow("change password") << "Change password"
                                     << "changePasswordDialog";
    QTest::newRow("sessions") << "Active sessions"
                              << "sessionsDialog";
    QTest::newRow("telegram") << "Telegram"
                              << "telegramDialog";
}

// Opens each row's target, checks that it is the right kind of route, and goes back the way that
// suits it.
void SettingsTest::rowsOpenTheirPages()
{
    QFETCH(QString, row);
    QFETCH(QString, opens);
    QVERIFY(open());
    // Kept to prove at the end that going back leads to this very route and not merely to one that
    // looks like it.
    Route *shell = _navigator->top();
    // The fetched column hides the method of the same name, hence the explicit this.
    SettingRow *tapped = this->row(row);
    QVERIFY(tapped);
    QTest::mouseClick(tapped, Qt::LeftButton);
    QTRY_VERIFY(top() && top()->objectName() == opens);
    // Both sides must agree: "followingDialog" has to be a dialog, and "supportScreen" must not be
    // one.
    QCOMPARE(_navigator->top()->isDialog(), opens.endsWith(QLatin1String("Dialog")));
    if (_navigator->top()->isDialog()) {
        // A dialog is popped directly, since the dialogs share no close button that this test
        // could name.
        _navigator->pop();
    } else {
        // A page, with its way back.
        QTest::mouseClick(_navigator->top()->findChild<QAbstractButton *>(QStringLiteral("backButton")),
                          Qt::LeftButton);
    }
    QTRY_COMPARE(_navigator->top(), shell);
    // An empty text shows that neither opening nor leaving the target reported an error.
    QCOMPARE(snackBarText(), QString());
}

// Changes the password through the dialog and expects the message on the settings screen. The
// account gets "demo1234" back in cleanup(), which later tests rely on.
void SettingsTest::changedPasswordIsReported()
{
    QVERIFY(open());
    QTest::mouseClick(row(QStringLiteral("Change password")), Qt::LeftButton);
    QTRY_VERIFY(find(QStringLiteral("changePasswordDialog")));
    type(QStringLiteral("currentPasswordField"), QStringLiteral("demo1234"));
    type(QStringLiteral("newPasswordField"), QStringLiteral("s3cret-enough"));
    type(QStringLiteral("confirmPasswordField"), QStringLiteral("s3cret-enough"));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("updatePasswordButton")), Qt::LeftButton);
    QTRY_COMPARE(snackBarText(), QStringLiteral("Password changed successfully"));
    // The dialog may be gone or merely hidden by the time the message shows; both count as closed.
    QVERIFY(!find(QStringLiteral("changePasswordDialog")) ||
            !find(QStringLiteral("changePasswordDialog"))->isVisible());
}

// --- Two-factor ------------------------------------------------------------------------------------------

// The switch follows the service: re-read after the set-up dialog closes, finished or not, and after a
// switch-off.
void SettingsTest::twoFactorReloadsAfterSetUpAndSwitchOff()
{
    // The number of status reads runs through the whole test: one on opening, then one more after
    // each of the four times a two-factor dialog ends, which makes five.
    QVERIFY(open());
    SettingRow *twoFactor = row(QStringLiteral("Two-factor authentication"));
    SwitchButton *toggle = switchOf(QStringLiteral("Two-factor authentication"));
    QTRY_COMPARE(twoFactor->subtitle(), QStringLiteral("Add an extra layer of security"));
    QVERIFY(!toggle->isOn());
    QCOMPARE(_service.requestsTo(kStatusPath).size(), 1);

    // Closed before the first code: still off, read again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Waits for the code field and not just the dialog, since the field is what the set-up offers
    // once it is ready for a code.
    QTRY_VERIFY(find(QStringLiteral("twoFactorSetupCodeField")));
    // The click alone must not turn the switch on; it only changes with what the service reports.
    QVERIFY(!toggle->isOn());
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("twoFactorSetupCloseButton")), Qt::LeftButton);
    // The request count is awaited before the subtitle, because the subtitle already had this text
    // before the click and would prove nothing by itself.
    QTRY_COMPARE(_service.requestsTo(kStatusPath).size(), 2);
    QTRY_COMPARE(twoFactor->subtitle(), QStringLiteral("Add an extra layer of security"));
    QVERIFY(!toggle->isOn());

    // Finished: on.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(find(QStringLiteral("twoFactorSetupCodeField")));
    type(QStringLiteral("twoFactorSetupCodeField"), QStringLiteral("123456"));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("twoFactorEnableButton")), Qt::LeftButton);
    QTRY_VERIFY(find(QStringLiteral("twoFactorDoneButton")));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("twoFactorDoneButton")), Qt::LeftButton);
    // This text differs from the one before, so awaiting it is enough to know that the new status
    // has been read; the count can then be compared without waiting.
    QTRY_COMPARE(twoFactor->subtitle(), QStringLiteral("Protecting your account"));
    QVERIFY(toggle->isOn());
    QCOMPARE(_service.requestsTo(kStatusPath).size(), 3);

    // Switched off: a toast, and off again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // With the second factor on, the same switch opens the switch-off dialog instead of the
    // set-up.
    QTRY_VERIFY(find(QStringLiteral("disableTwoFactorDialog")));
    type(QStringLiteral("disablePasswordField"), QStringLiteral("demo1234"));
    type(QStringLiteral("disableCodeField"), QStringLiteral("123456"));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("disableTwoFactorButton")), Qt::LeftButton);
    QTRY_COMPARE(toastText(), QStringLiteral("2FA has been disabled"));
    QTRY_COMPARE(twoFactor->subtitle(), QStringLiteral("Add an extra layer of security"));
    QVERIFY(!toggle->isOn());
    QCOMPARE(_service.requestsTo(kStatusPath).size(), 4);
    QVERIFY(!_service.data().auth.accountByLogin(QStringLiteral("demo"))->twoFactor);

    // Cancelled: nothing read, nothing changed.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The factor is off again, so the click leads to set-up once more.
    QTRY_VERIFY(find(QStringLiteral("twoFactorSetupDialog")));
    _navigator->pop();
    // Popping the set-up route brings a fifth read, just as leaving it with its close button did.
    QTRY_COMPARE(_service.requestsTo(kStatusPath).size(), 5);
}

// A status read that gets no reply leaves the checking state and shows the switch off.
void SettingsTest::twoFactorStatusWithoutReply()
{
    // The account has the factor on, so the subtitle for "off" can only result from the missing
    // reply and not from a status that was read.
    _service.data().auth.accountByLogin(QStringLiteral("demo"))->twoFactor = true;
    // Comes before open(), because the first status read starts with the screen.
    reachNobody();
    QVERIFY(open());
    SettingRow *twoFactor = row(QStringLiteral("Two-factor authentication"));
    QTRY_COMPARE(twoFactor->subtitle(), QStringLiteral("Add an extra layer of security"));
    // The switch must be usable again; if a failed read left it disabled, the user could not act
    // on the row at all.
    QVERIFY(switchOf(QStringLiteral("Two-factor authentication"))->isEnabled());
    QVERIFY(!twoFactor->findChild<ProgressRing *>());
}

// While a status read runs, the first and the one after the set-up dialog, the row says so and a spinner
// stands in for the switch, which is off meanwhile.
void SettingsTest::twoFactorChecking()
{
    // The delay holds the checking state open for 400 ms, long enough to be observed. The override
    // answers every status read, so the read after the dialog is slow as well.
    Reply slow = Reply::json(QJsonObject{{QStringLiteral("enabled"), false}});
    slow.delay = 400ms;
    _service.override("GET", kStatusPath, slow);
    QVERIFY(open());
    SettingRow *twoFactor = row(QStringLiteral("Two-factor authentication"));
    SwitchButton *toggle = switchOf(QStringLiteral("Two-factor authentication"));
    // The spinner is looked up on each call, because it exists only while a read runs; a pointer
    // kept from an earlier call could be stale.
    const auto checking = [twoFactor, toggle] {
        const ProgressRing *spinner = twoFactor->findChild<ProgressRing *>();
        return twoFactor->subtitle() == QStringLiteral("Checking…") && spinner && spinner->isVisible() &&
               !toggle->isEnabled();
    };
    // Checked without waiting: the row has to be in this state from the start and not show a
    // switch position that nobody has confirmed.
    QVERIFY(checking());
    QTRY_COMPARE(twoFactor->subtitle(), QStringLiteral("Add an extra layer of security"));
    QVERIFY(toggle->isEnabled() && !toggle->isOn());
    QVERIFY(!twoFactor->findChild<ProgressRing *>());

    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(find(QStringLiteral("twoFactorSetupCodeField")));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("twoFactorSetupCloseButton")), Qt::LeftButton);
    // Awaited here, since the new read starts only after the dialog has closed.
    QTRY_VERIFY(checking());
    QTRY_COMPARE(twoFactor->subtitle(), QStringLiteral("Add an extra layer of security"));
    QVERIFY(toggle->isEnabled());
}

// Gives false when the screen, the switch or the dialog does not come up, so a caller can stop
// with QVERIFY.
bool SettingsTest::openSwitchOff()
{
    standin::DemoAccount *demo = _service.data().auth.accountByLogin(QStringLiteral("demo"));
    // Set before open(), so that the first status read already reports the factor as on. The one
    // backup code is the one that the "backup code" row types.
    demo->twoFactor = true;
    demo->backupCodes = {QStringLiteral("a1b2-c3d4")};
    if (!open())
        return false;
    SwitchButton *toggle = switchOf(QStringLiteral("Two-factor authentication"));
    // Both conditions are needed: while the status is being read the switch is disabled, and a
    // click on it would be lost.
    if (!testing::waitFor([toggle] { return toggle->isOn() && toggle->isEnabled(); }))
        return false;
    QTest::mouseClick(toggle, Qt::LeftButton);
    return testing::waitFor([this] { return find(QStringLiteral("disableTwoFactorDialog")) != nullptr; });
}

void SettingsTest::switchOff_data()
{
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");       // 0: no reply; -1: the stand-in's own answer
    QTest::addColumn<QString>("error");    // none: switched off
    QTest::addColumn<QJsonObject>("sent"); // empty: nothing sent
    QTest::addColumn<int>("sends");        // how often it was sent
    // The password the account really has for the row, which may differ from the one typed into
    // the dialog.
    QTest::addColumn<QString>("accountPassword");

    const QString password = QStringLiteral("demo1234");
    // Builds the expected request body. The key is "code" or "backupCode", so a code sent under
    // the wrong name fails the comparison.
    const auto body = [](const QString &password, const char *key, const QString &code) {
        return QJsonObject{{QStringLiteral("password"), password}, {QString::fromLatin1(key), code}};
    };
    // Refused by the dialog itself: the expected number of requests is 0.
    QTest::newRow("empty password") << false << ""
                                    << "123456" << -1 << "Enter your password." << QJsonObject() << 0
                                    << password;
    // The blank brings the text to six characters, yet it is refused without a request. Together
    // with the row of six letters this shows that blanks do not count, while digits are not
    // demanded.
    QTest::newRow("five digits and a blank")
        << false << password << "12345 " << -1 << "Enter a valid 6-digit code." << QJsonObject() << 0
        << password;
    // Seven characters are too few and nothing is sent; the nine of "a1b2-c3d4" in the last row
    // pass.
    QTest::newRow("seven-character backup code")
        << true << password << "abcdefg" << -1 << "Enter a valid backup code." << QJsonObject() << 0
        << password;
    // The service answers a wrong password with 401, which says it did nothing: the session is renewed
    // and the request goes once more before its refusal is shown.
    QTest::newRow("wrong password") << false << "wrong"
                                    << "123456" << -1 << "Incorrect password"
                                    << body("wrong", "code", "123456") << 2 << password;
    // The password goes out with its blanks and is refused, twice as for any wrong password.
    // Trimming it would make this row succeed.
    QTest::newRow("blanks around the right password are not it")
        << false << " demo1234 "
        << "123456" << -1 << "Incorrect password" << body(" demo1234 ", "code", "123456") << 2 << password;
    // This refusal is shown after a single request, unlike that of a wrong password, which is
    // tried again with a renewed session.
    QTest::newRow("six letters go as the code")
        << false << password << "abcdef" << -1 << "Invalid two-factor code"
        << body(password, "code", "abcdef") << 1 << password;
    // The reply has an empty object as its body, so there is no message to pass on and the dialog
    // must use its own text.
    QTest::newRow("refused without a message")
        << false << password << "123456" << 500 << "Failed to disable 2FA."
        << body(password, "code", "123456") << 1 << password;
    QTest::newRow("no reply") << false << password << "123456" << 0 << "Connection error. Check your server."
                              << QJsonObject() << 0 << password;
    QTest::newRow("authenticator code") << false << password << "123456" << -1 << QString()
                                        << body(password, "code", "123456") << 1 << password;
    // The counterpart of the blanks row above: here the trailing blank belongs to the account's
    // password, and the switch-off works only if it is kept.
    QTest::newRow("a password with a trailing blank, as typed")
        << false << "demo 1234 "
        << "123456" << -1 << QString() << body(QStringLiteral("demo 1234 "), "code", "123456") << 1
        << QStringLiteral("demo 1234 ");
    // The same kind of text field, but the body must carry "backupCode" in place of "code".
    QTest::newRow("backup code") << true << password << "a1b2-c3d4" << -1 << QString()
                                 << body(password, "backupCode", "a1b2-c3d4") << 1 << password;
}

// Fills in the dialog, presses its button and compares three things for each row: what the user
// sees, what was sent, and whether the session survived.
void SettingsTest::switchOff()
{
    QFETCH(bool, backup);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QJsonObject, sent);
    QFETCH(int, sends);
    QFETCH(QString, accountPassword);
    // Changed after init() has signed in, so it bears on the dialog's password check and not on
    // the sign-in.
    _service.data().auth.accountByLogin(QStringLiteral("demo"))->password = accountPassword;
    QVERIFY(openSwitchOff());
    QCOMPARE(text(QStringLiteral("dialogTitle")), QStringLiteral("Disable two-factor authentication"));
    type(QStringLiteral("disablePasswordField"), password);
    // The mode has to change before the code is typed: the authenticator field takes six
    // characters and would cut "a1b2-c3d4" to "a1b2-c".
    if (backup)
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("switchCodeModeLink")), Qt::LeftButton);
    type(QStringLiteral("disableCodeField"), code);
    // The failures are arranged only now, because opening the dialog needed a working status read.
    if (status > 0)
        _service.override("POST", kDisablePath, Reply{.status = status, .body = "{}"});
    if (status == 0)
        reachNobody();
    // From here on only requests caused by the button are counted, including any renewal of the
    // session.
    _service.clearRequests();
    auto *disable = find<QAbstractButton>(QStringLiteral("disableTwoFactorButton"));
    QTest::mouseClick(disable, Qt::LeftButton);

    // The banner belongs to the dialog and may be destroyed with it while the checks below poll,
    // in which case the QPointer turns null.
    const QPointer<FormBanner> banner = find<FormBanner>(QStringLiteral("disableTwoFactorError"));
    if (error.isEmpty()) {
        QTRY_VERIFY(AppToast::current());
        QCOMPARE(AppToast::current()->accessibleName(), QStringLiteral("2FA has been disabled"));
        // After success the dialog may be gone or only hidden.
        QVERIFY(!find(QStringLiteral("disableTwoFactorDialog")) ||
                !find(QStringLiteral("disableTwoFactorDialog"))->isVisible());
    } else {
        // Reads as an empty text while the banner is missing or hidden, so the check keeps polling
        // until the error is really visible.
        QTRY_COMPARE(banner && banner->isVisible() ? banner->text() : QString(), error);
        // The dialog stays, both fields keep their text, and the button works again.
        QVERIFY(find(QStringLiteral("disableTwoFactorDialog"))->isVisible());
        QCOMPARE(find<QLineEdit>(QStringLiteral("disablePasswordField"))->text(), password);
        QCOMPARE(find<QLineEdit>(QStringLiteral("disableCodeField"))->text(), code);
        QVERIFY(disable->isEnabled());
        QVERIFY(find<QLineEdit>(QStringLiteral("disablePasswordField"))->isEnabled());
    }
    const QList<RecordedRequest> requests = _service.requestsTo(kDisablePath);
    QCOMPARE(requests.size(), sends);
    // Every attempt is compared, so the repeated request after a renewal must carry the same body
    // as the first.
    for (const RecordedRequest &request : requests)
        QCOMPARE(request.body.toObject(), sent);
    // The second try follows a renewal of the session, which stays.
    QCOMPARE(_service.requestsTo(QStringLiteral("/api/3001/auth/refresh")).size(), sends == 2 ? 1 : 0);
    // A refused password must not end the session, so a token is still expected in every row.
    QVERIFY(await(AuthService::getToken()));
    // One picture of the error state is enough, so only this row saves it.
    if (QTest::currentDataTag() == QByteArray("wrong password"))
        testing::saveShot(_window.get(), QStringLiteral("settings-switch-off-error"));
}

// Switching between an authenticator code and a backup code keeps the typed text, even past the new limit;
// typing then stops at the longer of the two.
void SettingsTest::switchingCodeModeKeepsTheCode()
{
    QVERIFY(openSwitchOff());
    auto *code = find<QLineEdit>(QStringLiteral("disableCodeField"));
    auto *link = find<QAbstractButton>(QStringLiteral("switchCodeModeLink"));
    QTest::keyClicks(code, QStringLiteral("12345678"));
    // Two of the eight digits are dropped at the limit of six.
    QCOMPARE(code->text(), QStringLiteral("123456"));
    QCOMPARE(link->text(), QStringLiteral("Use a backup code instead"));

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(link->text(), QStringLiteral("Use authenticator code instead"));
    QCOMPARE(code->placeholderText(), QStringLiteral("Enter backup code"));
    QCOMPARE(code->text(), QStringLiteral("123456"));
    QTest::keyClicks(code, QStringLiteral("abcdef"));
    // The backup mode stops at ten characters: six were there, so four of the six letters fit.
    QCOMPARE(code->text(), QStringLiteral("123456abcd"));

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(code->placeholderText(), QStringLiteral("000000"));
    // Ten characters now stand in a field meant for six; switching must not cut what the user has
    // typed.
    QCOMPARE(code->text(), QStringLiteral("123456abcd"));
    // Puts the cursor behind the last character, so that the "x" would be appended and the
    // backspaces remove from the end.
    QTest::keyClick(code, Qt::Key_End);
    QTest::keyClicks(code, QStringLiteral("x"));
    QCOMPARE(code->text(), QStringLiteral("123456abcd"));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(code, Qt::Key_Backspace);
    QTest::keyClicks(code, QStringLiteral("xyz"));
    // Five backspaces leave "12345", below the limit of six, which applies again: "x" fits, while
    // "y" and "z" are dropped.
    QCOMPARE(code->text(), QStringLiteral("12345x"));
}

// --- Launch on login and Touch ID ------------------------------------------------------------------------

void SettingsTest::launchOnLogin_data()
{
    // In the "silent" row no handler is installed, so the channel has nobody to answer it.
    QTest::addColumn<QString>("channel"); // "entry", "refusing" or "silent"
    QTest::newRow("autostart entry") << "entry";
    QTest::newRow("refused") << "refusing";
    QTest::newRow("nobody answers") << "silent";
}

void SettingsTest::launchOnLogin()
{
    QFETCH(QString, channel);
    // The entry is a real file that an earlier row may have left; without removing it the switch
    // could start as on.
    QFile::remove(AutostartEntry::path());
    MethodChannel launchAtLogin(QString::fromLatin1(MethodChannel::kLaunchAtLogin));
    if (channel == QLatin1String("entry")) {
        launchAtLogin.setMethodCallHandler([](const QString &method, const QVariant &arguments) {
            return AutostartEntry::handle(method, arguments);
        });
    } else if (channel == QLatin1String("refusing")) {
        // Only the change is refused. Reading is passed on to the real entry, so the row learns
        // its state normally before the click fails.
        launchAtLogin.setMethodCallHandler([](const QString &method, const QVariant &arguments) {
            if (method == QLatin1String("setEnabled"))
                throw ChannelError(QStringLiteral("autostart"), QStringLiteral("read-only"));
            return AutostartEntry::handle(method, arguments);
        });
    }
    QVERIFY(open());
    SettingRow *launch = row(QStringLiteral("Launch on login"));
    QTRY_VERIFY(launch->isVisible()); // only once its state is read
    SwitchButton *toggle = switchOf(QStringLiteral("Launch on login"));
    QVERIFY(!toggle->isOn());
    QCOMPARE(launch->subtitle(), QStringLiteral("Open manually after login"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    // A refusal and an unanswered call must end alike: a message, the switch still off and no file
    // written.
    if (channel != QLatin1String("entry")) {
        QTRY_COMPARE(snackBarText(), QStringLiteral("Could not update auto-launch setting."));
        QVERIFY(!toggle->isOn());
        QVERIFY(!QFile::exists(AutostartEntry::path()));
        return;
    }
    QTRY_VERIFY(toggle->isOn());
    QCOMPARE(launch->subtitle(), QStringLiteral("Opens Talvix when you sign in"));
    QVERIFY(QFile::exists(AutostartEntry::path()));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(!toggle->isOn());
    // Turning it off removes the file altogether, so its mere existence is the setting.
    QVERIFY(!QFile::exists(AutostartEntry::path()));
    QCOMPARE(snackBarText(), QString());
}

void SettingsTest::touchId_data()
{
    QTest::addColumn<bool>("available");
    // An empty value does not mean an empty entry in the field; the test then presses "Cancel"
    // instead of typing.
    QTest::addColumn<QString>("password"); // empty: the password dialog is cancelled
    QTest::addColumn<bool>("ownerConfirms");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("snackBar");

    QTest::newRow("turned on") << true << "demo1234" << true << true << QString();
    QTest::newRow("password not given") << true << QString() << true << false << QString();
    QTest::newRow("owner cancels") << true << "demo1234" << false << false << "Touch ID check was cancelled.";
    QTest::newRow("no owner check here") << false << "demo1234" << true << false << QString();
}

// Follows the order the setting demands, password first and owner check second, and checks that
// the lock and the stored preference change only when both succeed.
void SettingsTest::touchId()
{
    QFETCH(bool, available);
    QFETCH(QString, password);
    QFETCH(bool, ownerConfirms);
    QFETCH(bool, on);
    QFETCH(QString, snackBar);
    // Both answers are set before open(), so they are in place when the screen asks whether the
    // check is available.
    _platform.authenticator->supported = available;
    _platform.authenticator->confirm = ownerConfirms;
    QVERIFY(open());
    SettingRow *touchId = row(QStringLiteral("Touch ID unlock"));
    SwitchButton *toggle = switchOf(QStringLiteral("Touch ID unlock"));
    if (!available) {
        QTRY_COMPARE(touchId->subtitle(), QStringLiteral("No Touch ID hardware found on this Mac"));
        QVERIFY(!toggle->isEnabled());
        // A click on the disabled switch must do nothing, so no password dialog may appear.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!find(QStringLiteral("confirmPasswordDialog")));
        return;
    }
    QTRY_COMPARE(touchId->subtitle(), QStringLiteral("Require Touch ID to open Talvix"));
    QTRY_VERIFY(toggle->isEnabled());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(find(QStringLiteral("confirmPasswordDialog")));
    QVERIFY(_platform.authenticator->reasons.isEmpty()); // the password comes first
    // A "Confirm" before the dialog has read the account asks to try again; the user does.
    const auto closed = [this] {
        // QTRY_VERIFY calls this repeatedly, so it acts as well as checks: while the dialog is up
        // it presses "Confirm" and reports false, and once the dialog is gone or hidden it reports
        // true.
        QWidget *dialog = find(QStringLiteral("confirmPasswordDialog"));
        if (!dialog || !dialog->isVisible())
            return true;
        // A disabled button is left alone until a later call, so an attempt under way is not
        // pressed again.
        if (auto *confirm = find<QAbstractButton>(QStringLiteral("confirmButton")); confirm->isEnabled())
            QTest::mouseClick(confirm, Qt::LeftButton);
        return false;
    };
    if (password.isEmpty()) {
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("cancelButton")), Qt::LeftButton);
    } else {
        type(QStringLiteral("confirmPasswordField"), password);
    }
    QTRY_VERIFY(closed());
    // The list must hold exactly this one entry, so a second owner check would fail the test. It
    // applies to the row where the owner declines as well, since the question was still asked.
    if (!password.isEmpty())
        QTRY_COMPARE(_platform.authenticator->reasons,
                     QStringList{QStringLiteral("Confirm to enable Touch ID unlock")});
    // Requires the enabled state too, so a switch that is on but still waiting does not pass as
    // turned on.
    QTRY_COMPARE(toggle->isEnabled() && toggle->isOn(), on);
    QTRY_COMPARE(snackBarText(), snackBar);
    QCOMPARE(BiometricLock::enabled(), on);
    // When enabling fails, the key must stay unwritten and not be stored as false; hence the
    // comparison with an empty optional.
    QCOMPARE(_platform.preferences->getBool(kEnabledKey), on ? std::optional(true) : std::nullopt);
    if (!on)
        return;
    // Turning it off asks nothing.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(toggle->isEnabled() && !toggle->isOn());
    QVERIFY(!find(QStringLiteral("confirmPasswordDialog")) ||
            !find(QStringLiteral("confirmPasswordDialog"))->isVisible());
    // Still the single check from turning it on. The preference is now an explicit false, unlike
    // in the rows where it was never written.
    QCOMPARE(_platform.authenticator->reasons.size(), 1);
    QCOMPARE(_platform.preferences->getBool(kEnabledKey), std::optional(false));
}

// --- Login activity --------------------------------------------------------------------------------------

// 20 a page, "Load more" until the last page; choosing the tab again does not reload; refresh starts over.
void SettingsTest::loginActivityPaging()
{
    QVERIFY(open());
    // Counts afresh on each call, because cards are added and removed as pages load.
    const auto cards = [this] {
        return _window->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size();
    };
    QVERIFY(_service.requestsTo(kLogsPath).isEmpty()); // not before the tab is chosen
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("activityTab")), Qt::LeftButton);
    QTRY_COMPARE(cards(), 20);
    // The text gives the total from the service, while only the first 20 cards exist.
    QCOMPARE(text(QStringLiteral("loginLogsCount")), QStringLiteral("45 sign-ins recorded"));
    QCOMPARE(_service.requestsTo(kLogsPath).first().query.toString(), QStringLiteral("page=1&limit=20"));
    // Newest first, as the service gives them: this sign-in leads.
    QCOMPARE(text(QStringLiteral("loginLogAgent")), QStringLiteral("test"));

    auto *more = find<TextButton>(QStringLiteral("loadMoreButton"));
    QTest::mouseClick(more, Qt::LeftButton);
    // Checked right after the click, without waiting: the button has to turn busy at once, before
    // the reply can arrive.
    QVERIFY(more->isBusy()); // "Loading…" with a spinner
    QTRY_COMPARE(cards(), 40);
    QVERIFY(!more->isBusy());
    QCOMPARE(_service.requestsTo(kLogsPath).last().query.toString(), QStringLiteral("page=2&limit=20"));
    // After two pages 40 of 45 are shown, so the button must still be offered.
    QTRY_VERIFY(more->isVisible());
    QScrollBar *bar = find<QScrollArea>(QStringLiteral("activityScroll"))->verticalScrollBar();
    bar->setValue(bar->maximum());
    testing::saveShot(_window.get(), QStringLiteral("settings-activity-load-more"));
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_COMPARE(cards(), 45);
    QVERIFY(!more->isVisible()); // page 3 of 3

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("generalTab")), Qt::LeftButton);
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("activityTab")), Qt::LeftButton);
    QCOMPARE(_screen->tab(), 1);
    // The three requests are those for the three pages; going to the other tab and back has added
    // none.
    QCOMPARE(_service.requestsTo(kLogsPath).size(), 3);

    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("loginLogsRefreshButton")), Qt::LeftButton);
    // The count is awaited before the cards: the fourth request proves that the refresh was sent,
    // and the drop from 45 to 20 that the list began anew.
    QTRY_COMPARE(_service.requestsTo(kLogsPath).size(), 4);
    QTRY_COMPARE(cards(), 20);
}

// Each sign-in is a stop of Tab, read in full; "Load more" says how many came.
void SettingsTest::loginActivityReadFromTheKeyboard()
{
    QVERIFY(open());
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("activityTab")), Qt::LeftButton);
    QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size(), 20);
    QWidget *first = _window->findChildren<QWidget *>(QStringLiteral("loginLogCard")).first();
    QVERIFY(takesTabFocus(first));
    QCOMPARE(QAccessible::queryAccessibleInterface(first)->role(), QAccessible::ListItem);
    const QString name = first->accessibleName();
    // The name starts with the outcome and includes the agent, "test", so one stop of Tab tells
    // the whole sign-in.
    QVERIFY2(name.startsWith(QStringLiteral("Success, ")) && name.contains(QStringLiteral(", test, ")),
             qPrintable(name));
    // Created after the first page has come, so it records only what is announced from here on.
    QSignalSpy said(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
    auto *more = find<TextButton>(QStringLiteral("loadMoreButton"));
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size(), 40);
    QTRY_VERIFY(!said.isEmpty());
    // Argument 1 of the signal is the announced text.
    QCOMPARE(said.last().at(1).toString(), QStringLiteral("20 more entries loaded"));
    QTest::mouseClick(more, Qt::LeftButton);
    // The number is that of the rows that came, not of the page size: 45 - 40 = 5.
    QTRY_COMPARE(said.last().at(1).toString(), QStringLiteral("5 more entries loaded"));
}

void SettingsTest::loginActivityStates_data()
{
    QTest::addColumn<int>("status"); // 0: no reply
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("shown"); // the error or the empty text; none: one card

    QTest::newRow("refused") << 500 << QJsonValue() << "Could not load your login history.";
    QTest::newRow("no reply") << 0 << QJsonValue() << "Connection error. Check your server.";
    QTest::newRow("empty") << 200
                           << QJsonValue(QJsonObject{{QStringLiteral("data"), QJsonArray()},
                                                     {QStringLiteral("total"), 0}})
                           << "No login activity yet";
    // The entry has only its outcome, so address, agent and time are all missing and the row shows
    // what stands in for each.
    QTest::newRow("a bare failed attempt")
        << 200
        << QJsonValue(QJsonObject{
               {QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("success"), false}}}},
               {QStringLiteral("total"), 1}})
        << QString();
}

void SettingsTest::loginActivityStates()
{
    QFETCH(int, status);
    QFETCH(QJsonValue, data);
    QFETCH(QString, shown);
    // The reply is arranged before the tab is chosen, which is when the history is first
    // requested.
    if (status == 0)
        reachNobody();
    else if (status == 200)
        _service.override("GET", kLogsPath, Reply::json(data));
    else
        _service.override("GET", kLogsPath, Reply::message(status, QStringLiteral("down")));
    QVERIFY(open());
    // Listens before the tab is chosen, so that an announcement made during the load cannot be
    // missed.
    QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("activityTab")), Qt::LeftButton);
    if (status != 200) {
        QTRY_COMPARE(text(QStringLiteral("loadError")), shown);
        testing::saveShot(_window.get(), QStringLiteral("settings-activity-error"));
        // The error must be read out once, not again for each widget that shows it.
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().at(1).toString(), shown);
        // "Retry" goes back to the service.
        reachStandIn();
        // The two failures are undone by different calls, the missing reply by the line above and
        // the 500 by this one; making both suits either row.
        _service.clearOverrides();
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("retryButton")), Qt::LeftButton);
        QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size(), 20);
        QCOMPARE(text(QStringLiteral("loadError")), QString());
    } else if (!shown.isEmpty()) {
        QTRY_COMPARE(text(QStringLiteral("emptyTitle")), shown);
        testing::saveShot(_window.get(), QStringLiteral("settings-activity-empty"));
    } else {
        // A missing address is replaced by a text and a missing time by a dash, while the agent
        // has no line at all.
        QTRY_COMPARE(text(QStringLiteral("loginLogAddress")), QStringLiteral("Unknown IP"));
        QVERIFY(!find(QStringLiteral("loginLogAgent")));
        QCOMPARE(text(QStringLiteral("loginLogTime")), QStringLiteral("—"));
        QCOMPARE(text(QStringLiteral("loginLogStatus")), QStringLiteral("Failed"));
        QCOMPARE(text(QStringLiteral("loginLogsCount")), QStringLiteral("1 sign-in recorded"));
        // One sign-in out of a total of one leaves nothing further to load. The button still
        // exists, since it is only hidden.
        QVERIFY(!find(QStringLiteral("loadMoreButton"))->isVisible());
    }
}

// A further page that arrives after the list was loaded anew belongs to the old list: it is dropped, and
// "Load more" works again.
void SettingsTest::reloadDropsALateFurtherPage()
{
    // Page 2 takes 150 ms, which leaves time to refresh while it is still on its way.
    _service.override("GET", kLogsPath, historyOf(45, {{2, 150ms}}));
    QVERIFY(open());
    const auto cards = [this] {
        return _window->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size();
    };
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("activityTab")), Qt::LeftButton);
    QTRY_COMPARE(cards(), 20);

    auto *more = find<TextButton>(QStringLiteral("loadMoreButton"));
    QTest::mouseClick(more, Qt::LeftButton);
    QVERIFY(more->isBusy());
    // The new first page takes 400 ms, so the old page 2, due after 150 ms, arrives in between.
    // Page 2 keeps its delay in both handlers, so it does not matter which of them serves the
    // request already sent.
    _service.override("GET", kLogsPath, historyOf(45, {{1, 400ms}, {2, 150ms}}));
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("loginLogsRefreshButton")), Qt::LeftButton);
    // The three requests are page 1, page 2 and page 1 again.
    QTRY_COMPARE(_service.requestsTo(kLogsPath).size(), 3);
    QTRY_COMPARE(cards(), 20);
    // A count of 20 can also be seen before the late page arrives, so the cards are counted again
    // once loading has ended. Had the old page been added, there would be more.
    QTRY_VERIFY(!_screen->findChild<LoginActivityTab *>()->isLoading());
    QCOMPARE(cards(), 20);
    QVERIFY(more->isVisible() && !more->isBusy());
    // Loading further must start from the new list: page 2 brings it to 40.
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_COMPARE(cards(), 40);
}

void SettingsTest::formatting_data()
{
    QTest::addColumn<QDateTime>("time"); // invalid: none
    QTest::addColumn<QString>("shown");
    QTest::newRow("no time") << QDateTime() << "—";
    QTest::newRow("this year") << QDateTime(QDate(2024, 3, 5), QTime(9, 7)) << "Mar 5, 09:07";
    // Less than half a year before the "now" used below, yet written with its year: the calendar
    // year decides, not the time that has passed.
    QTest::newRow("an earlier year") << QDateTime(QDate(2023, 12, 31), QTime(23, 59)) << "Dec 31 2023, 23:59";
}

void SettingsTest::formatting()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, shown);
    // A fixed "now" keeps the "this year" row true whatever the date on which the test runs.
    const QDateTime now(QDate(2024, 6, 20), QTime(12, 0));
    QCOMPARE(LoginActivityTab::formatTime(time.isValid() ? std::optional(time) : std::nullopt, now), shown);
    QCOMPARE(LoginActivityTab::countText(1), QStringLiteral("1 sign-in recorded"));
    // Only exactly one takes the singular; zero takes the plural.
    QCOMPARE(LoginActivityTab::countText(0), QStringLiteral("0 sign-ins recorded"));
    QCOMPARE(LoginActivityTab::countText(42), QStringLiteral("42 sign-ins recorded"));
}

// --- Screen readers and looks ----------------------------------------------------------------------------

void SettingsTest::readOutToScreenReaders()
{
    // With the channel answered by the real entry, the launch row can show its state and carry out
    // the change made further down.
    MethodChannel launchAtLogin(QString::fromLatin1(MethodChannel::kLaunchAtLogin));
    launchAtLogin.setMethodCallHandler([](const QString &method, const QVariant &arguments) {
        return AutostartEntry::handle(method, arguments);
    });
    // Removed before open(), so that the switch is read as off and the later toggle turns it on.
    QFile::remove(AutostartEntry::path());
    QVERIFY(open());
    QTRY_VERIFY(row(QStringLiteral("Launch on login"))->isVisible());
    // Logs the role and name it could not find, because a failing QVERIFY around it would print
    // only the expression. The node it returns then has a null object.
    const auto reach = [this](QAccessible::Role role, const QString &name) {
        const AccessibleNode node = testing::findAccessible(_window.get(), shown(role, name));
        if (!node.object)
            qWarning().noquote() << "Not found:" << role << name;
        return node;
    };

    QVERIFY(reach(QAccessible::Heading, QStringLiteral("Settings")).object);
    const AccessibleNode general = reach(QAccessible::PageTab, QStringLiteral("General"));
    QVERIFY(general.state.selected);
    QVERIFY(!reach(QAccessible::PageTab, QStringLiteral("Login activity")).state.selected);
    for (const char *caption : {"APPEARANCE", "PREFERENCES", "SECURITY", "HUB", "SOCIAL", "HELP", "ABOUT"})
        QVERIFY(reach(QAccessible::StaticText, QString::fromLatin1(caption)).object);
    const AccessibleNode password = reach(QAccessible::Button, QStringLiteral("Change password"));
    QCOMPARE(password.description, QStringLiteral("Update your account password"));
    // The last name is that of the theme toggle: it tells what a press would do, and the test
    // starts in the dark theme.
    for (const char *button : {"Notifications", "Trade settings", "Goal planner", "Active sessions",
                               "Following", "Telegram", "Contact support", "Switch to light mode"})
        QVERIFY(reach(QAccessible::Button, QString::fromLatin1(button)).object);
    QCOMPARE(reach(QAccessible::Grouping, QStringLiteral("Version")).description,
             QStringLiteral("Talvix 1.0.0"));
    // Awaited, because the switch gives way to a spinner while the status is being read.
    QTRY_VERIFY(testing::findAccessible(
                    _window.get(), shown(QAccessible::CheckBox, QStringLiteral("Two-factor authentication")))
                    .object);
    QVERIFY(reach(QAccessible::CheckBox, QStringLiteral("Touch ID unlock")).object);

    // A switch toggled by an assistive tool asks for the change like a click does.
    const AccessibleNode launch = reach(QAccessible::CheckBox, QStringLiteral("Launch on login"));
    QVERIFY(!launch.state.checked);
    QAccessible::queryAccessibleInterface(launch.object)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    // Searched anew on each poll: the node found above is a copy of the state at that moment and
    // would stay unchecked.
    QTRY_VERIFY(reach(QAccessible::CheckBox, QStringLiteral("Launch on login")).state.checked);
    QVERIFY(QFile::exists(AutostartEntry::path()));

    // The other tab, chosen by its press action; a failed load is read out.
    _service.override("GET", kLogsPath, Reply::message(500, QStringLiteral("down")));
    QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
    QAccessible::queryAccessibleInterface(
        reach(QAccessible::PageTab, QStringLiteral("Login activity")).object)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // The press action has to select the tab itself, as no mouse or key event is sent here.
    QTRY_COMPARE(_screen->tab(), 1);
    QVERIFY(reach(QAccessible::PageTab, QStringLiteral("Login activity")).state.selected);
    const QString error = QStringLiteral("Could not load your login history.");
    QTRY_VERIFY(testing::findAccessible(_window.get(), shown(QAccessible::AlertMessage, error)).object);
    // The visible alert and the announcement belong to one failure, so it is read out a single
    // time.
    QCOMPARE(alerts.size(), 1);
    QVERIFY(reach(QAccessible::Button, QStringLiteral("Retry")).object);
    // Without this the retry would get the same 500 again.
    _service.clearOverrides();
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("retryButton")), Qt::LeftButton);
    QTRY_VERIFY(testing::findAccessible(
                    _window.get(), shown(QAccessible::StaticText, QStringLiteral("45 sign-ins recorded")))
                    .object);
    QVERIFY(reach(QAccessible::Button, QStringLiteral("Refresh")).object);
    QVERIFY(reach(QAccessible::Button, QStringLiteral("Load more")).object);
    QVERIFY(reach(QAccessible::StaticText, QStringLiteral("Success")).object);
}

void SettingsTest::looks_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("wide") << 1100 << false;
    // The narrow layout begins just below 700, so the widths on both sides of the boundary are
    // tested.
    QTest::newRow("700 px") << 700 << false;
    QTest::newRow("699 px") << 699 << true;
}

// Both tabs in both looks, the look switched by the Theme row's own toggle; narrow below 700 px.
void SettingsTest::looks()
{
    QFETCH(int, width);
    QFETCH(bool, narrow);
    // Turned on in the account, so that the pictures show one switch in its on state.
    _service.data().auth.accountByLogin(QStringLiteral("demo"))->twoFactor = true;
    QVERIFY(open(QSize(width, 860)));
    QCOMPARE(_screen->isNarrow(), narrow);
    QCOMPARE(find<TextView>(QStringLiteral("settingsTitle"))->font().pixelSize(), narrow ? 19 : 26);
    QCOMPARE(find<TextView>(QStringLiteral("settingsSubtitle"))->font().pixelSize(), narrow ? 12 : 14);
    // The content fills the width between the side margins, give or take the pixel the centring rounds off.
    if (width < 1000) {
        // The expected margin is 24 px at a width of 700 and 16 px at 699.
        const int left = find(QStringLiteral("generalTabContent"))->mapTo(_screen, QPoint(0, 0)).x();
        QVERIFY2(qAbs(left - (narrow ? 16 : 24)) <= 1, qPrintable(QString::number(left)));
    }
    // Waits for the status to be read, so that no picture catches the spinner.
    QTRY_VERIFY(switchOf(QStringLiteral("Two-factor authentication"))->isOn());
    // The top bar lines up with the content beside the scroll bar.
    QTRY_COMPARE(find(QStringLiteral("settingsTitle"))->mapTo(_screen, QPoint(0, 0)).x(),
                 find(QStringLiteral("generalTabContent"))->mapTo(_screen, QPoint(0, 0)).x());
    const QString name = QStringLiteral("settings-%1").arg(narrow ? QStringLiteral("narrow-") : QString());
    // This row is there for the boundary checks above and needs no pictures.
    if (width == 700)
        return;

    auto *toggle = find<ThemeToggle>(QStringLiteral("themeToggle"));
    // Dark comes first because that is how the test starts; the end of the first pass switches to
    // light for the second.
    for (const bool dark : {true, false}) {
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QCOMPARE(AppColors::of(_screen).isDark, dark);
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("generalTab")), Qt::LeftButton);
        QTest::qWait(400); // the switches and the toggle come to rest
        testing::saveShot(_window.get(), name + QStringLiteral("general-") + look);
        if (!narrow) { // the last sections clear the dock once scrolled to the end
            QScrollBar *bar = find<QScrollArea>(QStringLiteral("generalScroll"))->verticalScrollBar();
            bar->setValue(bar->maximum());
            testing::saveShot(_window.get(), name + QStringLiteral("general-end-") + look);
            // Scrolled back, so that the next pass takes its first picture from the top again.
            bar->setValue(0);
        }
        QTest::mouseClick(find<QAbstractButton>(QStringLiteral("activityTab")), Qt::LeftButton);
        QTRY_COMPARE(_window->findChildren<QWidget *>(QStringLiteral("loginLogCard")).size(), 20);
        testing::saveShot(_window.get(), name + QStringLiteral("activity-") + look);
        if (dark) {
            QTest::mouseClick(find<QAbstractButton>(QStringLiteral("generalTab")), Qt::LeftButton);
            QTest::mouseClick(toggle, Qt::LeftButton);
            QTRY_VERIFY(!ThemeController::instance().isDark());
            // The test's window is given the light palette by hand once the controller has
            // switched; the next pass begins by checking the colours the screen takes.
            _window->setPalette(AppColors::lightTheme());
        }
    }
    if (narrow)
        return;
    QTest::mouseClick(find<QAbstractButton>(QStringLiteral("generalTab")), Qt::LeftButton);
    QTest::mouseClick(row(QStringLiteral("Trade settings")), Qt::LeftButton);
    QTRY_VERIFY(find(QStringLiteral("tradeSettingsScreen")));
    // The screen alone is not enough for the picture; this row shows that its content is there
    // too.
    QTRY_VERIFY(find(QStringLiteral("autoBreakevenRow")));
    QTest::qWait(300);
    testing::saveShot(_window.get(), QStringLiteral("settings-trade-settings-light"));
}

} // namespace talvix

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; otherwise its meta-object code would be missing and the program would not link.
TALVIX_TEST(talvix::SettingsTest);
#include "settings-test.moc"
