#pragma once

#include <QAbstractButton>

namespace talvix {

// The base of every button the app paints itself: it acts on Enter and Return as it does on the space bar,
// and it keeps the keyboard focus when it is turned off while it has it (a form's button while the form
// sends), so that the focus neither jumps to another control nor leaves the form.
class PaintedButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PaintedButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // What a click does to one choice of a row (a chip, a range): chooses it, and never takes the choice
    // back. In an exclusive group the group unchecks the choice before through this same step, so there it
    // goes as any checkable button's: arrowing through the row leaves one chosen.
    void stepChoice();
    bool focusNextPrevChild(bool next) override;
};

} // namespace talvix
