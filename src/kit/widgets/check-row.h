#pragma once

#include "widgets/painted-button.h"

namespace talvix {

// A check box row that toggles when clicked anywhere: an 18 px box and its label.
class CheckRow : public PaintedButton
{
    Q_OBJECT
public:
    explicit CheckRow(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
