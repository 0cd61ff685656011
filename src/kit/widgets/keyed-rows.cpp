#include "keyed-rows.h"

#include <QApplication>
#include <QHash>
#include <QVBoxLayout>

#include "widgets/clear-layout.h"

#include <algorithm>

namespace talvix {

namespace {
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
} // namespace

KeyedRows::KeyedRows(int spacing, QWidget *parent) : QWidget(parent), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(spacing);
}

void KeyedRows::clear()
{
    for (const Held &held : std::as_const(_held))
        discardView(held.row);
    _held.clear();
}

QList<QWidget *> KeyedRows::rows() const
{
    QList<QWidget *> rows;
    rows.reserve(_held.size());
    for (const Held &held : _held)
        rows << held.row;
    return rows;
}

QList<QWidget *> KeyedRows::_arrange(QStringList keys, const std::function<QWidget *(qsizetype)> &make)
{
    QHash<QString, int> seen;
    for (QString &key : keys) {
        if (const int before = seen[key]++; before > 0)
            key += QChar(0) + QString::number(before);
    }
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
        if (_layout->indexOf(row) == i)
            continue;
        _layout->removeWidget(row);
        _layout->insertWidget(int(i), row);
    }
    if (findChildren<QWidget *>(Qt::FindDirectChildrenOnly) != rows) {
        for (QWidget *row : rows)
            row->raise();
    }
}

} // namespace talvix
