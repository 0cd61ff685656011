/*
 * Puts the content widget between two stretches in a row, and the views added to column() go
 * inside that widget.
 */
#include "centred-column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvix {

CentredColumn::CentredColumn(int maxWidth, QWidget *parent)
    : QWidget(parent), _row(new QHBoxLayout(this)), _content(new QWidget), _column(new QVBoxLayout(_content))
{
    _row->setContentsMargins(24, 0, 24, 0);
    _row->setSpacing(0);
    _row->addStretch(1);
    _content->setMaximumWidth(maxWidth);
    _content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The 1000 against 1 gives the content nearly all the width until its maximum; then the
    // stretches share the rest. At 1048 wide with a maximum of 800, the margins leave 1000 and
    // each side gets 100.
    _row->addWidget(_content, 1000);
    _row->addStretch(1);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
}

void CentredColumn::setSideMargin(int margin)
{
    const QMargins margins = _row->contentsMargins();
    _row->setContentsMargins(margin, margins.top(), margin, margins.bottom());
}

void CentredColumn::setBottomGap(int gap)
{
    const QMargins margins = _row->contentsMargins();
    _row->setContentsMargins(margins.left(), margins.top(), margins.right(), gap);
}

} // namespace talvix
