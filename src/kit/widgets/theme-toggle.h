#pragma once

#include <QColor>
#include <QVariantAnimation>

#include "widgets/painted-button.h"

namespace talvix {

// The pill switch between the dark and the light look; a button, so assistive tools announce it as one.
class ThemeToggle : public PaintedButton
{
    Q_OBJECT
public:
    explicit ThemeToggle(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {64, 32}; }

    // The track's fill and border with the knob `t` of the way from the dark end (0) to the light end (1):
    // both change with the slide, so the border never jumps ahead of the fill.
    static QColor fillAt(double t);
    static QColor borderAt(double t);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync(bool animate);
    void switchLook();

    bool _dark = true;
    QVariantAnimation _slide; // 0 at the dark end, 1 at the light end
    QVariantAnimation _turn;  // the icon's turn and fade, 0.65 to 1
};

} // namespace talvix
