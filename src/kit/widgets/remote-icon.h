#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace talvix {

// What stands in for a picture that has no address, is still loading or cannot be had: a letter on a fill;
// without a fill, nothing.
struct IconFallback
{
    QString letter{}; // drawn as given
    QColor fill{};
    QColor ink{};
    qreal letterSize = 0; // pixels; 0 gives 40 % of the side

    bool operator==(const IconFallback &) const = default;
};

enum class IconShape
{
    circle,
    rounded, // a square with corners of a quarter of its side
};

// An asset's coin while its picture is missing: the symbol's first letter in the accent on its tint.
IconFallback coinFallback(const QString &symbol, qreal side);

// The first character of a text as a reader sees it (a letter with its accents, an emoji); "?" when the
// text is empty.
QString firstLetter(const QString &text);

// Paints the picture at `address` (fetched through RemoteImages) cut to the shape and covering `box`, or the
// fallback; `view` repaints when the picture arrives.
void paintRemoteIcon(QPainter &painter, const QRectF &box, const QString &address, IconShape shape,
                     const IconFallback &fallback, QWidget *view);

// A fixed-size icon from a web address with its letter fallback (asset and exchange logos).
class RemoteIcon : public QWidget
{
    Q_OBJECT
public:
    RemoteIcon(int size, IconShape shape, QWidget *parent = nullptr);

    void setIcon(const QString &address, const IconFallback &fallback);
    // The picture is on screen, not the fallback.
    bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconShape _shape;
    QString _address;
    IconFallback _fallback;
};

} // namespace talvix
