/*
 * Types a known text into one field at a time and checks what accessibility events carry it. Each
 * data row pairs a function that opens a screen, dialog or prompt with a field name and whether
 * that field must hide its input. The test opens it, waits for the field to take the focus, drops
 * earlier reports, types, then gathers reports until both insertions and deletions have come in.
 * The bus connection is opened once and shared by the rows, while cleanup takes down what each row
 * showed.
 */
#include <QLineEdit>
#include <QTest>

#include <functional>

#include "atspi-bus.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/account/change-password-dialog.h"
#include "screens/account/confirm-password-dialog.h"
#include "screens/account/login-screen.h"
#include "screens/account/register-screen.h"
#include "screens/exchange/exchange-connect-dialog.h"
#include "screens/settings/disable-two-factor-dialog.h"
#include "screens/shell/owner-password-prompt.h"
#include "widgets/accessible-updates.h"

using namespace talvix;
using testing::AtSpiBus;

namespace {
// Thirteen characters, two of them spaces; the wait for insertions below relies on this length.
const QString kTyped = QStringLiteral("qzxv secret 7");

using Open = std::function<bool(testing::ScreenFixture &)>;
} // namespace

// Qt Test needs the type known to the meta-object system to hold it in a data column, and the
// macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Open)

// What a listener on the accessibility bus hears while a user types into each field that takes a secret:
// that characters were typed and erased, never which.
class SecretFieldsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    AtSpiBus _bus;
    // Set by the "lock" row alone; while it is set, field() searches the prompt and not the
    // fixture's window.
    std::unique_ptr<OwnerPasswordPrompt> _prompt;

    template <typename Page> static Open page()
    {
        return [](testing::ScreenFixture &fixture) {
            // The downcast holds because typedIntoField() passes *this to the function.
            return static_cast<SecretFieldsTest &>(fixture).showPage(new Page, {1100, 860}) != nullptr;
        };
    }

    template <typename Dialog> static Open dialog()
    {
        return [](testing::ScreenFixture &fixture) {
            static_cast<SecretFieldsTest &>(fixture).openDialog(new Dialog);
            // Returns without waiting: typedIntoField() polls until the dialog's field is visible.
            return true;
        };
    }

    // The field of that name on screen, in the window or in the lock's prompt.
    QLineEdit *field(const QString &name) const
    {
        if (_prompt)
            return _prompt->findChild<QLineEdit *>(name);
        return findShown<QLineEdit>(name);
    }

private slots:
    void initTestCase()
    {
        // A failure here keeps Qt Test from running any row.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        gateAccessibleUpdates();
        QString error;
        QVERIFY2(_bus.open(&error) && _bus.listenToText(&error), qPrintable(error));
    }

    void cleanup()
    {
        // Also runs after a failed row, so the next one does not search a leftover prompt.
        _prompt.reset();
        QVERIFY(tearDown());
    }

    void typedIntoField_data()
    {
        QTest::addColumn<Open>("open");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        // A field that shows what is typed tells it: the listener hears typed characters.
        QTest::newRow("sign-in name") << page<LoginScreen>() << "identifierField" << false;
        QTest::newRow("sign-in") << page<LoginScreen>() << "passwordField" << true;
        QTest::newRow("registration") << page<RegisterScreen>() << "passwordField" << true;
        QTest::newRow("registration again") << page<RegisterScreen>() << "confirmationField" << true;
        QTest::newRow("change: current") << dialog<ChangePasswordDialog>() << "currentPasswordField" << true;
        QTest::newRow("change: new") << dialog<ChangePasswordDialog>() << "newPasswordField" << true;
        QTest::newRow("change: again") << dialog<ChangePasswordDialog>() << "confirmPasswordField" << true;
        QTest::newRow("confirm password")
            << dialog<ConfirmPasswordDialog>() << "confirmPasswordField" << true;
        QTest::newRow("two-factor off") << dialog<DisableTwoFactorDialog>() << "disablePasswordField" << true;
        QTest::newRow("exchange secret") << dialog<ExchangeConnectDialog>() << "connectApiSecret" << true;
        // Declared as Open, not auto, since a value streamed into a row must have its column's
        // exact type.
        const Open lock = [](testing::ScreenFixture &fixture) {
            auto &test = static_cast<SecretFieldsTest &>(fixture);
            test._prompt = std::make_unique<OwnerPasswordPrompt>(
                QStringLiteral("Unlock Talvix"), QStringLiteral("demo"),
                [](QByteArray) -> QCoro::Task<bool> { co_return false; });
            test._prompt->show();
            return QTest::qWaitForWindowExposed(test._prompt.get());
        };
        QTest::newRow("lock") << lock << "ownerPasswordField" << true;
    }

    void typedIntoField()
    {
        QFETCH(Open, open);
        QFETCH(QString, name);
        QFETCH(bool, secret);
        signInAfresh();
        QVERIFY(open(*this));
        QLineEdit *edit = nullptr;
        QVERIFY(testing::waitFor([&] { return (edit = field(name)) && edit->isVisible(); }));
        // Ties the row's flag to the field itself: a secret field that lost its masking fails
        // here, before anything is typed.
        QCOMPARE(edit->echoMode() != QLineEdit::Normal, secret);
        edit->window()->activateWindow();
        edit->setFocus();
        // Window activation is asynchronous on X11, so the focus may come only some time after the
        // request.
        QVERIFY(testing::waitFor([edit] { return edit->hasFocus(); }));
        _bus.takeTextReports();

        QTest::keyClicks(edit, kTyped);
        // Erases the final "7", so that the text of a deletion report is checked as well.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QList<AtSpiBus::TextReport> reports;
        const auto count = [&reports](const QString &change) {
            return std::count_if(
                reports.cbegin(), reports.cend(),
                [&change](const AtSpiBus::TextReport &report) { return report.change == change; });
        };
        // Reports arrive in batches, so they add up over the polls until there are at least 13
        // insertions and one deletion. A field that reports nothing times out and fails: silence
        // does not pass for secrecy.
        QVERIFY(testing::waitFor([&] {
            reports << _bus.takeTextReports();
            return count(QStringLiteral("insert")) >= kTyped.size() && count(QStringLiteral("delete")) >= 1;
        }));
        QString heard;
        for (const AtSpiBus::TextReport &report : std::as_const(reports))
            heard += report.text;
        // One character is enough: a lone "q" in the reports sets this. Spaces are passed over and
        // never count as typed text heard.
        bool anyTyped = false;
        for (const QChar typed : kTyped)
            anyTyped = anyTyped || (!typed.isSpace() && heard.contains(typed));
        // A secret field needs false here and a plain one true, so the sign-in name row fails if
        // the listener catches no typed text.
        QVERIFY2(anyTyped != secret, qPrintable(QStringLiteral("heard: ") + heard));
    }
};

TALVIX_TEST(SecretFieldsTest);
#include "secret-fields-test.moc"
