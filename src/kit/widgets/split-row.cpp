/*
 * Switches a box layout between a row and a column as the widget's width crosses a threshold. Each
 * resize is compared with it, and arrange runs only for the first one or a change of side.
 * setSideBySideHeight and setFirstNatural just store a value that the next arrange applies, while
 * setAlignments takes effect at once after the first.
 */
#include "split-row.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace talvix {

SplitRow::SplitRow(QWidget *first, QWidget *second, int sideBySideFrom, int spacing, QWidget *parent)
    : QWidget(parent), _first(first), _second(second), _threshold(sideBySideFrom),
      _layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(spacing);
    _layout->addWidget(first);
    _layout->addWidget(second);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SplitRow::setAlignments(Qt::Alignment first, Qt::Alignment second)
{
    _firstAlignment = first;
    _secondAlignment = second;
    if (_arranged)
        arrange(_sideBySide);
}

void SplitRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool sideBySide = event->size().width() >= _threshold;
    // _sideBySide starts false, so without _arranged a first narrow width would look unchanged and
    // leave the alignments unapplied.
    if (!_arranged || sideBySide != _sideBySide)
        arrange(sideBySide);
}

void SplitRow::arrange(bool sideBySide)
{
    _arranged = true;
    _sideBySide = sideBySide;
    _layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int firstStretch = sideBySide && !_firstNatural ? 1 : 0;
    _layout->setStretchFactor(_first, firstStretch);
    _layout->setStretchFactor(_second, sideBySide ? 1 : 0);
    _layout->setAlignment(_first, _firstAlignment);
    _layout->setAlignment(_second, _secondAlignment);
    if (!_sideBySideHeight)
        return;
    if (sideBySide) {
        setFixedHeight(*_sideBySideHeight);
    } else {
        // setFixedHeight set both bounds, so both are released for the stacked views.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

} // namespace talvix
