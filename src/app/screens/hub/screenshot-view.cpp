/*
 * Holds one picture at a time, either a web address or a decoded local file. The setters decide
 * whether the view shows at all. paintEvent then looks a remote picture up at each paint and draws
 * it, a faint box while it loads, or hides the view.
 */
#include "screenshot-view.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/remote-images.h"

namespace talvix {

ScreenshotView::ScreenshotView(qreal radius, QWidget *parent) : QWidget(parent), _radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Screenshot"));
    setAccessibleRole(this, QAccessible::Graphic);
}

void ScreenshotView::setSource(const QUrl &url)
{
    _source = url;
    // An old file must go, since paintEvent prefers a non-null _file to the address.
    _file = QImage();
    showIf(RemoteImages::isFetchable(url));
}

void ScreenshotView::setFile(const QString &path)
{
    _source = QUrl();
    _file = QImage(path);
    showIf(!_file.isNull());
}

void ScreenshotView::showIf(bool shown)
{
    // Shown before a card holds it, it would open a window of its own.
    if (parentWidget() || !shown)
        setVisible(shown);
    update();
}

void ScreenshotView::paintEvent(QPaintEvent *)
{
    RemoteImages &images = RemoteImages::instance();
    const QImage picture = _file.isNull() ? images.image(_source, this) : _file;
    if (picture.isNull() && !images.isLoading(_source)) {
        // Nothing to show, ever: give the room back, once this paint is over.
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        return;
    }
    const QRectF box = QRectF(rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, _radius, _radius);
    p.setClipPath(clip);
    if (picture.isNull()) {
        p.fillRect(box, AppColors::of(this).text(0.05));
        return;
    }
    // The picture covers the box and its overflow is clipped: 400x300 in a 200x200 box becomes
    // about 267x200, centred, losing some 33 at the left and right.
    const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), scaled);
    target.moveCenter(box.center());
    p.drawImage(target, picture);
}

} // namespace talvix
