#pragma once

#include "widgets/painted-button.h"

namespace talvix {

// A checkable chip: in the accent look while checked (accent border, tinted fill, light accent text,
// semi-bold), neutral otherwise. Segments of a two-way switch are chips that share the width. Read out as
// one radio button of its row; a row that switches pages makes its chips tabs (setAccessibleRole).
class ChoiceChip : public PaintedButton
{
    Q_OBJECT
public:
    explicit ChoiceChip(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // A click chooses the chip and never takes the choice back: its row always has one chosen.
    void nextCheckState() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _hovered = false;
};

} // namespace talvix
