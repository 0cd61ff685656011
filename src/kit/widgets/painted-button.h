#pragma once

#include <QAbstractButton>

namespace talvix {

// The base of every button the app paints itself: it acts on Enter, Return and the space bar as the key goes
// down, and it keeps the keyboard focus when it is turned off while it has it (a form's button while the form
// sends), so that the focus neither jumps to another control nor leaves the form. While the keyboard is on
// it (not after a click), a ring shows around it, over whatever it paints. One read as a radio button says
// that it is selected when something else than the space bar (Enter, a click, a tool's action) chose it:
// screen readers say so only after the space bar.
class PaintedButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PaintedButton(QWidget *parent = nullptr);

    // The corners of the focus ring, as round as the button's own shape; by default up to 12.
    void setFocusRingRadius(qreal radius);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // What a click does to one choice of a row (a chip, a range): chooses it, and never takes the choice
    // back. In an exclusive group the group unchecks the choice before through this same step, so there it
    // goes as any checkable button's: arrowing through the row leaves one chosen.
    void stepChoice();
    bool focusNextPrevChild(bool next) override;

private:
    void sayChosen();

    qreal _ringRadius = -1;
    bool _clicked = false;       // the focus came with a click
    bool _spaceFromUser = false; // the space bar of the user's keyboard is pressing it
};

} // namespace talvix
