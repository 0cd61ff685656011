/*
 * Counts a displayed number from one figure to another and tints it meanwhile. setValue() stores
 * the two ends and restarts _count, whose 0 to 1 progress shown() turns into the figure that
 * text() formats and paintEvent() draws. _fade runs beside it and drives only textColour(). The
 * accessible name and the size follow the target, not the passing figure.
 */
#include "animated-count.h"

#include <QFontMetricsF>
#include <QPainter>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"

namespace talvix {

AnimatedCount::AnimatedCount(double value, Formatter formatter, const QFont &font,
                             std::optional<QColor> colour, bool flash, std::chrono::milliseconds duration,
                             QWidget *parent)
    : QWidget(parent), _formatter(std::move(formatter)), _font(font), _colour(colour), _flash(flash),
      _from(value), _to(value)
{
    // Read as the value it counts to, not the figures passing by.
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(_formatter(value));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _count.setStartValue(0.0);
    _count.setEndValue(1.0);
    _count.setDuration(int(duration.count()));
    _count.setEasingCurve(QEasingCurve::OutCubic);
    _fade.setStartValue(0.0);
    _fade.setEndValue(1.0);
    _fade.setDuration(900);
    // Only this text redraws while it moves.
    for (QVariantAnimation *motion : {&_count, &_fade})
        connect(motion, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

double AnimatedCount::shown() const
{
    // At rest the target is returned as it was given, with no interpolation rounding.
    if (_count.state() != QAbstractAnimation::Running)
        return _to;
    // The easing is already in t: from 100 to 200, half the duration gives t = 0.875 and so 187.5.
    const double t = _count.currentValue().toDouble();
    return _from + (_to - _from) * t;
}

void AnimatedCount::reformat()
{
    const QString text = _formatter(_to);
    // The accessible name always holds the formatted target, so it tells whether the formatter's
    // output changed.
    if (text == accessibleName())
        return;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void AnimatedCount::setValue(double value)
{
    if (value == _to) // a NaN never equals anything, so it always counts as new
        return;
    const double previous = _to;
    // Must be read before _to and _count change: a count from 100 to 200 interrupted at 150 goes
    // on from 150.
    _from = shown();
    _to = value;
    setAccessibleName(_formatter(value));
    if (_flash) {
        // Compared with the old target, not the figure on screen: going to 180 while 150 passes on
        // the way to 200 is a loss.
        _flashColour = value >= previous ? AppColors::gain() : AppColors::loss();
        _fade.stop();
        _fade.start();
    }
    // start() does nothing on a running animation, so it is stopped first to begin again at 0.
    _count.stop();
    _count.start();
    updateGeometry();
    update();
}

void AnimatedCount::setColour(std::optional<QColor> colour)
{
    if (colour == _colour)
        return;
    _colour = colour;
    update();
}

QColor AnimatedCount::textColour() const
{
    const QColor resting = _colour.value_or(AppColors::of(this).text());
    // _flashColour stays set after a flash; the state of _fade is what ends it.
    if (!_flashColour || _fade.state() != QAbstractAnimation::Running)
        return resting;
    return AppColors::blend(*_flashColour, resting, _fade.currentValue().toDouble());
}

QSize AnimatedCount::sizeHint() const
{
    // Wide enough for both ends of the count, so the layout holds still while it runs.
    const QFontMetricsF metrics(_font);
    const qreal width =
        qMax(metrics.horizontalAdvance(_formatter(_from)), metrics.horizontalAdvance(_formatter(_to)));
    return {qCeil(width) + 1, qCeil(metrics.height())};
}

void AnimatedCount::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(_font);
    p.setPen(textColour());
    const QFontMetricsF metrics(_font);
    // drawText() takes the baseline: in a height of 30, a font 20 high with ascent 15 is drawn at
    // 5 + 15 = 20.
    p.drawText(QPointF(0, (height() - metrics.height()) / 2 + metrics.ascent()),
               metrics.elidedText(text(), Qt::ElideRight, width()));
}

} // namespace talvix
