#include <QAbstractButton>
#include <QMenu>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/dashboard/dashboard-screen.h"
#include "screens/settings/setting-row.h"
#include "screens/settings/settings-screen.h"
#include "screens/shell/home-shell.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "trading-app.h"
#include "widgets/animated-count.h"
#include "widgets/navigator.h"
#include "widgets/picker-row.h"

#include <memory>

using namespace talvix;
using testing::AccessibleNode;

namespace {
// Roles a user acts on: a screen reader must be able to name each one it reaches.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::ColumnHeader: // sorts, and names its column's cells
        return true;
    default:
        return false;
    }
}

// Every control on screen under `root` that a screen reader reaches without a name.
QStringList unnamedControls(QObject *root)
{
    QStringList unnamed;
    for (const AccessibleNode &node : testing::accessibleTree(root)) {
        const bool part = node.role == QAccessible::ColumnHeader; // of a table, with no object of its own
        if (isControl(node.role) && !node.state.invisible && node.name.trimmed().isEmpty() &&
            (node.object || part))
            unnamed << (part ? QStringLiteral("a column's caption")
                             : QStringLiteral("%1 %2 (%3)")
                                   .arg(QString::fromLatin1(node.object->metaObject()->className()),
                                        node.object->objectName())
                                   .arg(int(node.role), 0, 16));
    }
    return unnamed;
}

// Every picture on screen under `window` that a screen reader reaches without a name: a painted view of
// content size with nothing inside. Icons beside their text and layers the size of the window are left out.
QStringList unnamedPictures(QWidget *window)
{
    QStringList unnamed;
    for (const AccessibleNode &node : testing::accessibleTree(window)) {
        const auto *widget = qobject_cast<const QWidget *>(node.object);
        if (!widget || node.state.invisible || !node.name.trimmed().isEmpty() || widget->width() < 120 ||
            widget->height() < 80 || widget->size() == window->size())
            continue;
        if (QAccessible::queryAccessibleInterface(node.object)->childCount() == 0)
            unnamed << QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                   widget->objectName());
    }
    return unnamed;
}

// Every shown widget under `screen` that reaches past the right edge of `window`: cut off.
QStringList clipped(const QWidget *window, const QWidget *screen)
{
    QStringList cut;
    for (const QWidget *widget : screen->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        // Inside a scrolling area a widget may run past the area; the area itself must not.
        const QWidget *clip = widget->parentWidget();
        bool insideScroller = false;
        for (; clip && clip != screen; clip = clip->parentWidget())
            insideScroller = insideScroller || clip->inherits("QAbstractScrollArea");
        if (insideScroller)
            continue;
        const int right = widget->mapTo(window, QPoint(widget->width(), 0)).x();
        if (right > window->width() + 1)
            cut << QStringLiteral("%1 %2 ends at %3")
                       .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                       .arg(right);
    }
    return cut;
}

// The widget an entry belongs to: its own, or that of the nearest entry above it that has one.
void collectShownButHidden(QAccessibleInterface *node, const QWidget *widget, QStringList &into)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid())
            continue;
        const QWidget *own = qobject_cast<const QWidget *>(child->object());
        const QWidget *holder = own ? own : widget;
        // A nameless part (the corner of a table) gives a screen reader nothing to read.
        if (!child->state().invisible && holder && !holder->isVisible() &&
            !child->text(QAccessible::Name).trimmed().isEmpty())
            into << QStringLiteral("%1 \"%2\" in %3 %4")
                        .arg(int(child->role()), 0, 16)
                        .arg(child->text(QAccessible::Name),
                             QString::fromLatin1(holder->metaObject()->className()), holder->objectName());
        collectShownButHidden(child, holder, into);
    }
}

// Every entry under `window` that reports itself as on screen while its widget is hidden (a page of another
// tab, a closed dialog).
QStringList shownButHidden(QWidget *window)
{
    QStringList found;
    collectShownButHidden(QAccessible::queryAccessibleInterface(window), window, found);
    return found;
}

// What a screen reader reads under `root` now: the shown entries, with their names and states.
QStringList readOut(QObject *root)
{
    QStringList lines;
    for (const AccessibleNode &node : testing::accessibleTree(root)) {
        if (!node.state.invisible)
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(int(node.role), 0, 16)
                         .arg(node.name, node.value)
                         .arg(node.state.checked || node.state.selected);
    }
    return lines;
}

