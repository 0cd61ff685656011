#pragma once

#include "widgets/scroll-area.h"

class QVBoxLayout;

namespace talvix {

class CentredColumn;

// The scrolling body of a page: a CentredColumn in a scroll area with the app's thin bar.
class ScrollColumn : public ScrollArea
{
    Q_OBJECT
public:
    explicit ScrollColumn(int maxWidth, QWidget *parent = nullptr);

    QVBoxLayout *column() const;
    CentredColumn *centred() const { return _centred; }

private:
    CentredColumn *_centred;
};

} // namespace talvix
