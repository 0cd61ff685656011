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
    bool focusNextPrevChild(bool next) override;
};

} // namespace talvix
