/*
 * Draws round coin pictures, with a lettered badge as the fallback. paintCoinIcon tries
 * paintCircleImage first and draws the badge only when that gives false. CoinIcon runs the same
 * path at each paint, so it keeps no picture or loading state of its own.
 */
#include "coin-icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "widgets/app-colors.h"
#include "widgets/remote-images.h"
#include "widgets/tint-badge.h"

namespace talvix {

bool paintCircleImage(QPainter &painter, const QRectF &circle, const QString &address, QWidget *view)
{
    const QImage image = address.isEmpty() ? QImage() : RemoteImages::instance().image(QUrl(address), view);
    if (image.isNull())
        return false;
    QPainterPath clip;
    clip.addEllipse(circle);
    // The clip and the hints are undone by restore(), so the caller's painter comes back as it
    // was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(clip);
    painter.drawImage(circle, image);
    painter.restore();
    return true;
}

void paintCoinIcon(QPainter &painter, const QRectF &circle, const QString &address, const QString &symbol,
                   QWidget *view)
{
    if (paintCircleImage(painter, circle, address, view))
        return;
    const QString letter = symbol.isEmpty() ? QStringLiteral("?") : symbol.left(1).toUpper();
    // The letter's size follows the circle: a height of 40 gives qRound(16.8) = 17.
    paintTintBadge(painter, circle, TintBadge::Glyph::letter, letter, AppColors::accent(),
                   qRound(circle.height() * 0.42));
}

CoinIcon::CoinIcon(const QString &address, const QString &symbol, int size, QWidget *parent)
    : QWidget(parent), _address(address), _symbol(symbol)
{
    setFixedSize(size, size);
    // Clicks and hovers pass through to the widget beneath, such as the row that holds the coin.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CoinIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCoinIcon(p, QRectF(rect()), _address, _symbol, this);
}

} // namespace talvix
