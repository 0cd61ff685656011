#pragma once

#include <QColor>
#include <QWidget>

namespace talvix {

class TextView;

// A short label on a rounded tint of its colour ("Verified", "Current"); the label takes `objectName`.
class Pill : public QWidget
{
    Q_OBJECT
public:
    Pill(const QString &text, const QColor &colour, qreal pixelSize, const QString &objectName,
         bool outlined = false, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setColour(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextView *_label;
    QColor _colour;
    bool _outlined;
};

} // namespace talvix
