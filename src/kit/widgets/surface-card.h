#pragma once

#include <QWidget>

namespace talvix {

// A card: a rounded panel of the surface colour with a thin border, holding whatever its layout holds; a
// ring shows around it while it has the keyboard.
class SurfaceCard : public QWidget
{
    Q_OBJECT
public:
    explicit SurfaceCard(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
