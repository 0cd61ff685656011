/*
 * Encodes a text into a square grid of modules through libqrencode and paints it; the view encodes
 * once, on construction, and shows a bare tile when that fails.
 */
#include "qr-code.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace talvix {

std::optional<QrCode> QrCode::encode(const QByteArray &text)
{
    // Version 0 lets the library pick the size. It reads a C string, so the text ends at its first
    // zero byte.
    const std::unique_ptr<QRcode, void (*)(QRcode *)> symbol(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_L), QRcode_free);
    if (!symbol)
        return std::nullopt;
    const int size = symbol->width;
    QBitArray modules(size * size);
    for (int i = 0; i < size * size; ++i)
        modules.setBit(i, symbol->data[i] & 1); // bit 0 of each byte: dark module
    return QrCode(size, std::move(modules));
}

void QrCode::paint(QPainter &painter, const QRectF &box, int quietModules, const QColor &ink) const
{
    const int span = _size + 2 * quietModules;
    // Rounded down to whole pixels to keep edges sharp: 25 modules plus 4 quiet ones in a 200 px
    // box give 200 / 29, so 6 px each. The floor of 1 means a very small box is overrun.
    const int module = qMax(1, int(qMin(box.width(), box.height()) / span));
    const QPointF origin(qRound(box.center().x() - module * _size / 2.0),
                         qRound(box.center().y() - module * _size / 2.0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < _size; ++y) {
        for (int x = 0; x < _size; ++x) {
            if (isDark(x, y))
                painter.fillRect(QRectF(origin.x() + x * module, origin.y() + y * module, module, module),
                                 ink);
        }
    }
    painter.restore();
}

QrCodeView::QrCodeView(const QByteArray &text, int side, QWidget *parent)
    : QWidget(parent), _text(text), _code(QrCode::encode(text))
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("QR code"));
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    if (_code)
        _code->paint(p, QRectF(rect()).adjusted(8, 8, -8, -8));
}

} // namespace talvix
