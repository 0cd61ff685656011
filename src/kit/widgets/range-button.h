#pragma once

#include <QString>

#include "widgets/painted-button.h"

namespace talvix {

// One range of a chart ("1W"): filled with the accent while it is the current one, plain otherwise. Read out
// as one radio button of its row.
class RangeButton : public PaintedButton
{
    Q_OBJECT
public:
    // `period` is read out after the label ("this week"); the object name is "range-" + key.
    RangeButton(const QString &key, const QString &label, const QString &period, QWidget *parent = nullptr);

    QString key() const { return _key; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // A click chooses the chip and never takes the choice back: its row always has one chosen.
    void nextCheckState() override;

private:
    QString _key;
};

} // namespace talvix
