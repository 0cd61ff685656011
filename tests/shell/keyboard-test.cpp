#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "core/detach.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/shell/app-dock.h"
#include "screens/shell/command-palette.h"
#include "screens/shell/home-shell.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "trading-app.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/check-row.h"
#include "widgets/choice-chip.h"
#include "widgets/confirm-dialog.h"
#include "widgets/export-button.h"
#include "widgets/fade-slide-in.h"
#include "widgets/filter-chip.h"
#include "widgets/icon-button.h"
#include "widgets/outline-button.h"
#include "widgets/picker-row.h"
#include "widgets/primary-button.h"
#include "widgets/range-button.h"
#include "widgets/record-table.h"
#include "widgets/refresh-button.h"
#include "widgets/scroll-column.h"
#include "widgets/social-button.h"
#include "widgets/switch-button.h"
#include "widgets/table-search-field.h"
#include "widgets/text-button.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

#include <memory>

using namespace talvix;
using testing::AccessibleNode;

namespace {

// A control made for a case, and how many times it has acted.
struct Made
{
    QWidget *control = nullptr;
    std::shared_ptr<int> acted = std::make_shared<int>(0);
};
using MakeControl = std::function<Made()>;

// A button of the kit that counts its clicks.
template <typename Button> Made counted(Button *button)
{
    Made made{button};
    QObject::connect(button, &QAbstractButton::clicked, button, [acted = made.acted] { ++*acted; });
    return made;
}

// A row of a picker, as the market and asset pickers have them.
class PlainRow : public PickerRow
{
public:
    PlainRow() : PickerRow(nullptr, {}, 40) { setAccessibleName(QStringLiteral("BTC")); }

protected:
    void paintContent(QPainter &, const QRectF &, const AppColors &) override {}
};

struct Order
{
    QString symbol;
    double price = 0;
};

QList<TableColumn<Order>> orderColumns()
{
    return {
        {.id = QStringLiteral("symbol"),
         .header = QStringLiteral("Symbol"),
         .flex = 2,
         .text = [](const Order &o) { return o.symbol; },
         .sortKey = [](const Order &o) { return QVariant(o.symbol); },
         .firstOrder = Qt::AscendingOrder},
        {.id = QStringLiteral("price"),
         .header = QStringLiteral("Price"),
         .flex = 1,
         .text = [](const Order &o) { return QString::number(o.price); },
         .sortKey = [](const Order &o) { return QVariant(o.price); }},
        {.id = QStringLiteral("note"),
         .header = QStringLiteral("Note"),
         .flex = 1,
         .text = [](const Order &o) { return o.symbol + QStringLiteral(" order"); }},
    };
}

// The accessible caption of a table's column.
QAccessibleInterface *columnHeader(TableView *table, int column)
{
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(table);
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface *child = view->child(i);
        if (child && child->role() == QAccessible::ColumnHeader && --column < 0)
            return child;
    }
    return nullptr;
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}
} // namespace

Q_DECLARE_METATYPE(MakeControl)

// The keyboard rules of the kit and the shell, each driven by keys alone and read back from the focus and
// the accessibility tree.
class KeyboardTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // A page of a control between two plain buttons, in a window of its own, the first button focused.
    QWidget *pageAround(QWidget *control)
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *before = new PrimaryButton(QStringLiteral("Before"));
        before->setObjectName(QStringLiteral("before"));
        auto *after = new PrimaryButton(QStringLiteral("After"));
        after->setObjectName(QStringLiteral("after"));
        column->addWidget(before);
        column->addWidget(control);
        column->addWidget(after);
        column->addStretch(1);
        if (!showPage(page, {900, 700}))
            return nullptr;
        _window->activateWindow();
        if (!QTest::qWaitForWindowActive(_window.get()))
            return nullptr;
        before->setFocus(Qt::TabFocusReason);
        return page;
    }

    RecordTable<Order> *orderTable()
    {
        auto *table = new RecordTable<Order>(orderColumns());
        table->setObjectName(QStringLiteral("orders"));
        table->setAccessibleName(QStringLiteral("Orders"));
        table->setRowHeight(40);
        table->setRows({{QStringLiteral("BTC"), 3}, {QStringLiteral("ETH"), 1}, {QStringLiteral("SOL"), 2}});
        return table;
    }

