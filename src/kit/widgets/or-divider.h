#pragma once

#include <QWidget>

namespace talvix {

// "or continue with" between two hairlines.
class OrDivider : public QWidget
{
    Q_OBJECT
public:
    explicit OrDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
