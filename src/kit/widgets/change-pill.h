#pragma once

#include <QString>
#include <QWidget>

namespace talvix {

// A change over a period: an up or down arrow and its text on a tint of the gain or loss colour.
class ChangePill : public QWidget
{
    Q_OBJECT
public:
    explicit ChangePill(QWidget *parent = nullptr);

    void setChange(bool up, const QString &text);
    bool isUp() const { return _up; }
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _up = true;
    QString _text;
};

} // namespace talvix