private slots:
    void init()
    {
        SourceMode::set(false);
        await(ThemeController::setDark(true));
    }

    void cleanup() { QVERIFY(tearDown()); }

    void buttonsActOnEnterReturnAndSpace_data()
    {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<int>("key");
        const QList<std::pair<const char *, MakeControl>> controls{
            {"primary", [] { return counted(new PrimaryButton(QStringLiteral("Save"))); }},
            {"outline", [] { return counted(new OutlineButton(QStringLiteral("Cancel"), {})); }},
            {"icon",
             [] { return counted(new IconButton(QStringLiteral("close"), 18, QStringLiteral("Close"))); }},
            {"text",
             [] {
                 return counted(new TextButton(QStringLiteral("History"), QStringLiteral("history"),
                                               TextButton::Style::plain));
             }},
            {"link", [] { return counted(new TextLink(QStringLiteral("Forgot password?"), 13)); }},
            {"choice chip", [] { return counted(new ChoiceChip(QStringLiteral("All"))); }},
            {"filter chip", [] { return counted(new FilterChip(QStringLiteral("Unread"))); }},
            {"range",
             [] { return counted(new RangeButton(QStringLiteral("1w"), QStringLiteral("1W"), {})); }},
            {"social", [] { return counted(new SocialButton); }},
            {"check row", [] { return counted(new CheckRow(QStringLiteral("Remember me"))); }},
            {"switch", [] { return counted(new SwitchButton(QStringLiteral("Alerts"))); }},
            {"picker row", [] { return counted(new PlainRow); }},
            {"refresh",
             [] {
                 auto acted = std::make_shared<int>(0);
                 auto *button = new RefreshButton(
                     [acted]() -> QCoro::Task<> {
                         ++*acted;
                         co_return;
                     },
                     17);
                 return Made{button, acted};
             }},
            {"export",
             [] {
                 auto acted = std::make_shared<int>(0);
                 auto *button = new ExportButton(
                     [acted]() -> QCoro::Task<ExportResult> {
                         ++*acted;
                         co_return ExportResult::fail(QStringLiteral("Nothing to export."));
                     },
                     17);
                 return Made{button, acted};
             }},
        };
        for (const auto &[name, make] : controls) {
            for (const auto &[keyName, key] :
                 {std::pair{"Enter", Qt::Key_Enter}, std::pair{"Return", Qt::Key_Return},
                  std::pair{"Space", Qt::Key_Space}})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(keyName))))
                    << make << int(key);
        }
    }

    // Every button-like control of the kit acts once on Enter, Return and the space bar, as the key goes
    // down: a pop-up menu opened as it comes up is refused by Wayland compositors that grant a pop-up only
    // for the latest key event.
    void buttonsActOnEnterReturnAndSpace()
    {
        QFETCH(MakeControl, make);
        QFETCH(int, key);
        const Made made = make();
        QVERIFY(pageAround(made.control));
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), made.control);
        QTest::keyPress(made.control, Qt::Key(key));
        QCOMPARE(*made.acted, 1);
        QTest::keyRelease(made.control, Qt::Key(key));
        QCOMPARE(*made.acted, 1);
    }

    // "Clear search" of a table's search field empties it from the keyboard.
    void clearSearchOnEnter()
    {
        auto *search = new TableSearchField(QStringLiteral("Search"), 240);
        QVERIFY(pageAround(search));
        QSignalSpy changed(search, &TableSearchField::changed);
        press(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("btc"));
        auto *clear = search->findChild<QAbstractButton *>();
        QTRY_VERIFY(clear->isVisible());
        clear->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QCOMPARE(changed.last().first().toString(), QString());
    }

    void tableTabKeys_data()
    {
        QTest::addColumn<QList<int>>("keys"); // a key, or -key for it with Shift
        QTest::addColumn<QString>("focused");
        QTest::addColumn<int>("row"); // the table's current cell, when it has the focus
        QTest::addColumn<int>("column");
        QTest::newRow("Tab enters") << QList<int>{Qt::Key_Tab} << "orders" << 0 << 0;
        QTest::newRow("the next Tab leaves") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << "after" << -1 << -1;
        QTest::newRow("Shift+Tab comes back")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, -Qt::Key_Tab} << "orders" << 0 << 0;
        QTest::newRow("Shift+Tab leaves backwards")
            << QList<int>{Qt::Key_Tab, -Qt::Key_Tab} << "before" << -1 << -1;
        QTest::newRow("arrows move inside")
            << QList<int>{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Right} << "orders" << 1 << 1;
        QTest::newRow("Tab after arrows leaves")
            << QList<int>{Qt::Key_Tab, Qt::Key_Down, Qt::Key_Right, Qt::Key_Tab} << "after" << -1 << -1;
    }

    // Tab enters a table and the next Tab leaves it, either way; the arrows move inside it.
    void tableTabKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, focused);
        QFETCH(int, row);
        QFETCH(int, column);
        RecordTable<Order> *table = orderTable();
        QVERIFY(pageAround(table));
        for (const int key : std::as_const(keys))
            press(qAbs(key), key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        if (row >= 0) {
            QCOMPARE(table->currentIndex().row(), row);
            QCOMPARE(table->currentIndex().column(), column);
        }
    }

    // A table as tall as its rows in a page that scrolls: PageDown and PageUp move the current row by what
    // shows of the table, and the row they reach is in view.
    void tablePagesByWhatShows()
    {
        RecordTable<Order> *table = orderTable();
        QList<Order> orders;
        for (int i = 0; i < 100; ++i)
            orders.append({QStringLiteral("COIN%1").arg(i), double(i)});
        table->setRows(orders);
        auto *scroll = new ScrollColumn(800);
        scroll->column()->addWidget(table);
        QVERIFY(showPage(scroll, {900, 600}));
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->hasFocus() && table->currentIndex().isValid());
        const auto inView = [table] {
            const QRect cell = table->visualRect(table->currentIndex());
            return table->viewport()->visibleRegion().contains(cell);
        };
        press(Qt::Key_PageDown);
        const int firstPage = table->currentIndex().row();
        QVERIFY2(firstPage > 5 && firstPage < 20, qPrintable(QString::number(firstPage)));
        QTRY_VERIFY(inView());
        press(Qt::Key_PageDown);
        QVERIFY(table->currentIndex().row() > firstPage && table->currentIndex().row() < 40);
        QTRY_VERIFY(inView());
        press(Qt::Key_PageUp);
        press(Qt::Key_PageUp);
        QCOMPARE(table->currentIndex().row(), 0);
        QTRY_VERIFY(inView());
    }

    // Ctrl+Tab does not walk the cells either.
    void tableIgnoresCtrlTab()
    {
        RecordTable<Order> *table = orderTable();
        QVERIFY(pageAround(table));
        press(Qt::Key_Tab);
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(table->currentIndex(), table->model()->index(0, 0));
    }

    // Up from the first row reaches the captions, the arrows move along them and Enter sorts; a screen
    // reader finds the caption focused, the current sort and its direction, and a Sort action.
    void tableSortsByKeyboard()
    {
        RecordTable<Order> *table = orderTable();
        QVERIFY(pageAround(table));
        press(Qt::Key_Tab);
        press(Qt::Key_Up);
        QVERIFY(columnHeader(table, 0)->state().focused);
        press(Qt::Key_Right);
        QVERIFY(columnHeader(table, 1)->state().focused);
        QVERIFY(!columnHeader(table, 0)->state().focused);
        testing::saveShot(_window.get(), QStringLiteral("keyboard-table-caption"));
        press(Qt::Key_Return);
        QCOMPARE(table->sortColumnId(), QStringLiteral("price"));
        QCOMPARE(table->sortOrder(), Qt::DescendingOrder);
        QVERIFY2(
            columnHeader(table, 1)->text(QAccessible::Description).contains(QStringLiteral("descending")),
            qPrintable(columnHeader(table, 1)->text(QAccessible::Description)));
        press(Qt::Key_Space);
        QCOMPARE(table->sortOrder(), Qt::AscendingOrder);
        QVERIFY(columnHeader(table, 1)->text(QAccessible::Description).contains(QStringLiteral("ascending")));
        QVERIFY(!columnHeader(table, 0)->text(QAccessible::Description).contains(QStringLiteral("scending")));

        // Down goes back to the rows, where Enter sorts nothing.
        press(Qt::Key_Down);
        testing::saveShot(_window.get(), QStringLiteral("keyboard-table-cell"));
        QVERIFY(!columnHeader(table, 1)->state().focused);
        QCOMPARE(table->currentIndex().row(), 0);

        QAccessibleActionInterface *actions = columnHeader(table, 0)->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QStringLiteral("Sort")));
        actions->doAction(QStringLiteral("Sort"));
        QCOMPARE(table->sortColumnId(), QStringLiteral("symbol"));
        QCOMPARE(table->sortOrder(), Qt::AscendingOrder);
        QVERIFY(!columnHeader(table, 2)->actionInterface() ||
                columnHeader(table, 2)->actionInterface()->actionNames().isEmpty()); // not sortable
    }

    // The palette's highlighted command is the current, selected item of its list; an empty list is read
    // out.
    void paletteHighlightIsTheListsCurrentItem()
    {
        signIn();
        QVERIFY(openHome({1400, 900}));
        QVERIFY(activate(_app.get()));
        press(Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(_app->findChild<CommandPalette *>());
        auto *list = _app->findChild<QListView *>(QStringLiteral("commandList"));
        QAccessibleInterface *entries = QAccessible::queryAccessibleInterface(list);
        const auto entry = [entries](int row) { return entries->child(row)->state(); };
        QVERIFY(entry(0).selected && entry(0).focused);
        press(Qt::Key_Down);
        QVERIFY(entry(1).selected && entry(1).focused);
        QVERIFY(!entry(0).selected && !entry(0).focused);
        QCOMPARE(entries->child(1)->text(QAccessible::Name), QStringLiteral("Go to Wallets"));
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QVERIFY(entry(7).selected && entry(7).focused);

        QSignalSpy announced(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
        QTRY_VERIFY(!announced.isEmpty());
        QCOMPARE(announced.last().at(1).toString(), QStringLiteral("No matching commands"));
    }

    // The dock's buttons are page tabs: the current one selected, each with its name once, and the one
    // with the keyboard focus ringed; Enter chooses one.
    void dockTabsByKeyboard()
    {
        signIn();
        QVERIFY(openHome({1400, 900}));
        QVERIFY(activate(_app.get()));
        auto *markets = _app->findChild<QWidget *>(QStringLiteral("dockTab2"));
        auto *dashboard = _app->findChild<QWidget *>(QStringLiteral("dockTab0"));
        auto *entrance = _shell->findChild<FadeSlideIn *>(QString(), Qt::FindDirectChildrenOnly);
        QTRY_VERIFY(entrance->progress() >= 1); // the dock has risen
        for (QWidget *tab : {dashboard, markets}) {
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(tab);
            QCOMPARE(read->role(), QAccessible::PageTab);
            QCOMPARE(read->state().selected, tab == dashboard);
            QVERIFY2(read->text(QAccessible::Description) != read->text(QAccessible::Name),
                     qPrintable(read->text(QAccessible::Description)));
        }
        const QImage resting = markets->grab().toImage();
        markets->setFocus(Qt::TabFocusReason);
        QVERIFY(markets->grab().toImage() != resting);
        testing::saveShot(_app.get(), QStringLiteral("keyboard-dock-focus"));
        press(Qt::Key_Return);
        QCOMPARE(_shell->currentTab(), Tab::markets);
        QVERIFY(QAccessible::queryAccessibleInterface(markets)->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(dashboard)->state().selected);
    }

    // A dialog is read as a dialog named by its title, the page behind it is not on screen for a screen
    // reader meanwhile, and the focus starts on its first control.
    void dialogIsADialog()
    {
        auto *page = new QWidget;
        auto *behind = new PrimaryButton(QStringLiteral("Behind"), {}, page);
        behind->setObjectName(QStringLiteral("behind"));
        QVERIFY(showPage(page, {900, 700}));
        QVERIFY(activate(_window.get()));
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::Button, QStringLiteral("Behind")));

        const auto closed =
            openDialog(new ConfirmDialog(QStringLiteral("Delete wallet?"),
                                         QStringLiteral("This cannot be undone."), QStringLiteral("Delete")));
        Route *dialog = navigator()->top();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(dialog);
        QCOMPARE(read->role(), QAccessible::Dialog);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Delete wallet?"));
        QVERIFY(!testing::findAccessible(_window.get(),
                                         testing::isShown(QAccessible::Button, QStringLiteral("Behind")))
                     .object);
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(qobject_cast<QAbstractButton *>(focused), focused->metaObject()->className());
        QCOMPARE(focused->accessibleName(), QStringLiteral("Cancel"));

        press(Qt::Key_Escape);
        QTRY_VERIFY(closed->done);
        QVERIFY(testing::reachesShown(_window.get(), QAccessible::Button, QStringLiteral("Behind")));
    }

    // A page opens with the focus on its first named control, or on its heading when it has none.
    void pageFocusesItsFirstNamedControl_data()
    {
        QTest::addColumn<bool>("withControl");
        QTest::newRow("a control") << true;
        QTest::newRow("only a heading") << false;
    }

    void pageFocusesItsFirstNamedControl()
    {
        QFETCH(bool, withControl);
        QVERIFY(showPage(new QWidget, {900, 700}));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *unnamed = new QWidget;
        unnamed->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(unnamed);
        auto *heading = new TextView(QStringLiteral("Orders"), TextView::font(20),
                                     [](const AppColors &c) { return c.text(); });
        setAccessibleRole(heading, QAccessible::Heading);
        column->addWidget(heading);
        auto *refresh = new IconButton(QStringLiteral("refresh"), 18, QStringLiteral("Refresh orders"));
        refresh->setVisible(withControl);
        column->addWidget(refresh);
        detach(navigator()->push(new PageRoute(page)));
        QTRY_COMPARE(_window->focusWidget(), withControl ? static_cast<QWidget *>(refresh) : heading);
    }

    void windowShortcuts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("onPage"); // the field on a page opened over a tab, else on the tab itself
        QTest::addColumn<int>("tab");     // -1: the palette opens; -2: the page stays as it was
        QTest::newRow("Ctrl+3 in a tab") << int(Qt::Key_3) << false << int(Tab::markets);
        QTest::newRow("Ctrl+7 in a tab") << int(Qt::Key_7) << false << int(Tab::settings);
        QTest::newRow("Ctrl+3 on a page over a tab") << int(Qt::Key_3) << true << -2;
        QTest::newRow("Ctrl+K on a page over a tab") << int(Qt::Key_K) << true << -1;
    }

    // The shell's keys act from a text field: the tab keys from one of the tabs, where a tab shows in its
    // place; on a page opened over a tab they belong to the page, which stays with what was typed. Ctrl+K
    // opens the palette from anywhere.
    void windowShortcuts()
    {
        QFETCH(int, key);
        QFETCH(bool, onPage);
        QFETCH(int, tab);
        signIn();
        QVERIFY(openHome({1400, 900}));
        QVERIFY(activate(_app.get()));
        Route *home = navigator()->top();
        auto *page = new QWidget;
        auto *field = new QLineEdit(onPage ? page : _shell->tabScreen(Tab::dashboard));
        field->setAccessibleName(QStringLiteral("Search"));
        field->show();
        if (onPage)
            detach(navigator()->push(new PageRoute(page)));
        else
            delete page;
        Route *fieldRoute = navigator()->top();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("abc"));
        field->setCursorPosition(0); // where Ctrl+K would delete the line in the field
        press(key, Qt::ControlModifier);
        if (tab < 0) {
            if (tab == -1)
                QTRY_VERIFY(_app->findChild<CommandPalette *>());
            QCOMPARE(field->text(), QStringLiteral("abc"));
            QCOMPARE(navigator()->routes().indexOf(fieldRoute), 1);
            QCOMPARE(_shell->currentTab(), Tab::dashboard);
            return;
        }
        QTRY_COMPARE(navigator()->top(), home);
        QCOMPARE(_shell->currentTab(), Tab(tab));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(_shell->tabScreen(Tab(tab))->isAncestorOf(focused));
        QVERIFY(!focused->accessibleName().isEmpty() ||
                !QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).isEmpty());
    }

    // Escape goes back from a page opened over another, also from its text field.
    void escapeGoesBack()
    {
        QVERIFY(showPage(new QWidget, {900, 700}));
        QVERIFY(activate(_window.get()));
        Route *first = navigator()->top();
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        detach(navigator()->push(new PageRoute(page)));
        field->setFocus();
        press(Qt::Key_Escape);
        QTRY_COMPARE(navigator()->top(), first);
        press(Qt::Key_Escape); // the first page stays; going back happens at once
        QCOMPARE(navigator()->top(), first);
    }
};

TALVIX_TEST(KeyboardTest);
#include "keyboard-test.moc"
