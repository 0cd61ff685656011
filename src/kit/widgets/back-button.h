#pragma once

#include "widgets/painted-button.h"

namespace talvix {

// "Back", after its arrow, in the secondary text colour: the way out of a page.
class BackButton : public PaintedButton
{
    Q_OBJECT
public:
    explicit BackButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
