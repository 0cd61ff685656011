#pragma once

#include <QWidget>

namespace talvix {

// Paints the look of a card over the whole of `card`: the surface colour of the look in force, a faint
// border and rounded corners.
void paintCard(QWidget *card);

// A plain card to lay other views out on; a ring shows around it while it has the keyboard.
class Card : public QWidget
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
