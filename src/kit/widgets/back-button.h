#pragma once

#include <QAbstractButton>

namespace talvix {

// "Back", after its arrow, in the secondary text colour: the way out of a page.
class BackButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BackButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
