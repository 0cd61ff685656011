/*
 * Paints a picture cropped to an ellipse, or an accent shape with initials or an icon until there
 * is one. setSource() asks RemoteImages for the picture, and paintEvent() asks again on each
 * paint, so the view keeps no copy of its own and its fallback follows from what RemoteImages
 * holds.
 */
#include "avatar-view.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/icon.h"
#include "widgets/remote-images.h"
#include "widgets/text-view.h"

namespace talvix {

AvatarView::AvatarView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleRole(this, QAccessible::Graphic);
}

void AvatarView::setSource(const QUrl &url)
{
    // Setting the same address again neither asks for the picture nor repaints.
    if (url == _source)
        return;
    _source = url;
    RemoteImages::instance().image(url, this); // starts the fetch, also while the view is hidden
    update();
}

bool AvatarView::hasPicture() const
{
    return !RemoteImages::instance().image(_source).isNull();
}

bool AvatarView::isLoading() const
{
    return RemoteImages::instance().isLoading(_source);
}

void AvatarView::setInitials(const QString &initials)
{
    _initials = initials;
    setAccessibleName(initials);
    update();
}

void AvatarView::setInitialsSize(qreal pixelSize)
{
    _initialsSize = pixelSize;
    update();
}

void AvatarView::paintEvent(QPaintEvent *)
{
    const QRectF circle = QRectF(rect());
    const qreal side = qMin(circle.width(), circle.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(circle);
    const QImage picture = RemoteImages::instance().image(_source, this);
    if (!picture.isNull()) {
        p.setClipPath(clip);
        // Cover the circle: scale to the shorter side, centre the rest.
        const QSizeF scaled = QSizeF(picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), scaled);
        // Centring crops both sides alike: a 200 by 100 picture in a 40 px circle is scaled to 80
        // by 40 and starts 20 px left of it.
        target.moveCenter(circle.center());
        p.drawImage(target, picture);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::accent());
    p.drawEllipse(circle);
    if (_initials.isEmpty()) {
        // A side of 60 gives an icon of 32 px.
        const qreal icon = side * 16 / 30;
        Icon::paint(p, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                    QStringLiteral("person"), Qt::white);
        return;
    }
    // A set size is used as it is and does not grow with the view; otherwise a side of 60 gives 22
    // px.
    p.setFont(TextView::font(_initialsSize.value_or(side * 11 / 30), QFont::Bold));
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, _initials);
}

} // namespace talvix
