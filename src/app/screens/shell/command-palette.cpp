/*
 * Builds a searchable list of commands from the tabs and a few app actions, filters it as the user
 * types, and runs the chosen one. Typing goes through _refresh, which rebuilds the model's rows,
 * swaps between the list and the empty page, and resizes the box. Arrow keys and the mouse end in
 * _highlight; Return, a click or the accessible action ends in _run. The keyboard stays in the
 * search field throughout, so the highlight is kept as a row number shared by the palette, the
 * model and the list's selection, and these must change together.
 */
#include "command-palette.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/detach.h"
#include "platform/menu-bar-item.h"
#include "platform/platform.h"
#include "screens/shell/tab.h"
#include "services/menubar/menu-bar.service.h"
#include "services/shell/theme-controller.h"
#include "widgets/accessible-alerts.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/list-item-action.h"
#include "widgets/navigator.h"
#include "widgets/placeholder.h"
#include "widgets/slim-scroll-bar.h"
#include "widgets/text-view.h"
#include "widgets/themed-shadow.h"

namespace talvix {

namespace {
constexpr int kBoxWidth = 520;
// The box grows with its results up to this height; past it the list scrolls.
constexpr int kBoxMaxHeight = 420;
constexpr int kListMargin = 8;
constexpr int kEmptyMargin = 24;
constexpr QMargins kEntryPadding{12, 10, 12, 10};
constexpr int kEntryIcon = 18;
constexpr int kEntryGap = 12;

// What the model hands the delegate beyond Qt's own roles. The values start at Qt::UserRole so
// that none collides with a built-in role.
enum Role
{
    IconRole = Qt::UserRole,
    SubtitleRole,
    HintRole,
    HighlightedRole,
};

QFont titleFont()
{
    return TextView::font(14, QFont::Medium);
}

QFont subtitleFont()
{
    return TextView::font(11);
}

QFont hintFont()
{
    return TextView::font(11, QFont::DemiBold);
}
} // namespace

namespace palette {

// The entries on offer, with the highlighted one marked.
class CommandModel : public QAbstractListModel
{
public:
    // Replaces rows and highlight inside one reset, so no view sees new rows with the old
    // highlight. A reset also drops the view's current index and selection, which is why _refresh
    // calls _showHighlight afterwards.
    void setCommands(QList<CommandPalette::Command> commands, int highlighted)
    {
        beginResetModel();
        _commands = std::move(commands);
        _highlighted = highlighted;
        endResetModel();
    }

