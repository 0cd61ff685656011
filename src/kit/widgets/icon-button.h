#pragma once

#include <QColor>

#include <functional>

#include "widgets/painted-button.h"

namespace talvix {

class AppColors;

// A round icon-only button; its tooltip is also its accessible name.
class IconButton : public PaintedButton
{
    Q_OBJECT
public:
    IconButton(const QString &iconName, int iconSize, const QString &tooltip, QWidget *parent = nullptr);

    void setIconName(const QString &iconName);
    void setTooltipText(const QString &tooltip);
    // The icon's colour in the look in force; without one it is the text colour at half strength.
    void setColourRole(std::function<QColor(const AppColors &)> colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _iconName;
    int _iconSize;
    std::function<QColor(const AppColors &)> _colour;
    bool _hovered = false;
};

} // namespace talvix
