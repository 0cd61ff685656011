/*
 * Turns a name into a PNG: the SHA-256 digest of its UTF-8 text supplies the hue, the second
 * gradient colour and the on/off pattern of the blocks, so no random source is involved and equal
 * names give equal pictures.
 */
#include "avatar-art.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace talvix::standin {

namespace {
constexpr int kSide = 96;
constexpr int kCells = 5;
} // namespace

QByteArray avatarPng(const QString &name)
{
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    const auto byte = [&hash](int i) { return int(static_cast<unsigned char>(hash.at(i % hash.size()))); };
    // Maps 0..255 onto the hue circle without reaching 360: 255 gives 358.
    const int hue = byte(0) * 360 / 256;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    {
        // The painter lives in its own scope so that it has finished with the image before save()
        // reads it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, kSide, kSide);
        fill.setColorAt(0, QColor::fromHsv(hue, 150, 235));
        fill.setColorAt(1, QColor::fromHsv((hue + 40 + byte(1) % 80) % 360, 200, 150));
        p.fillRect(image.rect(), fill);
        // Blocks mirrored about the middle column, on a grid inset from the edges.
        const qreal cell = kSide * 0.7 / kCells;
        const qreal inset = (kSide - cell * kCells) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 215));
        for (int row = 0; row < kCells; ++row) {
            for (int column = 0; column <= kCells / 2; ++column) {
                // Bytes 2 to 16 decide one cell each, and an odd byte draws it.
                if (byte(2 + row * 3 + column) % 2 == 0)
                    continue;
                for (const int x : {column, kCells - 1 - column})
                    p.drawRoundedRect(
                        QRectF(inset + x * cell, inset + row * cell, cell, cell).adjusted(1, 1, -1, -1), 3,
                        3);
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace talvix::standin
