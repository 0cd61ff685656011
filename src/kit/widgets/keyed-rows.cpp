#include "keyed-rows.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/clear-layout.h"

#include <algorithm>

namespace talvix {

namespace {
// Rows made at a time as a lazy list grows towards an edge.
constexpr qsizetype kBatch = 16;

// Gives the focus to the row, or to the first control in it.
void focusIn(QWidget *row)
{
    if (row->focusPolicy() & Qt::TabFocus) {
        row->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *inside : row->findChildren<QWidget *>()) {
        if ((inside->focusPolicy() & Qt::TabFocus) && inside->isEnabled() && !inside->isHidden()) {
            inside->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool holds(const QWidget *row, const QWidget *widget)
{
    return widget && (row == widget || row->isAncestorOf(widget));
}

// Which entries of `sequence` (distinct numbers) form one of its longest increasing runs, gaps allowed.
QList<bool> longestRising(const QList<qsizetype> &sequence)
{
    QList<qsizetype> tails; // of each run length, the index of the least last entry
    QList<qsizetype> before(sequence.size(), -1);
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        const auto at =
            std::lower_bound(tails.cbegin(), tails.cend(), sequence.at(i),
                             [&](qsizetype tail, qsizetype value) { return sequence.at(tail) < value; });
        const qsizetype length = at - tails.cbegin();
        if (length > 0)
            before[i] = tails.at(length - 1);
        if (length == tails.size())
            tails << i;
        else
            tails[length] = i;
    }
    QList<bool> member(sequence.size(), false);
    for (qsizetype i = tails.isEmpty() ? -1 : tails.constLast(); i >= 0; i = before.at(i))
        member[i] = true;
    return member;
}
} // namespace

struct KeyedRows::Lazy
{
    QPointer<QScrollArea> area;
    Edge start = Edge::top;
    QStringList keys; // every record's
    std::function<QWidget *(qsizetype)> make;
    std::function<void(QWidget *, qsizetype)> set;
    // The records with a row: [first, end).
    qsizetype first = 0;
    qsizetype end = 0;
    QTimer fill;
    QMetaObject::Connection focus;
};

KeyedRows::KeyedRows(int spacing, QWidget *parent) : QWidget(parent), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(spacing);
}

KeyedRows::~KeyedRows()
{
    // Rows deleted with the list move the focus: nothing of the lazy part answers that any more.
    if (_lazy)
        disconnect(_lazy->focus);
    _lazy.reset();
}

void KeyedRows::makeLazily(QScrollArea *area, Edge start)
{
    _lazy = std::make_unique<Lazy>();
    _lazy->area = area;
    _lazy->start = start;
    _lazy->fill.setSingleShot(true);
    _lazy->fill.setInterval(0);
    connect(&_lazy->fill, &QTimer::timeout, this, &KeyedRows::_fill);
    const auto check = [this] {
        if (_lazy)
            _lazy->fill.start();
    };
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, check);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, check);
    area->viewport()->installEventFilter(this);
    installEventFilter(this);
    _lazy->focus = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget *, QWidget *now) { _focusMoved(now); });
}

qsizetype KeyedRows::firstMade() const
{
    return _lazy ? _lazy->first : 0;
}

void KeyedRows::clear()
{
    for (const Held &held : std::as_const(_held))
        discardView(held.row);
    _held.clear();
    if (_lazy) {
        _lazy->keys.clear();
        _lazy->first = _lazy->end = 0;
    }
}

QList<QWidget *> KeyedRows::rows() const
{
    QList<QWidget *> rows;
    rows.reserve(_held.size());
    for (const Held &held : _held)
        rows << held.row;
    return rows;
}

QStringList KeyedRows::_unique(QStringList keys)
{
    QHash<QString, int> seen;
    for (QString &key : keys) {
        if (const int before = seen[key]++; before > 0)
            key += QChar(0) + QString::number(before);
    }
    return keys;
}

QList<QWidget *> KeyedRows::_arrange(const QStringList &keys, const std::function<QWidget *(qsizetype)> &make)
{
    QHash<QString, QWidget *> left;
    for (const Held &held : std::as_const(_held))
        left.insert(held.key, held.row);
    QList<Held> now;
    now.reserve(keys.size());
    QList<QWidget *> rows;
    rows.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QWidget *row = left.take(keys.at(i));
        if (!row)
            row = make(i);
        now.append({keys.at(i), row});
        rows << row;
    }
    // The focus in a row that goes passes to the row that takes its place, as in a list.
    qsizetype focusedGone = -1;
    for (qsizetype i = 0; i < _held.size() && focusedGone < 0; ++i) {
        if (left.contains(_held.at(i).key) && _held.at(i).row->isAncestorOf(QApplication::focusWidget()))
            focusedGone = i;
    }
    for (QWidget *gone : std::as_const(left))
        discardView(gone);
    _place(rows);
    _held = std::move(now);
    if (focusedGone >= 0 && !rows.isEmpty())
        focusIn(rows.at(std::min(focusedGone, rows.size() - 1)));
    return rows;
}

