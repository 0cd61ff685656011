/*
 * Encodes a text into a square of modules with libqrencode and paints them as black squares on a
 * white rounded tile. Setting the text encodes once and keeps the matrix, which each repaint then
 * reads. When encoding fails the matrix stays empty and only the tile is drawn.
 */
#include "qr-code-view.h"

#include <QPainter>

#include <qrencode.h>

#include "widgets/accessible-role.h"
#include "widgets/band-fill.h"
#include "widgets/themed-shadow.h"

#include <memory>

namespace talvix {

namespace {
constexpr qreal kPadding = 12;
constexpr qreal kRadius = 12;
} // namespace

QrMatrix QrMatrix::encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The library allocates the code, and the pointer frees it with the library's own function on
    // every return. Version 0 lets the library pick the smallest size that fits.
    const std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        QRcode_free);
    QrMatrix matrix;
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.reserve(matrix.size * matrix.size);
    for (int i = 0; i < matrix.size * matrix.size; ++i)
        matrix.modules << bool(code->data[i] & 1); // the lowest bit is the module's colour
    return matrix;
}

QrCodeView::QrCodeView(int side, QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setAccessibleRole(this, QAccessible::Graphic);
    new ThemedShadow(this, 0.35, 0.12, QPointF(0, 4), 18);
}

void QrCodeView::setText(const QString &text)
{
    _matrix = QrMatrix::encode(text);
    setAccessibleName(QStringLiteral("QR code of ") + text);
    update();
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QRectF tile(rect());
    drawRoundedRectInBands(p, tile, kRadius);
    if (_matrix.size == 0)
        return;
    // Whole pixels per module keep the edges sharp; what is left over widens the quiet zone evenly.
    const qreal inner = tile.width() - 2 * kPadding;
    // On a 200 px tile 176 px are left inside the padding; 29 modules get 6 px each, 174 in all,
    // starting at 13. The minimum of 1 keeps modules visible when there are more of them than
    // pixels.
    const int module = qMax(1, int(inner / _matrix.size));
    const qreal origin = (tile.width() - module * _matrix.size) / 2;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::black);
    for (int y = 0; y < _matrix.size; ++y) {
        for (int x = 0; x < _matrix.size; ++x) {
            if (_matrix.dark(x, y))
                p.drawRect(QRectF(origin + x * module, origin + y * module, module, module));
        }
    }
}

} // namespace talvix
