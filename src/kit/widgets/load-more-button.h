#pragma once

#include <QPointer>

#include "widgets/text-button.h"

namespace talvix {

class PageCursorBase;

// The "Load more" button under a list loaded page by page: shown while the cursor has a further page,
// "Loading…" while one is under way; a tap loads it.
class LoadMoreButton : public TextButton
{
    Q_OBJECT
public:
    explicit LoadMoreButton(PageCursorBase *cursor, QWidget *parent = nullptr);

private:
    void _follow();

    QPointer<PageCursorBase> _cursor;
};

} // namespace talvix
