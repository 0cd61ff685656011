#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

namespace talvix {

class TableModel;

// The rows of a table model as shown: those whose searchable texts hold the query, sorted by one column
// (numbers by value, texts by the user's locale). Rows with equal keys keep the model's order, unless a
// descending sort is to be the ascending one reversed.
class TableProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TableProxy(TableModel *model, QObject *parent = nullptr);

    TableModel *tableModel() const { return _model; }

    // The search text as typed; surrounding white space and letter case do not count.
    void setQuery(const QString &query);
    QString query() const { return _query; }

    // The model rows shown, in their order on screen.
    QList<int> sourceRows() const;

    // A descending sort shows exactly the ascending order reversed: rows with equal keys in the reverse of
    // the model's order.
    void setDescendingReversed(bool reversed);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    TableModel *_model;
    QString _query;
    QString _needle; // trimmed and lower-cased
    bool _descendingReversed = false;
};

} // namespace talvix
