/*
 * Paints a picture from a web address inside a circle or rounded square, or a letter on a fill
 * while there is none. RemoteIcon only stores the address and fallback; its paintEvent() hands
 * them to paintRemoteIcon(), which asks RemoteImages for the picture on each paint. The first
 * paint thus starts the fetch, and the repaint that follows its arrival finds the picture ready.
 */
#include "remote-icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include "widgets/app-colors.h"
#include "widgets/remote-images.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
QPainterPath outline(const QRectF &box, IconShape shape)
{
    QPainterPath path;
    if (shape == IconShape::circle) {
        path.addEllipse(box);
    } else {
        const qreal radius = box.width() / 4;
        path.addRoundedRect(box, radius, radius);
    }
    return path;
}

QImage pictureAt(const QString &address, QWidget *view)
{
    return address.isEmpty() ? QImage() : RemoteImages::instance().image(QUrl(address), view);
}
} // namespace

QString firstLetter(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // An "e" followed by a combining accent is two code units but one grapheme, so end is 2 and
    // the accent stays with its letter. Without a boundary the result is -1, and one code unit is
    // taken.
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}

IconFallback coinFallback(const QString &symbol, qreal side)
{
    return {firstLetter(symbol).toUpper(), AppColors::withOpacity(AppColors::accent(), 0.15),
            AppColors::accent(), side * 0.42};
}

void paintRemoteIcon(QPainter &painter, const QRectF &box, const QString &address, IconShape shape,
                     const IconFallback &fallback, QWidget *view)
{
    // The clip, pen, brush and font set below must not leak into what the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline(box, shape);
    const QImage picture = pictureAt(address, view);
    if (!picture.isNull()) {
        painter.setClipPath(path);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Cover the box: scale to the shorter side, centre the rest.
        const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 100 by 50 picture in a 40 by 40 box is scaled to 80 by 40; centred, it loses 20 on the
        // left and right to the clip.
        QRectF target(QPointF(), scaled);
        target.moveCenter(box.center());
        painter.drawImage(target, picture);
    } else if (fallback.fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fallback.fill);
        painter.drawPath(path);
        painter.setFont(
            TextView::font(fallback.letterSize > 0 ? fallback.letterSize : box.width() * 0.4, QFont::Bold));
        painter.setPen(fallback.ink);
        painter.drawText(box, Qt::AlignCenter, fallback.letter);
    }
    painter.restore();
}

RemoteIcon::RemoteIcon(int size, IconShape shape, QWidget *parent) : QWidget(parent), _shape(shape)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RemoteIcon::setIcon(const QString &address, const IconFallback &fallback)
{
    if (address == _address && fallback == _fallback)
        return;
    _address = address;
    _fallback = fallback;
    update();
}

// Asks without a view, so this can start the fetch but does not sign the icon up for a repaint;
// paintEvent() does that.
bool RemoteIcon::showsPicture() const
{
    return !_address.isEmpty() && !RemoteImages::instance().image(QUrl(_address)).isNull();
}

void RemoteIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintRemoteIcon(p, QRectF(rect()), _address, _shape, _fallback, this);
}

} // namespace talvix
