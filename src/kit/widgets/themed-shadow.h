#pragma once

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPointF>

#include <tuple>

class QWidget;

namespace talvix {

// A black shadow under a floating view, stronger in the dark look than in the light one; it follows
// changes of the look. Cast by what the view paints itself (its box), not by what it holds. Installs itself
// as the view's graphics effect.
class ThemedShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    ThemedShadow(QWidget *view, qreal darkOpacity, qreal lightOpacity, QPointF offset, qreal blur);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void draw(QPainter *painter) override;

private:
    void sync();

    QWidget *_view;
    qreal _darkOpacity;
    qreal _lightOpacity;
    // The shadow alone, made from what the view paints itself (`_ownPaint`), for the colour, offset and blur
    // in `_madeFor`.
    QImage _ownPaint;
    QImage _shadow;
    std::tuple<QColor, QPointF, qreal> _madeFor;
};

} // namespace talvix
