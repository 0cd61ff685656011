#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace talvix {

// A circle (or a rounded square) on a light tint of its colour with an icon or a letter in that colour: a
// network's badge, an asset's initial, a transfer's direction, a row's symbol. Table cells paint it with
// paintTintBadge.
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

    // A rounded square with this corner radius instead of a circle.
    void setCorner(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph _glyph;
    QString _text;
    QColor _colour;
    int _glyphSize;
    std::optional<qreal> _corner;
};

// In `box`: a circle, or a rounded square when `corner` is given.
void paintTintBadge(QPainter &painter, const QRectF &box, TintBadge::Glyph glyph, const QString &text,
                    const QColor &colour, int glyphSize, std::optional<qreal> corner = {});

} // namespace talvix
