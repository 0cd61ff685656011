/*
 * Keeps a paged list's counts and loading flag, emitting changed() after each update.
 */
#include "page-cursor.h"

namespace talvix {

void PageCursorBase::restart()
{
    _more.supersede();
    // The dropped load returns early on its stale ticket without calling endMore(), so the flag
    // must be cleared here.
    if (_loadingMore)
        endMore();
}

void PageCursorBase::took(int page, int pages, int total)
{
    _page = page;
    _pages = pages;
    _total = total;
    emit changed();
}

NewestLoad::Ticket PageCursorBase::beginMore()
{
    _loadingMore = true;
    emit changed();
    return _more.start();
}

void PageCursorBase::endMore()
{
    _loadingMore = false;
    emit changed();
}

} // namespace talvix
