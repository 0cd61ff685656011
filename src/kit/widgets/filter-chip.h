#pragma once

#include <QAbstractButton>

namespace talvix {

// A checkable rounded chip of a row of filters or tabs: filled with the accent and bold while checked,
// outlined and dimmed otherwise.
class FilterChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FilterChip(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
