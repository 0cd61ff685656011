/*
 * Paints a tinted circle or rounded square with a centred icon or text; the widget merely stores
 * the settings, and its paint event hands them to the free function, which other painters can call
 * directly.
 */
#include "tint-badge.h"

#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

TintBadge::TintBadge(Glyph glyph, const QString &text, const QColor &colour, int size, int glyphSize,
                     QWidget *parent)
    : QWidget(parent), _glyph(glyph), _text(text), _colour(colour), _glyphSize(glyphSize)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TintBadge::setCorner(qreal radius)
{
    _corner = radius;
    update();
}

void TintBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintTintBadge(p, QRectF(rect()), _glyph, _text, _colour, _glyphSize, _corner);
}

void paintTintBadge(QPainter &painter, const QRectF &box, TintBadge::Glyph glyph, const QString &text,
                    const QColor &colour, int glyphSize, std::optional<qreal> corner)
{
    // The caller's painter gets its pen, brush, font and hints back at the end, so a table cell
    // can go on painting after the badge.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(colour, 0.15));
    if (corner)
        drawRoundedRectInBands(painter, box, *corner);
    else
        painter.drawEllipse(box);
    if (glyph == TintBadge::Glyph::icon) {
        // Centred in the box: a 40 px box at 0 with a 20 px glyph puts the glyph's left and top at
        // 20 - 10 = 10.
        const QRectF glyphBox(box.center().x() - glyphSize / 2.0, box.center().y() - glyphSize / 2.0,
                              glyphSize, glyphSize);
        Icon::paint(painter, glyphBox, text, colour);
    } else {
        painter.setFont(TextView::font(glyphSize, QFont::Bold));
        painter.setPen(colour);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
}

} // namespace talvix
