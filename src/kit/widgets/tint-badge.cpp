#include "tint-badge.h"

#include <QPainter>

#include "widgets/app-colors.h"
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

void TintBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintTintBadge(p, QRectF(rect()), _glyph, _text, _colour, _glyphSize);
}

void paintTintBadge(QPainter &painter, const QRectF &circle, TintBadge::Glyph glyph, const QString &text,
                    const QColor &colour, int glyphSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(colour, 0.15));
    painter.drawEllipse(circle);
    if (glyph == TintBadge::Glyph::icon) {
        const QRectF box(circle.center().x() - glyphSize / 2.0, circle.center().y() - glyphSize / 2.0,
                         glyphSize, glyphSize);
        Icon::paint(painter, box, text, colour);
    } else {
        painter.setFont(TextView::font(glyphSize, QFont::Bold));
        painter.setPen(colour);
        painter.drawText(circle, Qt::AlignCenter, text);
    }
    painter.restore();
}

} // namespace talvix
