#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

class QScrollArea;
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
    enum class Edge
    {
        top,
        bottom
    };

    explicit KeyedRows(int spacing = 0, QWidget *parent = nullptr);
    ~KeyedRows() override;

    // For a long list in `area`: makes rows only for the records around what the area shows, at first those
    // at `start`, and more towards an edge as the view or the focus comes near it (so Tab, the arrows and a
    // screen reader moving through the rows reach every record). A row once made stays. Rows made above
    // what shows do not move it. The `make` and `set` given to setRecords are then kept until the next
    // call, and called later: they must not refer to anything that ends with the call.
    void makeLazily(QScrollArea *area, Edge start);
    // Which records have a row: [firstMade(), firstMade() + rows().size()).
    qsizetype firstMade() const;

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
        if (_lazy) {
            _setLazily(
                std::move(keys),
                [records, make](qsizetype i) mutable -> QWidget * { return make(records.at(i)); },
                [records, set](QWidget *row, qsizetype i) mutable {
                    set(static_cast<Row *>(row), records.at(i), i);
                });
            return;
        }
        const QList<QWidget *> rows =
            _arrange(_unique(std::move(keys)), [&](qsizetype i) { return make(records.at(i)); });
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

    struct Lazy;

    static QStringList _unique(QStringList keys);
    QList<QWidget *> _arrange(const QStringList &keys, const std::function<QWidget *(qsizetype)> &make);
    void _place(const QList<QWidget *> &rows);
    void _setLazily(QStringList keys, std::function<QWidget *(qsizetype)> make,
                    std::function<void(QWidget *, qsizetype)> set);
    void _makeWindow(qsizetype first, qsizetype end);
    void _settle();
    void _fill();
    void _focusMoved(QWidget *now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *_layout;
    QList<Held> _held; // in the order shown
    std::unique_ptr<Lazy> _lazy;
};

} // namespace talvix
