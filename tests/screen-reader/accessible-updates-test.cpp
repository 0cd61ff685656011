#include <QAccessible>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "atspi-bus.h"
#include "fixtures/test-run.h"
#include "widgets/accessible-updates.h"

using namespace talvix;
using testing::AtSpiBus;

Q_DECLARE_METATYPE(std::function<QWidget *()>)
Q_DECLARE_METATYPE(std::function<void(QWidget *, bool)>)
Q_DECLARE_METATYPE(std::function<void(QWidget *)>)

// What the bridge passes on to screen readers of names, descriptions, values and states the app sets: each
// change, and nothing for one set again to what it already was.
class AccessibleUpdatesTest : public QObject
{
    Q_OBJECT

private:
    AtSpiBus _bus;

    // A window with the view under test over a marker, and their paths on the bus.
    struct Stage
    {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        QLabel *marker = nullptr;
        QString probe;
        QString last;
    };

    // Shows `probe`, named `name`, above the marker; what the bridge reported so far is dropped.
    bool show(Stage &stage, QWidget *probe, const QString &name)
    {
        stage.marker = new QLabel(QStringLiteral("Marker"), stage.window.get());
        auto *layout = new QVBoxLayout(stage.window.get());
        layout->addWidget(probe);
        layout->addWidget(stage.marker);
        probe->setAccessibleName(name);
        stage.window->show();
        if (!QTest::qWaitForWindowExposed(stage.window.get()))
            return false;
        stage.probe = pathOf(name);
        stage.last = pathOf(QStringLiteral("Marker"));
        _bus.takeChangeReports();
        return !stage.probe.isEmpty() && !stage.last.isEmpty();
    }

