#pragma once

#include <QWidget>

namespace talvix {

// Stands where a page of a later version will be: names that page and leads back.
class ComingPage : public QWidget
{
    Q_OBJECT
public:
    explicit ComingPage(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talvix
