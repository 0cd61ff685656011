#include "avatar-view.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/detach.h"
#include "core/http-client.h"
#include "widgets/app-colors.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

AvatarView::AvatarView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AvatarView::setSource(const QUrl &url)
{
    if (url == _source)
        return;
    _source = url;
    _picture = QImage();
    _loading = !url.isEmpty();
    update();
    if (!url.isEmpty())
        detach(_load(url));
}

void AvatarView::setInitials(const QString &initials)
{
    _initials = initials;
    update();
}

void AvatarView::setInitialsSize(qreal pixelSize)
{
    _initialsSize = pixelSize;
    update();
}

QCoro::Task<> AvatarView::_load(QUrl url)
{
    QPointer self(this);
    try {
        const HttpResponse response = co_await HttpClient::get(url);
        if (!self || url != _source)
            co_return; // gone, or another picture was asked for meanwhile
        if (response.status == 200)
            _picture = QImage::fromData(response.body);
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Avatar image error:" << e.what();
    }
    if (self && url == _source) {
        _loading = false;
        update();
    }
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
    if (!_picture.isNull()) {
        p.setClipPath(clip);
        // Cover the circle: scale to the shorter side, centre the rest.
        const QSizeF scaled = QSizeF(_picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), scaled);
        target.moveCenter(circle.center());
        p.drawImage(target, _picture);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::accent());
    p.drawEllipse(circle);
    if (_initials.isEmpty()) {
        const qreal icon = side * 16 / 30;
        Icon::paint(p, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                    QStringLiteral("person"), Qt::white);
        return;
    }
    p.setFont(TextView::font(_initialsSize.value_or(side * 11 / 30), QFont::Bold));
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, _initials);
}

} // namespace talvix
