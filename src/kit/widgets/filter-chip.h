#pragma once

#include "widgets/painted-button.h"

namespace talvix {

// A checkable rounded chip of a row of filters or tabs: filled with the accent and bold while checked,
// outlined and dimmed otherwise. Read out as one radio button of its row; a row that switches pages makes its
// chips tabs (setAccessibleRole).
class FilterChip : public PaintedButton
{
    Q_OBJECT
public:
    explicit FilterChip(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // A click chooses the chip and never takes the choice back: its row always has one chosen.
    void nextCheckState() override;
};

} // namespace talvix
