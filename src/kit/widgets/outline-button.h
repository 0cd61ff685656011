#pragma once

#include <QColor>

#include <optional>

#include "widgets/painted-button.h"

namespace talvix {

// A full-width outlined button with a leading icon.
class OutlineButton : public PaintedButton
{
    Q_OBJECT
public:
    OutlineButton(const QString &label, const QString &leadingIcon, QWidget *parent = nullptr);

    // Draws the outline (at 40 %), the icon and a semi-bold label in this colour, for an action that ends
    // something.
    void setTint(const QColor &colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _leadingIcon;
    std::optional<QColor> _tint;
};

} // namespace talvix
