#include "screenshot-view.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/detach.h"
#include "core/http-client.h"
#include "widgets/app-colors.h"

#include <chrono>

namespace talvix {

namespace {
constexpr std::chrono::seconds kDeadline{15};
} // namespace

ScreenshotView::ScreenshotView(qreal radius, QWidget *parent) : QWidget(parent), _radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScreenshotView::setSource(const QUrl &url)
{
    _source = url;
    _picture = QImage();
    setVisible(!url.isEmpty());
    update();
    if (!url.isEmpty())
        detach(_load(url));
}

void ScreenshotView::setFile(const QString &path)
{
    _source = QUrl();
    _picture = QImage(path);
    setVisible(!_picture.isNull());
    update();
}

QCoro::Task<> ScreenshotView::_load(QUrl url)
{
    QPointer self(this);
    QImage picture;
    try {
        const HttpResponse response = co_await HttpClient::get(url, {}, kDeadline);
        if (response.status == 200)
            picture = QImage::fromData(response.body);
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Screenshot error:" << e.what();
    }
    if (!self || url != _source)
        co_return; // gone, or another picture was asked for meanwhile
    _picture = picture;
    setVisible(!picture.isNull());
    update();
}

void ScreenshotView::paintEvent(QPaintEvent *)
{
    const QRectF box = QRectF(rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, _radius, _radius);
    p.setClipPath(clip);
    if (_picture.isNull()) {
        p.fillRect(box, AppColors::of(this).text(0.05));
        return;
    }
    const QSizeF scaled = QSizeF(_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), scaled);
    target.moveCenter(box.center());
    p.drawImage(target, _picture);
}

} // namespace talvix
