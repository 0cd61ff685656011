#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace talvix {

// A circle on a light tint of its colour with an icon or a letter in that colour: a network's badge, an
// asset's initial, a transfer's direction. Table cells paint it with paintTintBadge.
class TintBadge : public QWidget
{
    Q_OBJECT
public:
    enum class Glyph
    {
        icon,
        letter,
    };

    // `glyphSize`: the icon's size, or the letter's pixel size.
    TintBadge(Glyph glyph, const QString &text, const QColor &colour, int size, int glyphSize,
              QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph _glyph;
    QString _text;
    QColor _colour;
    int _glyphSize;
};

void paintTintBadge(QPainter &painter, const QRectF &circle, TintBadge::Glyph glyph, const QString &text,
                    const QColor &colour, int glyphSize);

} // namespace talvix
