#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace talvix {

// A QR code symbol of a text: error-correction level L, the smallest version that holds the text.
class QrCode
{
public:
    // None when the text does not fit any version.
    static std::optional<QrCode> encode(const QByteArray &text);

    // Modules per side.
    int size() const { return _size; }
    bool isDark(int x, int y) const { return _modules.testBit(y * _size + x); }

    // Dark modules in whole pixels, centred in `box` with a quiet zone of `quietModules` on each side.
    void paint(QPainter &painter, const QRectF &box, int quietModules = 2,
               const QColor &ink = Qt::black) const;

private:
    QrCode(int size, QBitArray modules) : _size(size), _modules(std::move(modules)) {}

    int _size;
    QBitArray _modules;
};

// A QR code on a white rounded tile (white in both looks, so that every camera reads it).
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    QrCodeView(const QByteArray &text, int side, QWidget *parent = nullptr);

    const std::optional<QrCode> &code() const { return _code; }
    QByteArray text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray _text;
    std::optional<QrCode> _code;
};

} // namespace talvix
