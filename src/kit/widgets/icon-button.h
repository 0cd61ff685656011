#pragma once

#include <QAbstractButton>

namespace talvix {

// A round icon-only button; its tooltip is also its accessible name.
class IconButton : public QAbstractButton
{
    Q_OBJECT
public:
    IconButton(const QString &iconName, int iconSize, const QString &tooltip, QWidget *parent = nullptr);

    void setIconName(const QString &iconName);
    void setTooltipText(const QString &tooltip);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _iconName;
    int _iconSize;
    bool _hovered = false;
};

} // namespace talvix
