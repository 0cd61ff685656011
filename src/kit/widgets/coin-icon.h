#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace talvix {

// Paints the picture at `address` (fetched through RemoteImages) cut to a circle; paints nothing and gives
// false while there is no picture (no address, still loading, or it cannot be had). `view` repaints once it
// arrives.
bool paintCircleImage(QPainter &painter, const QRectF &circle, const QString &address, QWidget *view);

// An asset's coin: its picture, else the first character of its symbol, upper-cased ("?" for none), on a
// tint of the accent.
void paintCoinIcon(QPainter &painter, const QRectF &circle, const QString &address, const QString &symbol,
                   QWidget *view);

// A coin of a fixed size, for rows built of widgets.
class CoinIcon : public QWidget
{
    Q_OBJECT
public:
    CoinIcon(const QString &address, const QString &symbol, int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _address;
    QString _symbol;
};

} // namespace talvix