    // Moves the highlight without a reset: just the row that lost it and the row that gained it
    // are repainted. The range check skips a row number that the present list does not have.
    void setHighlighted(int row)
    {
        const int old = _highlighted;
        _highlighted = row;
        for (int changed : {old, row}) {
            if (changed >= 0 && changed < rowCount())
                emit dataChanged(index(changed), index(changed));
        }
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: entries have no children, so a valid parent has no rows.
        return parent.isValid() ? 0 : int(_commands.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const CommandPalette::Command &command = _commands.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return command.title;
        case Qt::AccessibleDescriptionRole:
            // A screen reader hears the shortcut after the subtitle, joined by a comma; without a
            // hint the subtitle stands alone, with no trailing comma.
            return command.hint.isEmpty() ? command.subtitle
                                          : command.subtitle + QStringLiteral(", ") + command.hint;
        case IconRole:
            return command.icon;
        case SubtitleRole:
            return command.subtitle;
        case HintRole:
            return command.hint;
        case HighlightedRole:
            return index.row() == _highlighted;
        default:
            return {};
        }
    }

private:
    QList<CommandPalette::Command> _commands;
    // The row painted as highlighted, a copy of the palette's own _highlighted.
    int _highlighted = 0;
};

// Draws one entry: icon, title over subtitle, and the shortcut hint on a pill at the right.
class CommandDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Padding of 10 above and below plus both text lines, each rounded up to whole pixels. It is
    // static because _place works out the box height from it before the list is laid out; it must
    // use the same fonts and padding as paint, or the box would cut rows off or leave a gap.
    static int rowHeight()
    {
        return kEntryPadding.top() + kEntryPadding.bottom() + qCeil(QFontMetricsF(titleFont()).height()) +
               qCeil(QFontMetricsF(subtitleFont()).height());
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The width is left at 0, as the height is what the list needs from here.
        return {0, rowHeight()};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const AppColors colors = AppColors::of(option.widget);
        const bool highlighted = index.data(HighlightedRole).toBool();
        const QRectF row = QRectF(option.rect);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (highlighted) {
            p->setPen(Qt::NoPen);
            p->setBrush(AppColors::withOpacity(AppColors::accent(), 0.14));
            drawRoundedRectInBands(*p, row, 10);
        }
        // From here on content is the space still free: the icon takes its share from the left,
        // then the hint from the right, and the text gets what remains.
        QRectF content = row.marginsRemoved(QMarginsF(kEntryPadding));
        Icon::paint(*p,
                    QRectF(content.left(), content.center().y() - kEntryIcon / 2.0, kEntryIcon, kEntryIcon),
                    index.data(IconRole).toString(), highlighted ? AppColors::accent() : colors.text(0.55));
        content.setLeft(content.left() + kEntryIcon + kEntryGap);

        const QString hint = index.data(HintRole).toString();
        if (!hint.isEmpty()) {
            const QFontMetricsF metrics(hintFont());
            // The pill leaves 6 px on either side of the text and 3 px above and below it.
            const QSizeF pill(metrics.horizontalAdvance(hint) + 12, metrics.height() + 6);
            const QRectF box(content.right() - pill.width(), content.center().y() - pill.height() / 2,
                             pill.width(), pill.height());
            p->setPen(Qt::NoPen);
            p->setBrush(colors.text(0.06));
            drawRoundedRectInBands(*p, box, 6);
            p->setFont(hintFont());
            p->setPen(colors.text(0.5));
            p->drawText(box, Qt::AlignCenter, hint);
            // Without this a long title would run under the pill instead of being elided before
            // it.
            content.setRight(box.left());
        }

        const QFontMetricsF title(titleFont());
        const QFontMetricsF subtitle(subtitleFont());
        // The two lines are centred as one block. Drawing at a point places the baseline, so each
        // line adds its font's ascent to its own top.
        const qreal top = content.center().y() - (title.height() + subtitle.height()) / 2;
        p->setFont(titleFont());
        p->setPen(colors.text());
        p->drawText(
            QPointF(content.left(), top + title.ascent()),
            title.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, content.width()));
        p->setFont(subtitleFont());
        p->setPen(colors.text(0.4));
        p->drawText(
            QPointF(content.left(), top + title.height() + subtitle.ascent()),
            subtitle.elidedText(index.data(SubtitleRole).toString(), Qt::ElideRight, content.width()));
        p->restore();
    }
};

// The palette's box: the surface colour with a hairline border and a deep shadow.
class Box : public QWidget
{
public:
    Box()
    {
        setObjectName(QStringLiteral("commandPaletteBox"));
        new ThemedShadow(this, 0.5, 0.15, {0, 16}, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.surface(), colors.text(0.08), 16);
    }
};

// A 1 px line in the text colour at 0.06.
class Hairline : public QWidget
{
public:
    // _place counts this height as the 1 it adds to the search row.
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppColors::of(this).text(0.06));
    }
};

} // namespace palette