bool isChoice(const AccessibleNode &node)
{
    return !node.state.invisible && !node.state.disabled && !node.name.isEmpty() &&
           (node.role == QAccessible::PageTab || node.role == QAccessible::RadioButton);
}

// Whether a figure is still counting to its value (it reads out the value it counts to).
bool counting(const QWidget *window)
{
    for (const AnimatedCount *count : window->findChildren<AnimatedCount *>()) {
        if (count->isVisible() && count->shown() != count->value())
            return true;
    }
    return false;
}
} // namespace

class TourTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // The views the dashboard offers as tabs.
    QStringList dashboardViews() const
    {
        QStringList views;
        for (const AccessibleNode &node : testing::accessibleTree(_shell->tabScreen(Tab::dashboard))) {
            if (node.role == QAccessible::PageTab && !node.state.invisible)
                views << node.name;
        }
        return views;
    }

    // What the pop-up menus and pickers opened so far are, and what a screen reader could not use in them.
    QStringList _opened;
    QStringList _problems;

    // Opens each menu button under `root` as a screen reader does and checks its entries.
    void checkMenus(QWidget *root)
    {
        QStringList buttons;
        for (const AccessibleNode &node : testing::accessibleTree(root)) {
            if (node.role == QAccessible::ButtonMenu && !node.state.invisible)
                buttons << node.name;
        }
        for (const QString &name : std::as_const(buttons)) {
            const AccessibleNode button =
                testing::findAccessible(root, testing::isShown(QAccessible::ButtonMenu, name));
            QMenu *menu = nullptr;
            if (!testing::act(button) || !testing::waitFor([&] {
                    return (menu = button.object->findChild<QMenu *>()) && menu->isVisible();
                })) {
                _problems << name + QStringLiteral(" opens no menu");
                continue;
            }
            _opened << name;
            int entries = 0;
            for (const AccessibleNode &entry : testing::accessibleTree(button.object)) {
                if (entry.role != QAccessible::MenuItem)
                    continue;
                ++entries;
                if (entry.name.trimmed().isEmpty() || entry.state.invisible ||
                    !QAccessible::accessibleInterface(entry.id)->actionInterface()->actionNames().contains(
                        QAccessibleActionInterface::pressAction()))
                    _problems << name + QStringLiteral(": entry \"") + entry.name + QStringLiteral("\"");
            }
            if (entries < 2)
                _problems << name + QStringLiteral(": %1 entries").arg(entries);
            menu->close();
            if (!testing::waitFor([&] { return !button.object || !button.object->findChild<QMenu *>(); }))
                _problems << name + QStringLiteral(" keeps its menu");
        }
    }

    // Opens each picker of `screen` as a screen reader does and checks that its rows are named and pressable.
    void checkPickers(QWidget *screen)
    {
        static const QStringList kPickers{QStringLiteral("marketPicker"), QStringLiteral("assetField"),
                                          QStringLiteral("networkField")};
        Navigator *navigator = Navigator::of(screen);
        for (QAbstractButton *opener : screen->findChildren<QAbstractButton *>()) {
            if (!kPickers.contains(opener->objectName()) || !opener->isVisible() || !opener->isEnabled())
                continue;
            Route *before = navigator->top();
            QAccessible::queryAccessibleInterface(opener)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
            if (!testing::waitFor([&] { return navigator->top() != before; }))
                continue; // a field with nothing to pick yet
            Route *picker = navigator->top();
            if (!testing::waitFor([picker] { return !picker->findChildren<PickerRow *>().isEmpty(); }))
                _problems << opener->objectName() + QStringLiteral(" offers nothing");
            int rows = 0;
            for (const AccessibleNode &node : testing::accessibleTree(picker)) {
                if (!qobject_cast<PickerRow *>(node.object))
                    continue;
                ++rows;
                if (node.name.trimmed().isEmpty() ||
                    !QAccessible::accessibleInterface(node.id)->actionInterface()->actionNames().contains(
                        QAccessibleActionInterface::pressAction()))
                    _problems << opener->objectName() + QStringLiteral(": row \"") + node.name +
                                     QStringLiteral("\"");
            }
            if (rows > 0)
                _opened << opener->objectName();
            navigator->popRoute(picker);
            if (!testing::waitFor([&] { return navigator->top() == before; }))
                _problems << opener->objectName() + QStringLiteral(" stays open");
        }
    }

    // The home shell with the dashboard showing the on-chain wallets or an exchange connection.
    bool openHomeShowing(bool exchange)
    {
        showFuturesDesk(exchange);
        return openHome(QSize(1400, 900));
    }

    // Shows `tab` and waits for its first loads.
    bool visit(Tab tab)
    {
        _shell->select(tab);
        QWidget *screen = _shell->tabScreen(tab);
        if (!screen)
            return false;
        return testing::waitFor([this, screen] { return isSettled(screen); }) && settle();
    }

    // Lets the tab's own cross-fade (a quarter of a second) finish before a picture is taken.
    static bool settle()
    {
        QTest::qWait(400);
        return true;
    }

