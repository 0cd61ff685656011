#include "scroll-column.h"

#include "widgets/centred-column.h"
#include "widgets/slim-scroll-bar.h"

namespace talvix {

ScrollColumn::ScrollColumn(int maxWidth, QWidget *parent)
    : QScrollArea(parent), _centred(new CentredColumn(maxWidth))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    useSlimScrollBar(this);
    setWidget(_centred);
}

QVBoxLayout *ScrollColumn::column() const
{
    return _centred->column();
}

} // namespace talvix
