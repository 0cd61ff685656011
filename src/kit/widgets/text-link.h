#pragma once

#include "widgets/painted-button.h"

namespace talvix {

// A one-line accent link, cut with an ellipsis when it does not fit.
class TextLink : public PaintedButton
{
    Q_OBJECT
public:
    TextLink(const QString &label, int pixelSize, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool _hovered = false;
};

} // namespace talvix
