#pragma once

#include <QWidget>

namespace talvix {

// What covers a chart until it has loaded: the page's colour of its look with a spinner in the middle.
class ChartCover : public QWidget
{
    Q_OBJECT
public:
    ChartCover(int spinnerSize, QWidget *parent);

    void setDark(bool dark);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_spinner;
    bool _dark = true;
};

} // namespace talvix
