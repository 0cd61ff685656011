#include "keyed-rows.h"

#include <QHash>
#include <QVBoxLayout>

#include "widgets/clear-layout.h"

namespace talvix {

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
    for (QWidget *gone : std::as_const(left))
        discardView(gone);
    _place(rows);
    _held = std::move(now);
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
