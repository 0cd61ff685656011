#pragma once

#include <QGraphicsDropShadowEffect>
#include <QPointF>

class QWidget;

namespace talvix {

// A black shadow under a floating view, stronger in the dark look than in the light one; it follows
// changes of the look. Installs itself as the view's graphics effect.
class ThemedShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    ThemedShadow(QWidget *view, qreal darkOpacity, qreal lightOpacity, QPointF offset, qreal blur);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();

    QWidget *_view;
    qreal _darkOpacity;
    qreal _lightOpacity;
};

} // namespace talvix