CommandPalette::CommandPalette(std::function<void(Tab)> onSelect, QWidget *parent)
    : QWidget(parent), _onSelect(std::move(onSelect)), _box(new palette::Box), _search(new QLineEdit),
      _results(new QStackedWidget), _list(new QListView), _model(new palette::CommandModel)
{
    setObjectName(QStringLiteral("commandPalette"));
    setAccessibleName(QStringLiteral("Command palette"));
    _box->setParent(this);
    _model->setParent(this);

    const QString placeholder = QStringLiteral("Type a command…");
    _search->setObjectName(QStringLiteral("commandSearch"));
    setPlaceholder(_search, placeholder);
    _search->setFrame(false);
    _search->setFont(TextView::font(15));
    _search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette field = _search->palette();
    field.setColor(QPalette::PlaceholderText, AppColors::of(this).text(0.3));
    _search->setPalette(field);
    // The filter sees the arrow and Return keys before the line edit does.
    _search->installEventFilter(this);
    // A new query starts again from the first match, since the old row number would point at an
    // unrelated command.
    connect(_search, &QLineEdit::textChanged, this, [this] {
        _highlighted = 0;
        _refresh();
    });
    auto *searchIcon = new IconView(QStringLiteral("search"), 20);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 8);
    searchRow->setSpacing(8);
    searchRow->addWidget(searchIcon);
    searchRow->addWidget(_search, 1);

    _list->setObjectName(QStringLiteral("commandList"));
    _list->setAccessibleName(QStringLiteral("Commands"));
    _list->setModel(_model);
    _list->setItemDelegate(new palette::CommandDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicking an entry must not take the keyboard away from the search field, where the arrow
    // keys are caught.
    _list->setFocusPolicy(Qt::NoFocus);
    // Without tracking, entered would be sent only while a mouse button is held, and hovering
    // would not move the highlight.
    _list->setMouseTracking(true);
    // Every row has the same height, so the list can measure one and reuse it.
    _list->setUniformItemSizes(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the palette's base colour is painted, so the box's surface shows
    // through behind the rows.
    _list->viewport()->setAutoFillBackground(false);
    QPalette clear = _list->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    _list->setPalette(clear);
    useSlimScrollBar(_list);
    connect(_list, &QListView::entered, this, [this](const QModelIndex &index) { _highlight(index.row()); });
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) { _run(index.row()); });
    setListItemAction(_list, QStringLiteral("Run"), [this](int row) { _run(row); });

    auto *listPage = new QWidget;
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(kListMargin, kListMargin, kListMargin, kListMargin);
    listLayout->addWidget(_list);

    auto *empty = new TextView(QStringLiteral("No matching commands"), TextView::font(13),
                               [](const AppColors &c) { return c.text(0.4); });
    empty->setObjectName(QStringLiteral("commandEmpty"));
    _empty = empty;
    auto *emptyPage = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(kEmptyMargin, kEmptyMargin, kEmptyMargin, kEmptyMargin);
    emptyLayout->addWidget(empty, 0, Qt::AlignHCenter);

    // The order matters: _refresh and _place address the list as page 0 and the empty message as
    // page 1.
    _results->addWidget(listPage);
    _results->addWidget(emptyPage);

    auto *layout = new QVBoxLayout(_box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The search row has to stay the first item, as _place reads its height with itemAt(0).
    layout->addLayout(searchRow);
    layout->addWidget(new palette::Hairline);
    layout->addWidget(_results, 1);

    searchIcon->setColor(AppColors::of(this).text(0.4));
    // The quit command depends on the tray, and _all keeps its list once built, so the list is
    // emptied here to have it built again.
    connect(&Platform::menuBarItem(), &MenuBarItem::availabilityChanged, this, [this] {
        _commands.clear();
        _refresh();
    });
    // Comes last because it touches the model, both result pages and the box's layout.
    _refresh();
}

// Without a navigator above the context nothing is shown and the task completes at once. The black
// barrier's alpha of 115 out of 255 darkens what lies behind by about 45%.
QCoro::Task<> CommandPalette::open(QWidget *context, std::function<void(Tab)> onSelect)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto *palette = new CommandPalette(std::move(onSelect));
    auto *route = new DialogRoute(palette, true, QColor(0, 0, 0, 115));
    route->setFocusProxy(palette->_search); // typing goes to the search field at once
    co_await navigator->push(route);
}

QSize CommandPalette::sizeHint() const
{
    // The whole route: the box is placed by hand.
    return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
}

// Builds the commands on first use and returns the kept list after that. _filtered reads _commands
// directly and does not build it, so this has to run first, as _refresh sees to.
const QList<CommandPalette::Command> &CommandPalette::_all()
{
    if (!_commands.isEmpty())
        return _commands;
    for (const TabInfo &info : kTabs) {
        const Tab tab = info.tab;
        // Tab indexes count from 0 and the keys from 1, so index 0 is shown as Ctrl+1, matching
        // the keys HomeShell binds. The tab is captured by value, as the action runs long after
        // the loop.
        _commands << Command{
            QString::fromLatin1(info.icon), QStringLiteral("Go to ") + QLatin1String(info.label),
            QString::fromUtf8(info.subtitle), QStringLiteral("Ctrl+%1").arg(tabIndex(tab) + 1),
            [this, tab] { _selectTab(tab); }};
    }
    _commands << Command{QStringLiteral("dark_mode"), QStringLiteral("Toggle theme"),
                         QStringLiteral("Switch between dark and light"), QString(), [this] {
                             _close();
                             detach(ThemeController::setDark(!ThemeController::instance().isDark()));
                         }};
    // The tray menu's way out, which is not there while the desktop shows no tray.
    if (!Platform::menuBarItem().isAvailable())
        _commands << Command{QStringLiteral("exit_to_app"), QStringLiteral("Quit Talvix"),
                             QStringLiteral("Close the app completely"), QString(), [this] {
                                 _close();
                                 detach(MenuBarService::instance().quit());
                             }};
    return _commands;
}

// Keeps the commands whose title or subtitle contains the query, ignoring case and outer spaces,
// in their original order. A query of "go to" finds every tab entry, since their titles begin with
// it; a blank one gives the whole list.
QList<CommandPalette::Command> CommandPalette::_filtered() const
{
    const QString q = _search->text().trimmed().toLower();
    if (q.isEmpty())
        return _commands;
    QList<Command> matches;
    for (const Command &command : _commands) {
        if (command.title.toLower().contains(q) || command.subtitle.toLower().contains(q))
            matches << command;
    }
    return matches;
}

