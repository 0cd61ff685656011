#pragma once

#include <QPointer>

#include "widgets/text-button.h"

namespace talvix {

class PageCursorBase;

// The "Load more" button under a list loaded page by page: shown while the cursor has a further page,
// "Loading…" while one is under way; a tap loads it, and screen readers hear how many entries came.
class LoadMoreButton : public TextButton
{
    Q_OBJECT
public:
    explicit LoadMoreButton(PageCursorBase *cursor, QWidget *parent = nullptr);

    // What screen readers hear after a further page: "20 more entries loaded", "No more entries came".
    static QString arrivedText(int count);

private:
    void _follow();

    QPointer<PageCursorBase> _cursor;
};

} // namespace talvix
