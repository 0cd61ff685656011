#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <type_traits>

class QVBoxLayout;

namespace talvix {

// A column of row views, one per record, kept by the record's key from one refresh to the next: the row of a
// key that stays is brought to its record in place, a new key gets a new row at its place, and the row of a
// key gone is deleted. So a poll that brings the same records makes nothing anew and tells screen readers
// nothing, and the focus in a row and a screen reader's place in the list survive it; the focus in a row that
// goes passes to the row that takes its place.
class KeyedRows : public QWidget
{
    Q_OBJECT
public:
    explicit KeyedRows(int spacing = 0, QWidget *parent = nullptr);

    // Shows one row per record, in the records' order. `make(record)` makes the row of a key not held; then
    // every row, new or kept, gets `set(row, record, index)`, which brings it to its record and its place.
    // A key that repeats gets a row for each time it comes.
    template <typename Record, typename Key, typename Make, typename Set>
    void setRecords(const QList<Record> &records, Key key, Make make, Set set)
    {
        using Row = std::remove_pointer_t<std::invoke_result_t<Make, const Record &>>;
        QStringList keys;
        keys.reserve(records.size());
        for (const Record &record : records)
            keys << key(record);
        const QList<QWidget *> rows = _arrange(keys, [&](qsizetype i) { return make(records.at(i)); });
        for (qsizetype i = 0; i < rows.size(); ++i)
            set(static_cast<Row *>(rows.at(i)), records.at(i), i);
    }

    // Deletes every row.
    void clear();
    // The rows in order.
    QList<QWidget *> rows() const;

private:
    struct Held
    {
        QString key;
        QWidget *row;
    };

    QList<QWidget *> _arrange(QStringList keys, const std::function<QWidget *(qsizetype)> &make);
    void _place(const QList<QWidget *> &rows);

    QVBoxLayout *_layout;
    QList<Held> _held; // in the order shown
};

} // namespace talvix