void KeyedRows::_place(const QList<QWidget *> &rows)
{
    // A kept row is moved, never hidden and shown again. Screen readers and Tab go through the rows in the
    // order of the children, the eye in the layout's: both follow the records.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QWidget *row = rows.at(i);
        if (const QLayoutItem *item = _layout->itemAt(int(i)); item && item->widget() == row)
            continue;
        _layout->removeWidget(row);
        _layout->insertWidget(int(i), row);
    }
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (children == rows)
        return;
    // Only the rows out of their order move: a long list that gains a few rows moves those few.
    QHash<const QWidget *, qsizetype> stands;
    for (qsizetype i = 0; i < children.size(); ++i)
        stands.insert(children.at(i), i);
    QList<qsizetype> order;
    order.reserve(rows.size());
    for (QWidget *row : rows)
        order << stands.value(row);
    const QList<bool> stays = longestRising(order);
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (stays.at(i))
            continue;
        if (i + 1 < rows.size())
            rows.at(i)->stackUnder(rows.at(i + 1));
        else
            rows.at(i)->raise();
    }
}

void KeyedRows::_setLazily(QStringList keys, std::function<QWidget *(qsizetype)> make,
                           std::function<void(QWidget *, qsizetype)> set)
{
    Lazy &lazy = *_lazy;
    keys = _unique(std::move(keys));
    const qsizetype count = keys.size();
    qsizetype first = -1;
    qsizetype end = -1;
    if (!_held.isEmpty()) {
        // The rows made stay, and a window that reached an edge of the list keeps it.
        const qsizetype firstAt = keys.indexOf(_held.constFirst().key);
        const qsizetype lastAt = keys.indexOf(_held.constLast().key);
        if (firstAt >= 0 || lastAt >= 0) {
            first = lazy.first == 0 ? 0 : firstAt >= 0 ? firstAt : std::min(lazy.first, count);
            end = lazy.end == lazy.keys.size() ? count : lastAt >= 0 ? lastAt + 1 : std::min(lazy.end, count);
        }
    }
    if (first < 0 || first >= end) {
        first = lazy.start == Edge::top ? 0 : std::max<qsizetype>(0, count - kBatch);
        end = lazy.start == Edge::top ? std::min(count, kBatch) : count;
    }
    lazy.keys = std::move(keys);
    lazy.make = std::move(make);
    lazy.set = std::move(set);
    _makeWindow(first, end);
    lazy.fill.start();
}

void KeyedRows::_makeWindow(qsizetype first, qsizetype end)
{
    Lazy &lazy = *_lazy;
    QWidget *viewport = lazy.area ? lazy.area->viewport() : nullptr;
    const bool shown = viewport && isVisible();
    // Rows made above what shows push it down by their height: the view goes down as much.
    QPointer<QWidget> anchor =
        shown && first < lazy.first && !_held.isEmpty() ? _held.constFirst().row : nullptr;
    const int anchorAt = anchor ? anchor->mapTo(viewport, QPoint()).y() : 0;
    QList<QWidget *> made;
    const QList<QWidget *> rows = _arrange(lazy.keys.mid(first, end - first), [&](qsizetype i) {
        QWidget *row = lazy.make(first + i);
        made << row;
        return row;
    });
    lazy.first = first;
    lazy.end = end;
    for (qsizetype i = 0; i < rows.size(); ++i)
        lazy.set(rows.at(i), first + i);
    if (!shown)
        return;
    // Shown now rather than on the next event, so that they have their place, and Tab reaches them, at once;
    // laid out once for all of them rather than once for each.
    _layout->setEnabled(false);
    for (QWidget *row : std::as_const(made)) {
        if (!(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            row->show();
    }
    _layout->setEnabled(true);
    _settle();
    if (anchor && anchor->parentWidget() == this) {
        QScrollBar *bar = lazy.area->verticalScrollBar();
        bar->setValue(bar->value() + anchor->mapTo(viewport, QPoint()).y() - anchorAt);
    }
}

void KeyedRows::_settle()
{
    QScrollArea *area = _lazy->area;
    for (QWidget *widget = this; widget && widget != area->viewport(); widget = widget->parentWidget()) {
        if (widget->layout())
            widget->layout()->activate();
    }
    // The area sizes what it holds anew, and with it the scroll bar's range.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area, &request);
}

void KeyedRows::_fill()
{
    if (!_lazy || !_lazy->area || !isVisible() || _held.isEmpty())
        return;
    Lazy &lazy = *_lazy;
    QWidget *viewport = lazy.area->viewport();
    // A screen's height of rows beyond each side of what shows, so that scrolling meets no edge but the
    // list's.
    const int margin = viewport->height();
    const qsizetype count = lazy.keys.size();
    for (;;) {
        const QWidget *top = _held.constFirst().row;
        const QWidget *bottom = _held.constLast().row;
        if (lazy.first > 0 && top->mapTo(viewport, QPoint()).y() > -margin)
            _makeWindow(std::max<qsizetype>(0, lazy.first - kBatch), lazy.end);
        else if (lazy.end < count &&
                 bottom->mapTo(viewport, QPoint(0, bottom->height())).y() < viewport->height() + margin)
            _makeWindow(lazy.first, std::min(count, lazy.end + kBatch));
        else
            break;
    }
}

void KeyedRows::_focusMoved(QWidget *now)
{
    if (!_lazy || _held.isEmpty() || !isAncestorOf(now))
        return;
    // The row next to the one with the focus is there before a key asks for it.
    Lazy &lazy = *_lazy;
    if (lazy.first > 0 && holds(_held.constFirst().row, now))
        _makeWindow(std::max<qsizetype>(0, lazy.first - kBatch), lazy.end);
    else if (lazy.end < lazy.keys.size() && holds(_held.constLast().row, now))
        _makeWindow(lazy.first, std::min(lazy.keys.size(), lazy.end + kBatch));
}

bool KeyedRows::eventFilter(QObject *watched, QEvent *event)
{
    if (_lazy && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        _lazy->fill.start();
    return QWidget::eventFilter(watched, event);
}

} // namespace talvix
