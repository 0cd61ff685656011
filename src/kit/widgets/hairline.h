#pragma once

#include <QWidget>

namespace talvix {

// A 1-pixel line across its width in a faint text colour: the divider between parts of a card.
class Hairline : public QWidget
{
    Q_OBJECT
public:
    explicit Hairline(QWidget *parent = nullptr);

    // Its colour where `view` stands, for a view that draws the same line itself.
    static QColor colour(const QWidget *view);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
