#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "core/value-history.h"

class QAbstractButton;
class QBoxLayout;

namespace talvix {

class ChangePill;
class TextView;

// The head of a value-history card: an optional icon and the title; under them, with a history, its latest
// value and a pill with the change over the range and the range's period, else a line that says what the
// card shows; beside them the range buttons, which move under the title when the card is too narrow for
// both. Money follows the display currency.
class ValueCardHeader : public QWidget
{
    Q_OBJECT
public:
    struct Range
    {
        QString key; // what the card loads with
        QString label;
        QString period; // "this week"
    };

    // An empty icon name leaves the icon out.
    ValueCardHeader(const QString &icon, const QString &title, const QString &emptyLine, QList<Range> ranges,
                    QWidget *parent = nullptr);

    // Marks the range shown; a click on a button reports it through rangeChosen and never unchecks it.
    void setRange(const QString &key);
    // The history shown: the last point's value, and the change from the first with its percentage (0 when
    // the first is not above 0). No points shows the empty line. Points left out of the history as not real
    // are said under it.
    void setPoints(const QList<WalletChartPoint> &points, int leftOut = 0);

    // Whether the range buttons stand under the title.
    bool isWrapped() const;

signals:
    void rangeChosen(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _wrap();

    QList<Range> _ranges;
    QString _range;
    QBoxLayout *_row;
    QWidget *_titleBlock;
    QWidget *_rangeRow;
    TextView *_emptyLine;
    TextView *_value;
    QWidget *_valueRow;
    ChangePill *_change;
    TextView *_period;
    TextView *_leftOut;
    QList<QAbstractButton *> _buttons;
};

} // namespace talvix
