#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace talvix {

// A round icon-only button; its tooltip is also its accessible name.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(const QString &iconName, int iconSize, const QString &tooltip, QWidget *parent = nullptr);

    void setIconName(const QString &iconName);
    void setTooltipText(const QString &tooltip);
    // Without a colour the icon takes the text colour at 50 %.
    void setColor(std::optional<QColor> colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _iconName;
    int _iconSize;
    std::optional<QColor> _colour;
    bool _hovered = false;
};

} // namespace talvix
