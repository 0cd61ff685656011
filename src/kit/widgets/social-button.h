#pragma once

#include "widgets/painted-button.h"

namespace talvix {

class ProgressRing;

// The "Google" button; while its sign-in runs it shows a spinner and "Waiting…".
class SocialButton : public PaintedButton
{
    Q_OBJECT
public:
    explicit SocialButton(QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The label's colour in the look in force; the spinner takes it here, never while painting.
    QColor ink() const;
    void syncInk();

    ProgressRing *_spinner;
    bool _busy = false;
};

} // namespace talvix
