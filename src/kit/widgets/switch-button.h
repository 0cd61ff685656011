#pragma once

#include <QVariantAnimation>

#include "widgets/painted-button.h"

namespace talvix {

class ProgressRing;

// An on/off switch, read out as a check box. A click (or an assistive tool's toggle) asks for the other
// state through `switched`; the knob moves only through setOn, so it always shows what its owner holds.
class SwitchButton : public PaintedButton
{
    Q_OBJECT
public:
    explicit SwitchButton(const QString &accessibleName, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }
    // A spinner in place of the track while the switch is being applied. Turned off meanwhile, the switch
    // keeps the keyboard, so it is still there when the work is done.
    void setBusy(bool busy);

    QSize sizeHint() const override { return {44, 24}; }

signals:
    void switched(bool wanted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}

private:
    bool _applying = false;
    ProgressRing *_spinner = nullptr; // while busy
    QVariantAnimation _slide;         // 0 off, 1 on
};

} // namespace talvix
