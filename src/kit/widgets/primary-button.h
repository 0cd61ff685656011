#pragma once

#include <QAbstractButton>

namespace talvix {

class ProgressRing;

// The full-width accent button of a form; while busy it is disabled and shows a spinner instead of
// its label.
class PrimaryButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &label, const QString &trailingIcon = {}, QWidget *parent = nullptr);

    void setBusy(bool busy);
    // The button's colour; the accent unless set.
    void setFill(const QColor &fill);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _trailingIcon;
    ProgressRing *_spinner;
    QColor _fill;
    bool _busy = false;
};

} // namespace talvix
