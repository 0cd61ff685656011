#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "fixtures/await.h"
#include "fixtures/test-run.h"
#include "widgets/accessible-role.h"
#include "widgets/form-focus.h"
#include "widgets/navigator.h"

using namespace talvix;

namespace {
struct Outcome
{
    bool ended = false;
    std::optional<QVariant> result;
};

// Shared, since a route the navigator ends on its way out resumes its awaiter after the test returns.
using Tracked = std::shared_ptr<Outcome>;

Tracked track(QCoro::Task<std::optional<QVariant>> pushed)
{
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<std::optional<QVariant>> route, Tracked into) -> QCoro::Task<> {
        into->result = co_await std::move(route);
        into->ended = true;
    }(std::move(pushed), outcome);
    return outcome;
}
} // namespace

class NavigatorTest : public QObject
{
    Q_OBJECT

private slots:
    void popGivesThePushedRouteItsResult()
    {
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        auto *first = new QLabel("first");
        navigator.push(new PageRoute(first));
        auto *second = new QLabel("second");
        const Tracked outcome = track(navigator.push(new PageRoute(second)));

        QCOMPARE(Navigator::of(second), &navigator);
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible()); // kept alive below, not shown

        navigator.pop(QVariant(42));
        QTRY_VERIFY(outcome->ended);
        QCOMPARE(outcome->result, std::optional<QVariant>(QVariant(42)));
        QVERIFY(first->isVisible());
    }

    void dialogKeepsThePageVisibleAndTheBarrierDismisses()
    {
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        auto *page = new QLabel("page");
        navigator.push(new PageRoute(page));
        auto *panel = new QLabel("panel");
        panel->setMinimumSize(200, 100);
        const Tracked outcome = track(navigator.push(new DialogRoute(panel)));

        QVERIFY(page->isVisible());
        QVERIFY(panel->isVisible());
        // A click inside the panel does not dismiss; one on the barrier does, with no result.
        QTest::mouseClick(panel, Qt::LeftButton);
        QTest::qWait(10);
        QVERIFY(!outcome->ended);
        QTest::mouseClick(navigator.top(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(outcome->ended);
        QVERIFY(!outcome->result);
        QCOMPARE(navigator.routes().size(), 1);
    }

    void removedRoutesEndWithoutResult()
    {
        Navigator navigator;
        const Tracked a = track(navigator.push(new PageRoute(new QLabel("a"))));
        const Tracked b = track(navigator.push(new DialogRoute(new QLabel("b"), false)));

        const Tracked replaced = track(navigator.pushAndRemoveAll(new PageRoute(new QLabel("c"))));

        QTRY_VERIFY(a->ended && b->ended);
        QVERIFY(!a->result && !b->result);
        QVERIFY(!replaced->ended);
        QCOMPARE(navigator.routes().size(), 1);

        track(navigator.pushReplacement(new PageRoute(new QLabel("d")), QVariant("gone")));
        QTRY_VERIFY(replaced->ended);
        QCOMPARE(replaced->result, std::optional<QVariant>(QVariant("gone")));
    }

    void deletedRouteEndsWithoutResult_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("page") << false;
        QTest::newRow("dialog") << true;
    }

    // A route deleted other than through the navigator still answers its awaiter, and the stack moves on.
    void deletedRouteEndsWithoutResult()
    {
        QFETCH(bool, dialog);
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        auto *page = new QLabel("page");
        navigator.push(new PageRoute(page));
        auto *content = new QLabel("deleted");
        Route *route = dialog ? static_cast<Route *>(new DialogRoute(content)) : new PageRoute(content);
        const Tracked outcome = track(navigator.push(route));
        QCOMPARE(page->isVisible(), dialog);

        delete route;
        QVERIFY(!outcome->ended); // from the event loop, never inside the deletion
        QTRY_VERIFY(outcome->ended);
        QVERIFY(!outcome->result);
        QCOMPARE(navigator.routes().size(), 1);
        QVERIFY(page->isVisible());
    }

    // While a dialog is up, the page below takes neither focus nor typing; when it closes, the focus goes
    // back where it was.
    void dialogKeepsTheKeyboard()
    {
        Navigator navigator;
        navigator.resize(800, 600);
        auto *page = new QWidget;
        auto *pageField = new QLineEdit(page);
        pageField->setGeometry(20, 20, 200, 30);
        auto *pageOther = new QLineEdit(page);
        pageOther->setGeometry(20, 60, 200, 30);
        navigator.push(new PageRoute(page));
        navigator.show();
        navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&navigator));
        pageField->setFocus();
        QCOMPARE(QApplication::focusWidget(), pageField);

        auto *panel = new QWidget;
        panel->setMinimumSize(300, 200);
        auto *column = new QVBoxLayout(panel);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        column->addWidget(first);
        column->addWidget(second);
        const Tracked outcome = track(navigator.push(new DialogRoute(panel, false)));
        Route *dialog = navigator.top();

        for (const int key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab,
                              Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused == first || focused == second);
            QTest::keyClicks(focused, QStringLiteral("x"));
        }
        QVERIFY(!first->text().isEmpty() && !second->text().isEmpty()); // Tab went round both
        // Neither a click where the page's field lies nor a call gives the page the focus.
        QTest::mouseClick(navigator.windowHandle(), Qt::LeftButton, {}, pageOther->geometry().center());
        pageOther->setFocus();
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("y"));
        QCOMPARE(pageField->text(), QString());
        QCOMPARE(pageOther->text(), QString());
        QVERIFY(!outcome->ended);

        navigator.pop();
        QTRY_VERIFY(outcome->ended);
        QCOMPARE(QApplication::focusWidget(), pageField);
    }

    // A page says what it is: the name it gives itself, else its first heading; a stack of views without a
    // name is read as the view it shows, not as a pane of its own.
    void pagesAreNamed()
    {
        Navigator navigator;
        navigator.resize(400, 300);
        navigator.show();
        auto *plain = new QWidget;
        auto *column = new QVBoxLayout(plain);
        auto *title = new QLabel(QStringLiteral("Support"));
        setAccessibleRole(title, QAccessible::Heading);
        column->addWidget(title);
        auto *stack = new QStackedWidget;
        stack->addWidget(new QLineEdit);
        column->addWidget(stack);
        track(navigator.push(new PageRoute(plain)));
        QCOMPARE(QAccessible::queryAccessibleInterface(plain)->role(), QAccessible::LayeredPane);
        QCOMPARE(QAccessible::queryAccessibleInterface(plain)->text(QAccessible::Name),
                 QStringLiteral("Support"));
        QCOMPARE(QAccessible::queryAccessibleInterface(stack)->role(), QAccessible::Client);

        auto *named = new QWidget;
        setPageName(named, QStringLiteral("Bitcoin, BTC chart"));
        auto *heading = new QLabel(QStringLiteral("Bitcoin"), named);
        setAccessibleRole(heading, QAccessible::Heading);
        track(navigator.push(new PageRoute(named)));
        QCOMPARE(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name),
                 QStringLiteral("Bitcoin, BTC chart"));
    }

    // A page opened by keys starts on its first named control. A page tab, which screen readers read without
    // the page around it, comes after a heading, which they read with it.
    void pageStartsPastItsTabs_data()
    {
        QTest::addColumn<QStringList>("parts"); // the page from the top: "tab", "heading" or "button"
        QTest::addColumn<int>("start");
        QTest::newRow("tabs, then a control") << QStringList{"tab", "tab", "heading", "button"} << 3;
        QTest::newRow("a control before the tabs") << QStringList{"button", "tab"} << 0;
        QTest::newRow("tabs and a heading") << QStringList{"tab", "tab", "heading"} << 2;
        QTest::newRow("tabs alone") << QStringList{"tab", "tab"} << 0;
    }

    void pageStartsPastItsTabs()
    {
        QFETCH(QStringList, parts);
        QFETCH(int, start);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        QList<QWidget *> made;
        for (const QString &part : std::as_const(parts)) {
            QWidget *widget = nullptr;
            if (part == QLatin1String("heading")) {
                widget = new QLabel(QStringLiteral("Settings"));
                setAccessibleRole(widget, QAccessible::Heading);
            } else {
                widget = new QPushButton(part + QString::number(made.size()));
                widget->setAccessibleName(part + QString::number(made.size()));
                if (part == QLatin1String("tab"))
                    setAccessibleRole(widget, QAccessible::PageTab);
            }
            column->addWidget(widget);
            made << widget;
        }
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(focusPageStart(&page));
        QCOMPARE(page.focusWidget(), made.at(start));
    }

    // Without a screen reader a dialog that closed goes as it closes: nothing of it stays.
    void closedDialogGoesWithoutAScreenReader()
    {
        QVERIFY(!QAccessible::isActive());
        Navigator navigator;
        navigator.resize(800, 600);
        navigator.show();
        track(navigator.push(new PageRoute(new QLabel("page"))));
        const QPointer<QWidget> panel(new QLabel("panel"));
        track(navigator.push(new DialogRoute(panel)));
        navigator.pop();
        track(navigator.push(new PageRoute(new QLabel("opened"))));
        QTRY_VERIFY(!panel);
    }

    void awaitedRoutesEndWhenTheNavigatorGoes()
    {
        Tracked outcome;
        {
            Navigator navigator;
            outcome = track(navigator.push(new PageRoute(new QLabel("a"))));
        }
        QTRY_VERIFY(outcome->ended);
    }
};

TALVIX_TEST(NavigatorTest);
#include "navigator-test.moc"
