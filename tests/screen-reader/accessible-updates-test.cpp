#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "atspi-bus.h"
#include "fixtures/test-run.h"
#include "widgets/accessible-updates.h"

using namespace talvix;
using testing::AtSpiBus;

// What the bridge passes on to screen readers of names and descriptions the app sets: each change, and
// nothing for a text set again to what it already was.
class AccessibleUpdatesTest : public QObject
{
    Q_OBJECT

private:
    AtSpiBus _bus;

    // The bus path of the showing object named `name`; empty when there is none.
    QString pathOf(const QString &name)
    {
        QString path;
        const bool found = QTest::qWaitFor(
            [&] {
                for (const AtSpiBus::Node &node : _bus.showingTree(_bus.rootPath())) {
                    if (node.name == name)
                        path = node.path;
                }
                return !path.isEmpty();
            },
            20000);
        return found ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        gateAccessibleUpdates();
        QString error;
        QVERIFY2(_bus.open(&error) && _bus.listenToTexts(&error), qPrintable(error));
    }

    void onlyChangesPass()
    {
        auto window = std::make_unique<QWidget>();
        auto *button = new QPushButton(QStringLiteral("Probe"), window.get());
        auto *marker = new QLabel(QStringLiteral("Marker"), window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(button);
        layout->addWidget(marker);
        button->setAccessibleName(QStringLiteral("First"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString probe = pathOf(QStringLiteral("First"));
        const QString last = pathOf(QStringLiteral("Marker"));
        QVERIFY(!probe.isEmpty() && !last.isEmpty());
        _bus.takeTextReports();

        for (const char *name : {"First", "Second", "Second", "First"})
            button->setAccessibleName(QString::fromLatin1(name));
        for (const char *description : {"Opens it", "Opens it", "", ""})
            button->setAccessibleDescription(QString::fromLatin1(description));
        marker->setAccessibleName(QStringLiteral("Done")); // reported after all of the above

        QList<AtSpiBus::TextReport> reports;
        QVERIFY(QTest::qWaitFor(
            [&] {
                reports << _bus.takeTextReports();
                return !reports.isEmpty() && reports.constLast().path == last;
            },
            20000));
        const QString name = QStringLiteral("accessible-name");
        const QString description = QStringLiteral("accessible-description");
        QCOMPARE(
            reports,
            QList<AtSpiBus::TextReport>(
                {{probe, name}, {probe, name}, {probe, description}, {probe, description}, {last, name}}));
    }
};

TALVIX_TEST(AccessibleUpdatesTest);
#include "accessible-updates-test.moc"
