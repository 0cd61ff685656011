#include "themed-shadow.h"

#include <QEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>

#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"

#include <algorithm>

namespace talvix {

ThemedShadow::ThemedShadow(QWidget *view, qreal darkOpacity, qreal lightOpacity, QPointF offset, qreal blur)
    : QGraphicsDropShadowEffect(view), _view(view), _darkOpacity(darkOpacity), _lightOpacity(lightOpacity)
{
    setOffset(offset);
    setBlurRadius(blur);
    view->setGraphicsEffect(this);
    // A subtree may force its own look, so the view's place counts too, not just the app's theme.
    view->installEventFilter(this);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ThemedShadow::sync);
    sync();
}

bool ThemedShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        sync();
    return false;
}

namespace {
// The shadow that `effect` casts under `ownPaint` alone, in the room the effect takes around it: the effect's
// own drawing, from a scene, less what it draws of the view over its shadow.
QImage shadowUnder(const QImage &ownPaint, const QGraphicsDropShadowEffect &effect, const QRect &room)
{
    const qreal ratio = ownPaint.devicePixelRatio();
    QGraphicsScene scene;
    QGraphicsPixmapItem *item = scene.addPixmap(QPixmap::fromImage(ownPaint));
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setColor(effect.color());
    shadow->setOffset(effect.offset());
    shadow->setBlurRadius(effect.blurRadius());
    item->setGraphicsEffect(shadow);
    QImage drawn((QSizeF(room.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        const QRectF whole(QPointF(), QSizeF(room.size()));
        scene.render(&p, whole, whole.translated(room.topLeft()));
    }
    // Drawn = view over shadow; the view is drawn over it again as it paints, so only the shadow is kept:
    // where the view is opaque nothing, where it lets some through the shadow under it.
    const QPoint at = (QPointF(-room.topLeft()) * ratio).toPoint();
    for (int y = 0; y < ownPaint.height(); ++y) {
        const int row = y + at.y();
        if (row < 0 || row >= drawn.height())
            continue;
        const auto *view = reinterpret_cast<const QRgb *>(ownPaint.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(drawn.scanLine(row));
        for (int x = 0; x < ownPaint.width(); ++x) {
            const int column = x + at.x();
            if (column < 0 || column >= drawn.width() || qAlpha(view[x]) == 0)
                continue;
            const int through = 255 - qAlpha(view[x]);
            if (through == 0) {
                line[column] = 0;
                continue;
            }
            const QRgb both = line[column];
            const auto under = [through](int all, int part) {
                return std::clamp((all - part) * 255 / through, 0, 255);
            };
            const int alpha = under(qAlpha(both), qAlpha(view[x]));
            line[column] = qRgba(std::min(alpha, under(qRed(both), qRed(view[x]))),
                                 std::min(alpha, under(qGreen(both), qGreen(view[x]))),
                                 std::min(alpha, under(qBlue(both), qBlue(view[x]))), alpha);
        }
    }
    return drawn;
}
} // namespace

void ThemedShadow::draw(QPainter *painter)
{
    // Qt's drop shadow draws the view and all it holds off screen and blurs it again at every paint that
    // touches it, however small (a card below it laid out anew): the shadow is made again only when what the
    // view paints itself changes, and the view is painted where it is painted.
    const qreal ratio = painter->device()->devicePixelRatio();
    QImage ownPaint((QSizeF(_view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    ownPaint.setDevicePixelRatio(ratio);
    ownPaint.fill(Qt::transparent);
    _view->render(&ownPaint, {}, {}, {});
    const QRect room = boundingRectFor(QRectF(_view->rect())).toAlignedRect();
    const std::tuple<QColor, QPointF, qreal> look{color(), offset(), blurRadius()};
    if (ownPaint != _ownPaint || look != _madeFor || _shadow.isNull()) {
        _shadow = shadowUnder(ownPaint, *this, room);
        _ownPaint = std::move(ownPaint);
        _madeFor = look;
    }
    painter->drawImage(room.topLeft(), _shadow);
    drawSource(painter);
}

void ThemedShadow::sync()
{
    QColor black(Qt::black);
    black.setAlphaF(AppColors::of(_view).isDark ? _darkOpacity : _lightOpacity);
    setColor(black);
}

} // namespace talvix
