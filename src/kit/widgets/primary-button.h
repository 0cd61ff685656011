#pragma once

#include "widgets/painted-button.h"

namespace talvix {

class ProgressRing;

// The full-width accent button of a form; while busy it is disabled, read out as busy, and shows a spinner
// instead of its label, or beside its busy text when it has one.
class PrimaryButton : public PaintedButton
{
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &label, const QString &trailingIcon = {}, QWidget *parent = nullptr);

    void setBusy(bool busy);
    // While the outcome of the form's send cannot be told, the label reads "Check again": a click looks for
    // it again.
    void setRetry(bool retry);
    void setBusyText(const QString &text) { _busyText = text; }
    // The icon goes before the label instead of after it.
    void setIconLeading(bool leading) { _iconLeading = leading; }
    // The smaller button of a dialog: `fixedHeight` px high, a 14 px label and a 20 px spinner.
    void setCompact(int fixedHeight);
    // The button's colour; the accent unless set.
    void setFill(const QColor &fill);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont labelFont() const;
    void placeSpinner();

    QString _trailingIcon;
    ProgressRing *_spinner;
    QString _busyText;
    bool _iconLeading = false;
    QColor _fill;
    bool _busy = false;
    bool _retry = false;
    int _labelSize = 16;
};

} // namespace talvix
