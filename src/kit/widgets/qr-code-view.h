#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace talvix {

// The modules of a QR code, row by row; true is a dark module.
struct QrMatrix
{
    int size = 0;
    QList<bool> modules;

    bool dark(int x, int y) const { return modules.at(y * size + x); }

    // The text's UTF-8 bytes as they are (byte mode, so letter case and every character survive), error
    // correction L, in the smallest version that holds them. Empty when nothing does.
    static QrMatrix encode(const QString &text);
};

// A QR code on a white tile with a soft shadow: white in both looks, so that a camera reads it.
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    explicit QrCodeView(int side, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QrMatrix &matrix() const { return _matrix; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QrMatrix _matrix;
};

} // namespace talvix