private slots:
    void init()
    {
        SourceMode::set(false);
        signIn();
    }

    void cleanup()
    {
        _opened.clear();
        _problems.clear();
        showFuturesDesk(false);
        QVERIFY(tearDown());
    }

    void everyTab_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("800x600 dark") << QSize(800, 600) << true;
        QTest::newRow("800x600 light") << QSize(800, 600) << false;
        QTest::newRow("1920x1080 dark") << QSize(1920, 1080) << true;
        QTest::newRow("1920x1080 light") << QSize(1920, 1080) << false;
    }

    // Every tab, small and large, in each look: loaded, nothing cut off at the right edge, every control and
    // picture it shows named for a screen reader.
    void everyTab()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        await(ThemeController::setDark(dark));
        QVERIFY(openHome(size));
        for (const TabInfo &info : kTabs) {
            QVERIFY2(visit(info.tab), info.label);
            QWidget *screen = _shell->tabScreen(info.tab);
            const QStringList cut = clipped(_app.get(), screen);
            QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(info.label) + QStringLiteral(": ") +
                                               cut.join(QStringLiteral(", "))));
            const QStringList unnamed = unnamedControls(_app.get()) + unnamedPictures(_app.get());
            QVERIFY2(unnamed.isEmpty(), qPrintable(QString::fromLatin1(info.label) + QStringLiteral(": ") +
                                                   unnamed.join(QStringLiteral(", "))));
            QTRY_VERIFY(!counting(_app.get()));
            const QStringList unread = testing::unreachableTexts(_app.get());
            QVERIFY2(unread.isEmpty(), qPrintable(QString::fromLatin1(info.label) + QStringLiteral(": ") +
                                                  unread.join(QStringLiteral(", "))));
            const QStringList hidden = shownButHidden(_app.get());
            QVERIFY2(hidden.isEmpty(), qPrintable(QString::fromLatin1(info.label) + QStringLiteral(": ") +
                                                  hidden.join(QStringLiteral(", "))));
            testing::saveShot(_app.get(), QStringLiteral("tour-%1-%2x%3-%4")
                                              .arg(QString::fromLatin1(info.label).toLower())
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }

    void everyMenuAndPicker_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("on-chain") << false;
        QTest::newRow("exchange") << true;
    }

    // Every pop-up menu and picker, on every tab and every view of an exchange: a screen reader opens it
    // from its button and finds each entry named and pressable.
    void everyMenuAndPicker()
    {
        QFETCH(bool, exchange);
        QVERIFY(openHomeShowing(exchange));
        for (const TabInfo &info : kTabs) {
            QVERIFY2(visit(info.tab), info.label);
            const QStringList views =
                exchange && info.tab == Tab::dashboard ? dashboardViews() : QStringList{{}};
            for (const QString &view : views) {
                if (!view.isEmpty())
                    QVERIFY(testing::act(
                        testing::findAccessible(_app.get(), testing::isShown(QAccessible::PageTab, view))));
                QTRY_VERIFY(!stillLoading(_shell->tabScreen(info.tab)));
                QVERIFY(settle());
                QTRY_VERIFY(!counting(_app.get()));
                _problems << testing::unreachableTexts(_app.get()) << shownButHidden(_app.get());
                checkMenus(_shell->tabScreen(info.tab));
                checkPickers(_shell->tabScreen(info.tab));
            }
        }
        QVERIFY2(_problems.isEmpty(), qPrintable(_problems.join(QStringLiteral(", "))));
        const QStringList expected =
            exchange ? QStringList{"Futures desk, Orbix Futures", "marketPicker", "assetField"}
                     : QStringList{"On-chain Wallets"};
        for (const QString &opener : expected)
            QVERIFY2(_opened.contains(opener), qPrintable(_opened.join(QStringLiteral(", "))));
    }

    void everyChoice_data() { everyMenuAndPicker_data(); }

    // Every tab and chip on every tab, pressed as a screen reader presses it: it reads as the chosen one, and
    // a tab shows its own content. The chips of a page are pressed before the tab that replaces the page.
    void everyChoice()
    {
        QFETCH(bool, exchange);
        QVERIFY(openHomeShowing(exchange));
        QStringList pressed;
        for (const TabInfo &info : kTabs) {
            QVERIFY2(visit(info.tab), info.label);
            QWidget *screen = _shell->tabScreen(info.tab);
            const auto next = [screen, &pressed] {
                AccessibleNode tab;
                for (const AccessibleNode &node : testing::accessibleTree(screen)) {
                    if (!isChoice(node) || pressed.contains(node.name + QString::number(node.role)))
                        continue;
                    if (node.role != QAccessible::PageTab)
                        return node;
                    if (!tab.id)
                        tab = node;
                }
                return tab;
            };
            for (AccessibleNode choice = next(); choice.id; choice = next()) {
                pressed << choice.name + QString::number(choice.role);
                const bool chosen = choice.state.checked || choice.state.selected;
                const QStringList before = readOut(screen);
                QVERIFY2(testing::act(choice), qPrintable(choice.name));
                const QString name = choice.name;
                QTRY_VERIFY2(testing::findAccessible(screen,
                                                     [&name](const AccessibleNode &n) {
                                                         return isChoice(n) && n.name == name &&
                                                                (n.state.checked || n.state.selected);
                                                     })
                                 .id,
                             qPrintable(QString::fromLatin1(info.label) + QStringLiteral(": ") + name));
                if (choice.role == QAccessible::PageTab && !chosen)
                    QTRY_VERIFY2(readOut(screen) != before, qPrintable(name));
                QVERIFY(settle());
            }
        }
        QVERIFY2(pressed.size() > (exchange ? 12 : 6), qPrintable(pressed.join(QStringLiteral(", "))));
    }

    // Each settings row that leads somewhere opens a real page or dialog, never a page that names a page to
    // come, and the user gets back to the settings from it.
    void everySettingsRow()
    {
        QVERIFY(openHome(QSize(1400, 900)));
        QVERIFY(visit(Tab::settings));
        auto *settings = qobject_cast<SettingsScreen *>(_shell->tabScreen(Tab::settings));
        QVERIFY(settings);
        Navigator *navigator = Navigator::of(settings);
        QVERIFY(navigator);
        const QStringList pages{QStringLiteral("Notifications"),   QStringLiteral("Trade settings"),
                                QStringLiteral("Goal planner"),    QStringLiteral("Change password"),
                                QStringLiteral("Active sessions"), QStringLiteral("Following"),
                                QStringLiteral("Telegram"),        QStringLiteral("Contact support")};
        for (const QString &title : pages) {
            SettingRow *row = nullptr;
            for (SettingRow *candidate : settings->findChildren<SettingRow *>()) {
                if (candidate->accessibleName() == title || candidate->text() == title)
                    row = candidate;
            }
            QVERIFY2(row, qPrintable(title));
            Route *before = navigator->top();
            row->click();
            QTRY_VERIFY2(navigator->top() != before, qPrintable(title));
            Route *opened = navigator->top();
            QTRY_VERIFY2(!stillLoading(opened), qPrintable(title));
            QVERIFY2(!opened->findChild<QWidget *>(QStringLiteral("comingPage")), qPrintable(title));
            QVERIFY2(unnamedControls(opened).isEmpty(),
                     qPrintable(title + QStringLiteral(": ") +
                                unnamedControls(opened).join(QStringLiteral(", "))));
            const QStringList unread = testing::unreachableTexts(_app.get());
            QVERIFY2(unread.isEmpty(),
                     qPrintable(title + QStringLiteral(": ") + unread.join(QStringLiteral(", "))));
            testing::saveShot(_app.get(), QStringLiteral("tour-row-") +
                                              title.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
            navigator->popRoute(opened);
            QTRY_COMPARE(navigator->top(), before);
        }
    }
};

TALVIX_TEST(TourTest);
#include "tour-test.moc"
