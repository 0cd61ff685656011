#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include "fixtures/test-run.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// The first-frame measure: the App's own start-up with the runner's window and the platform faked. It ends
// by itself once the sign-in screen has painted.
const QString kProgram = QStringLiteral("/../bench/talvix-first-frame");
const QByteArray kSignInPainted = "loginScreen painted";
constexpr int kStarts = 300;
constexpr int kAtOnce = 4; // side by side, as a busy machine runs them
} // namespace

class LaunchTest : public QObject
{
    Q_OBJECT

private slots:
    // Every start shows: the window paints, the sign-in screen follows and the program ends.
    void everyStartReachesTheSignInScreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString program = QCoreApplication::applicationDirPath() + kProgram;
        for (int first = 0; first < kStarts; first += kAtOnce) {
            std::vector<std::unique_ptr<QProcess>> starts;
            for (int i = first; i < std::min(first + kAtOnce, kStarts); ++i) {
                auto start = std::make_unique<QProcess>();
                start->setProcessEnvironment(environment);
                start->start(program, {});
                QVERIFY2(start->waitForStarted(), qPrintable(start->errorString()));
                starts.push_back(std::move(start));
            }
            talvix::testing::waitFor([&starts] {
                return std::all_of(starts.cbegin(), starts.cend(),
                                   [](const std::unique_ptr<QProcess> &start) {
                                       return start->state() == QProcess::NotRunning;
                                   });
            });
            for (size_t i = 0; i < starts.size(); ++i) {
                QProcess &start = *starts.at(i);
                const QByteArray output = start.readAllStandardOutput() + start.readAllStandardError();
                const bool shown = start.state() == QProcess::NotRunning &&
                                   start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0 &&
                                   output.contains(kSignInPainted);
                QVERIFY2(shown,
                         qPrintable(QStringLiteral("start %1 of %2 never reached the sign-in screen:\n%3")
                                        .arg(first + int(i) + 1)
                                        .arg(kStarts)
                                        .arg(QString::fromLocal8Bit(output))));
            }
        }
    }
};

TALVIX_TEST(LaunchTest);
#include "launch-test.moc"