void CommandPalette::_refresh()
{
    _all();
    const QList<Command> filtered = _filtered();
    // The list can shrink without a change of text, when the quit command goes; the highlight then
    // returns to the first row. With no rows it rests at 0.
    if (_highlighted >= filtered.size())
        _highlighted = 0;
    // Read before the page changes, so that the empty message is announced once as the results run
    // out and not again with each further letter.
    const bool wasEmpty = _results->currentIndex() == 1;
    _model->setCommands(filtered, _highlighted);
    _results->setCurrentIndex(filtered.isEmpty() ? 1 : 0);
    if (filtered.isEmpty() && !wasEmpty)
        AccessibleAlerts::announce(_empty, _empty->text());
    _showHighlight();
    _place();
}

// The one way the highlight moves between refreshes, for both hover and arrow keys. Rows outside
// the list are ignored and leave the highlight where it was.
void CommandPalette::_highlight(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    _highlighted = row;
    _model->setHighlighted(row);
    _showHighlight();
}

void CommandPalette::_showHighlight()
{
    if (_model->rowCount() == 0)
        return;
    // The highlighted command is the list's current and chosen entry, and where a screen reader is: the
    // keyboard stays in the search field, so the list tells it so itself.
    const QModelIndex entry = _model->index(_highlighted);
    _list->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
    _list->scrollTo(entry);
    if (QAccessible::isActive()) {
        QAccessibleEvent focus(_list, QAccessible::Focus);
        focus.setChild(_highlighted);
        QAccessible::updateAccessibility(&focus);
    }
}

void CommandPalette::_move(int step)
{
    const int count = _model->rowCount();
    if (count == 0)
        return;
    // Wraps at both ends. In C++ the remainder of a negative number is negative, hence the added
    // count: with 9 rows, going up from row 0 gives -1, then 8, the last row.
    _highlight(((_highlighted + step) % count + count) % count);
}

// Filters again by the same text that filled the model, so row means the same entry in both. The
// local list holds its own copy of the action while it runs, apart from _commands. Return with no
// matches finds no row 0 and does nothing.
void CommandPalette::_run(int row)
{
    const QList<Command> filtered = _filtered();
    if (row < 0 || row >= filtered.size())
        return;
    filtered.at(row).action();
}

// The palette's own route is popped before the callback runs; HomeShell's callback then pops any
// pages above the shell and switches the tab.
void CommandPalette::_selectTab(Tab tab)
{
    _close();
    _onSelect(tab);
}

void CommandPalette::_close()
{
    // Names its own route rather than popping whatever is on top.
    if (Navigator *navigator = Navigator::of(this))
        navigator->popRoute(Navigator::routeOf(this));
}

// Returning true keeps a handled key from the line edit. All other keys, Escape among them, go on
// as usual.
bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _search && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down:
            _move(1);
            return true;
        case Qt::Key_Up:
            _move(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _run(_highlighted);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A press that a child of the box ignores also arrives here, so the position is tested against the
// box, whose geometry is in this widget's coordinates.
void CommandPalette::mousePressEvent(QMouseEvent *event)
{
    // This view spans the whole route; only its box is the palette, the rest is barrier.
    if (event->button() == Qt::LeftButton && !_box->geometry().contains(event->position().toPoint()))
        _close();
}

void CommandPalette::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

// Sizes and places the box by hand, after each refresh and each resize, since its height follows
// the number of results.
void CommandPalette::_place()
{
    const QWidget *route = parentWidget();
    // The constructor already comes here through _refresh, when there may be no parent yet; the
    // palette's own rectangle stands in.
    const QRect area = route ? route->rect() : rect();
    const int rows = _model->rowCount();
    const int top = _box->layout()->itemAt(0)->sizeHint().height() + 1;
    // The list's full height is computed from the row count, with the margin above and below it;
    // the empty page reports its own height.
    const int results = rows == 0 ? _results->widget(1)->sizeHint().height()
                                  : rows * palette::CommandDelegate::rowHeight() + 2 * kListMargin;
    const QSize box(qMin(kBoxWidth, width()), qMin(kBoxMaxHeight, top + results));
    // The free space above the box is a third of the space below it.
    const QPoint inRoute((area.width() - box.width()) / 2, (area.height() - box.height()) / 4);
    // The position was worked out in the parent's coordinates, so this widget's own offset is
    // taken off.
    _box->setGeometry(QRect(inRoute - pos(), box));
}

} // namespace talvix
