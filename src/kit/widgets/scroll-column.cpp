/*
 * Builds a scroll area that moves only vertically and hands callers the layout of the centred
 * column inside it, ready to be filled.
 */
#include "scroll-column.h"

#include "widgets/centred-column.h"
#include "widgets/slim-scroll-bar.h"

namespace talvix {

ScrollColumn::ScrollColumn(int maxWidth, QWidget *parent)
    : ScrollArea(parent), _centred(new CentredColumn(maxWidth))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useSlimScrollBar(this);
    setWidget(_centred);
}

QVBoxLayout *ScrollColumn::column() const
{
    return _centred->column();
}

} // namespace talvix
