#pragma once

#include <QAbstractButton>

namespace talvix {

// A full-width outlined button with a leading icon.
class OutlineButton : public QAbstractButton
{
    Q_OBJECT
public:
    OutlineButton(const QString &label, const QString &leadingIcon, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _leadingIcon;
};

} // namespace talvix