    // What the bridge reported of the probe from now until the marker was named "Done", in order, and that
    // last report (the window's own, its activation, may come at any time).
    QList<AtSpiBus::ChangeReport> reportsUntilDone(const Stage &stage)
    {
        stage.marker->setAccessibleName(QStringLiteral("Done")); // reported after all that came before
        QList<AtSpiBus::ChangeReport> reports;
        const bool done = QTest::qWaitFor(
            [&] {
                for (const AtSpiBus::ChangeReport &report : _bus.takeChangeReports()) {
                    if (report.path == stage.probe || report.path == stage.last)
                        reports << report;
                }
                return !reports.isEmpty() && reports.constLast().path == stage.last;
            },
            20000);
        return done ? reports : QList<AtSpiBus::ChangeReport>();
    }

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
        QVERIFY2(_bus.open(&error) && _bus.listenToChanges(&error), qPrintable(error));
    }

    void onlyChangesPass()
    {
        Stage stage;
        auto *button = new QPushButton(QStringLiteral("Probe"));
        QVERIFY(show(stage, button, QStringLiteral("First")));

        for (const char *name : {"First", "Second", "Second", "First"})
            button->setAccessibleName(QString::fromLatin1(name));
        for (const char *description : {"Opens it", "Opens it", "", ""})
            button->setAccessibleDescription(QString::fromLatin1(description));
        const QString probe = stage.probe;
        const QString name = QStringLiteral("accessible-name");
        const QString description = QStringLiteral("accessible-description");
        QCOMPARE(reportsUntilDone(stage), QList<AtSpiBus::ChangeReport>({{probe, name},
                                                                         {probe, name},
                                                                         {probe, description},
                                                                         {probe, description},
                                                                         {stage.last, name}}));
    }

    // A view made or hidden is read afresh when it shows: what it is told meanwhile is not passed on, and a
    // change once it shows is.
    void nothingOffScreenPasses()
    {
        Stage stage;
        auto *button = new QPushButton(QStringLiteral("Probe"));
        QVERIFY(show(stage, button, QStringLiteral("Probe")));
        button->hide();
        _bus.takeChangeReports();

        button->setAccessibleName(QStringLiteral("Hidden"));
        button->setAccessibleDescription(QStringLiteral("Off screen"));
        button->setEnabled(false);
        button->show();
        button->setAccessibleName(QStringLiteral("Probe"));
        const QString name = QStringLiteral("accessible-name");
        QCOMPARE(reportsUntilDone(stage),
                 QList<AtSpiBus::ChangeReport>(
                     {{stage.probe, QStringLiteral("showing=1")}, {stage.probe, name}, {stage.last, name}}));
    }

    // A part shown (a tab of many views) is told once, by the view that holds it, which a screen reader reads
    // whole; a view shown by itself in a part already showing is told as it shows.
    void aPartShownIsToldOnce_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::newRow("a part") << QStringLiteral("Probe");
        QTest::newRow("a view in a part showing") << QStringLiteral("Inner one");
    }

    void aPartShownIsToldOnce()
    {
        QFETCH(QString, shown);
        Stage stage;
        auto *part = new QWidget;
        auto *column = new QVBoxLayout(part);
        for (const char *name : {"Inner one", "Inner two"}) {
            auto *button = new QPushButton(QStringLiteral("Inner"));
            button->setAccessibleName(QString::fromLatin1(name));
            column->addWidget(button);
        }
        QVERIFY(show(stage, part, QStringLiteral("Probe")));
        QHash<QString, QString> names{{stage.probe, QStringLiteral("Probe")}};
        for (const char *name : {"Inner one", "Inner two"}) {
            const QString path = pathOf(QString::fromLatin1(name));
            QVERIFY(!path.isEmpty());
            names.insert(path, QString::fromLatin1(name));
        }
        QWidget *view = shown == QLatin1String("Probe") ? part : stage.window->findChild<QPushButton *>();
        QCOMPARE(view->accessibleName(), shown);
        view->hide();
        _bus.takeChangeReports();

        view->show();
        stage.marker->setAccessibleName(QStringLiteral("Done"));
        QStringList told;
        const bool done = QTest::qWaitFor(
            [&] {
                for (const AtSpiBus::ChangeReport &report : _bus.takeChangeReports()) {
                    if (report.path == stage.last)
                        return true;
                    if (report.change == QLatin1String("showing=1"))
                        told << names.value(report.path, report.path);
                }
                return false;
            },
            20000);
        QVERIFY(done);
        QCOMPARE(told, QStringList{shown});
    }

    // A value or a state changes, is said again as it is (as a view that does not look before it tells does),
    // and changes back: only the two changes reach screen readers.
    void onlyChangedValuesAndStatesPass_data()
    {
        using Make = std::function<QWidget *()>;
        using Set = std::function<void(QWidget *, bool)>;
        using SayAgain = std::function<void(QWidget *)>;
        QTest::addColumn<Make>("make");
        QTest::addColumn<Set>("set");
        QTest::addColumn<SayAgain>("sayAgain");
        QTest::addColumn<QStringList>("told");

        QTest::newRow("value") << Make([] {
            return new QSlider(Qt::Horizontal);
        }) << Set([](QWidget *w, bool on) {
            static_cast<QSlider *>(w)->setValue(on ? 40 : 0);
        }) << SayAgain([](QWidget *w) {
            QAccessibleValueChangeEvent again(w, static_cast<QSlider *>(w)->value());
            QAccessible::updateAccessibility(&again);
        }) << QStringList{QStringLiteral("accessible-value"), QStringLiteral("accessible-value")};
        const auto sayState = [](QWidget *w, QAccessible::State changed) {
            QAccessibleStateChangeEvent again(w, changed);
            QAccessible::updateAccessibility(&again);
        };
        QAccessible::State checked;
        checked.checked = true;
        QTest::newRow("checked") << Make([] {
            return new QCheckBox(QStringLiteral("Probe"));
        }) << Set([](QWidget *w, bool on) { static_cast<QCheckBox *>(w)->setChecked(on); })
                                 << SayAgain([=](QWidget *w) { sayState(w, checked); })
                                 << QStringList{QStringLiteral("checked=1"), QStringLiteral("checked=0")};
        QAccessible::State disabled;
        disabled.disabled = true;
        QTest::newRow("enabled") << Make([] { return new QPushButton(QStringLiteral("Probe")); })
                                 << Set([](QWidget *w, bool on) { w->setEnabled(!on); })
                                 << SayAgain([=](QWidget *w) { sayState(w, disabled); })
                                 << QStringList{QStringLiteral("enabled=0"), QStringLiteral("sensitive=0"),
                                                QStringLiteral("enabled=1"), QStringLiteral("sensitive=1")};
    }

    void onlyChangedValuesAndStatesPass()
    {
        QFETCH(std::function<QWidget *()>, make);
        QFETCH(std::function<void(QWidget *, bool)>, set);
        QFETCH(std::function<void(QWidget *)>, sayAgain);
        QFETCH(QStringList, told);
        Stage stage;
        QWidget *probe = make();
        QVERIFY(show(stage, probe, QStringLiteral("Probe")));

        set(probe, true);
        sayAgain(probe);
        set(probe, false);
        sayAgain(probe);
        QList<AtSpiBus::ChangeReport> expected;
        for (const QString &change : std::as_const(told))
            expected.append({stage.probe, change});
        expected.append({stage.last, QStringLiteral("accessible-name")});
        QCOMPARE(reportsUntilDone(stage), expected);
    }
};

TALVIX_TEST(AccessibleUpdatesTest);
#include "accessible-updates-test.moc"
