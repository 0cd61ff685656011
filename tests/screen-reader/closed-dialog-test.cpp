#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "atspi-bus.h"
#include "core/detach.h"
#include "fixtures/test-run.h"
#include "state/session.h"
#include "widgets/accessible-alerts.h"
#include "widgets/navigator.h"

using namespace talvix;

// With the bridge to screen readers on, a dialog that closed stays, hidden and silent, for the screen reader
// to read what comes next against, until the next dialog opens, the stack starts anew or the session ends.
class ClosedDialogTest : public QObject
{
    Q_OBJECT

private:
    testing::AtSpiBus _bus;

private slots:
    // Qt's bridge goes active once a screen reader's kind of client listens.
    void initTestCase()
    {
        QString error;
        QVERIFY2(_bus.open(&error), qPrintable(error));
        QVERIFY(QAccessible::isActive());
    }

    void closedDialogStaysUntilTheNext_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("stays");
        QTest::newRow("nothing more") << QString() << true;
        QTest::newRow("a page opens") << QStringLiteral("page") << true;
        QTest::newRow("the next dialog opens") << QStringLiteral("dialog") << false;
        QTest::newRow("the stack starts anew") << QStringLiteral("anew") << false;
        QTest::newRow("the session ends") << QStringLiteral("signed out") << false;
    }

    void closedDialogStaysUntilTheNext()
    {
        QFETCH(QString, then);
        QFETCH(bool, stays);
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        detach(navigator.push(new PageRoute(new QLabel("page"))));
        auto *panel = new QWidget;
        panel->setMinimumSize(200, 100);
        auto *button = new QPushButton(QStringLiteral("Open"), panel);
        const QPointer<QWidget> kept(panel);
        detach(navigator.push(new DialogRoute(panel)));

        navigator.pop();
        QCOMPARE(Navigator::of(panel), &navigator); // what a choice does right after still finds the stack
        if (then == QLatin1String("page")) {
            detach(navigator.push(new PageRoute(new QLabel("opened"))));
        } else if (then == QLatin1String("dialog")) {
            detach(navigator.push(new DialogRoute(new QLabel("next"))));
        } else if (then == QLatin1String("anew")) {
            detach(navigator.pushAndRemoveAll(new PageRoute(new QLabel("home"))));
        } else if (then == QLatin1String("signed out")) {
            Session::instance().setSignedIn(true);
            Session::instance().setSignedIn(false);
        }
        QTRY_VERIFY(!kept || !Navigator::of(kept));
        QCOMPARE(!kept.isNull(), stays);
        if (!stays)
            return;
        QVERIFY(!panel->isVisible());
        QVERIFY(!navigator.routes().contains(Navigator::routeOf(panel)));
        // It says nothing, and nothing it sends reaches anyone.
        const QSignalSpy told(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        AccessibleAlerts::announce(button, QStringLiteral("Loaded"));
        const QSignalSpy clicked(button, &QPushButton::clicked);
        button->click();
        QCOMPARE(told.size() + clicked.size(), 0);
    }

    // One at most: a dialog that closes takes the place of the one kept before it.
    void theLastClosedStays()
    {
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        detach(navigator.push(new PageRoute(new QLabel("page"))));
        const QPointer<QWidget> first(new QLabel("first"));
        detach(navigator.push(new DialogRoute(first)));
        const QPointer<QWidget> second(new QLabel("second"));
        detach(navigator.push(new DialogRoute(second)));
        navigator.pop();
        navigator.pop();
        QTRY_VERIFY(!second && first && !Navigator::of(first));
    }
};

TALVIX_TEST(ClosedDialogTest);
#include "closed-dialog-test.moc"
