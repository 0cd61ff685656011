/*
 * A padded row holds the TextView, and the tinted box is painted behind it. Both take their colour
 * from _colour, the label through a callback that reads the member, so a change of colour has to
 * repaint the pill and the label alike.
 */
#include "pill.h"

#include <QHBoxLayout>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/text-view.h"

namespace talvix {

Pill::Pill(const QString &text, const QColor &colour, qreal pixelSize, const QString &objectName,
           bool outlined, QWidget *parent)
    : QWidget(parent), _colour(colour), _outlined(outlined)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(qRound(pixelSize * 0.7), 2, qRound(pixelSize * 0.7), 2);
    _label = new TextView(text, TextView::font(pixelSize, QFont::DemiBold),
                          [this](const AppColors &) { return _colour; });
    _label->setObjectName(objectName);
    row->addWidget(_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString &text)
{
    _label->setText(text);
}

void Pill::setColour(const QColor &colour)
{
    if (colour == _colour)
        return;
    _colour = colour;
    update();
    _label->update();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor border = _outlined ? AppColors::withOpacity(_colour, 0.35) : QColor(Qt::transparent);
    // Half the height as the radius makes the ends half circles: a pill 20 high gets corners of
    // 10.
    paintBorderedBox(p, rect(), AppColors::withOpacity(_colour, 0.14), border, height() / 2.0);
}

} // namespace talvix
