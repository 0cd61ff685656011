/*
 * A fixed-size widget that animates itself while visible, so its owner only has to show or hide
 * it.
 */
#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace talvix {

// An indeterminate circular progress indicator.
class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(int size = 36, qreal stroke = 4, QWidget *parent = nullptr);
    void setColor(const QColor &colour);
    QColor color() const { return _colour; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor _colour;
    qreal _stroke;
    // Runs from 0 to 1 per loop; painting derives both angles from it.
    QVariantAnimation _spin;
};

} // namespace talvix
