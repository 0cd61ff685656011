#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/test-run.h"
#include "jwt.h"
#include "platform/keychain-store.h"
#include "services/account/auth.service.h"

namespace talvix {

namespace {
QByteArray outputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(testing::kPatience);
    return process.readAllStandardOutput();
}

// The window of the program's icon inside the tray's panel, as X names it ("0x40000d"); empty while the
// tray holds none.
QString iconInTray()
{
    const QList<QByteArray> lines =
        outputOf(QStringLiteral("xwininfo"),
                 {QStringLiteral("-name"), QStringLiteral("panel"), QStringLiteral("-tree")})
            .split('\n');
    for (const QByteArray &line : lines) {
        if (line.contains("(\"talvix\""))
            return QString::fromLatin1(line.trimmed().split(' ').first());
    }
    return {};
}

// The windows of the program on screen; a pop-up menu is one of them while it is open.
int windowsShown()
{
    return int(outputOf(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--classname"), QStringLiteral("talvix")})
                   .count('\n'));
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}
} // namespace

// The program ends cleanly with its tray item shown, signed in or not, when the session ends (a terminate
// signal) and when the user picks "Quit Talvix" in the tray's menu: what it made goes before the application
// object does, so it ends with status 0, also in the sanitized build. The tray is an X11 system tray on the
// test's X server.
class QuitTest : public QObject
{
    Q_OBJECT

private:
    QProcess _tray;

private slots:
    void initTestCase()
    {
        _tray.start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                     QStringLiteral("left"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                     QStringLiteral("--height"), QStringLiteral("32")});
        QVERIFY2(_tray.waitForStarted(), "trayer is missing (scripts/install-deps installs it)");
        QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    }

    void cleanupTestCase()
    {
        _tray.kill();
        _tray.waitForFinished();
    }

    void endsWithStatusZero_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("fromTheMenu");
        for (const bool signedIn : {false, true}) {
            const char *session = signedIn ? "signed in" : "signed out";
            QTest::addRow("%s, the session ends", session) << signedIn << false;
            QTest::addRow("%s, Quit Talvix", session) << signedIn << true;
        }
    }

    void endsWithStatusZero()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, fromTheMenu);
        KeychainStore keychain;
        const auto forget = qScopeGuard([&keychain] {
            await(keychain.remove(AuthService::kAccessTokenItem));
            await(keychain.remove(AuthService::kRefreshTokenItem));
        });
        if (signedIn) {
            // A remembered session that has not expired: the program starts signed in without asking anyone.
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            const QString token = standin::Jwt::sign(
                {{QStringLiteral("sub"), QStringLiteral("quit-test")}, {QStringLiteral("exp"), now + 3600}});
            QVERIFY(await(keychain.write(AuthService::kAccessTokenItem, token)));
            QVERIFY(await(keychain.write(AuthService::kRefreshTokenItem, token)));
        }
        QTemporaryDir runtime;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()); // apart from any other copy
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../runner/talvix"), {});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        const auto heard = [&program, &said] {
            said += program.readAllStandardOutput();
            return QString::fromLocal8Bit(said);
        };

        QTRY_VERIFY2(!iconInTray().isEmpty(), qPrintable(heard()));
        // The signed-in home makes its calls: without a service, the user's profile fails; a service there
        // refuses this session's token.
        if (signedIn)
            QTRY_VERIFY2(heard().contains(QLatin1String("/user/me ")) ||
                             heard().contains(QLatin1String("refused the access token")),
                         qPrintable(heard()));
        if (fromTheMenu) {
            const int shown = windowsShown();
            QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), iconInTray(),
                             QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("click"),
                             QStringLiteral("3")}));
            QTRY_VERIFY(windowsShown() > shown);
            // "Quit Talvix" is the menu's last entry.
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")}));
        } else {
            program.terminate();
        }

        QVERIFY(program.waitForFinished(testing::kPatience));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(heard()));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::QuitTest);
#include "quit-test.moc"
