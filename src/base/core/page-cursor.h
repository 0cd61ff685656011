#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/detach.h"
#include "core/newest-load.h"
#include "core/record-page.h"

#include <algorithm>
#include <functional>

namespace talvix {

// Where a list loaded page by page stands, whatever shows it (a table or a column of cards): the pages
// loaded so far and a further page under way. A first page that begins drops a further page still under
// way, so each page is shown once.
class PageCursorBase : public QObject
{
    Q_OBJECT
public:
    int page() const { return _page; }
    int pages() const { return _pages; }
    int total() const { return _total; }
    bool hasMore() const { return _page < _pages; }
    bool isLoadingMore() const { return _loadingMore; }

    // Fetches the next page and appends it; does nothing while one is under way or when there is none.
    virtual void loadMore() = 0;

signals:
    void changed();
    // A further page was applied with this many records; 0 when it brought none or failed.
    void arrived(int count);

protected:
    // A first page begins: a further page under way applies nothing from now on.
    void restart();
    // The counts of a page that was applied.
    void took(int page, int pages, int total);
    NewestLoad::Ticket beginMore();
    bool isNewest(NewestLoad::Ticket ticket) const { return _more.isNewest(ticket); }
    void endMore();

private:
    int _page = 1;
    int _pages = 1;
    int _total = 0;
    bool _loadingMore = false;
    NewestLoad _more;
};

// A list of Records loaded page by page. The first page goes through the screen's load (its spinner and
// failure): `first()` is that load's fetch and `tookFirst(page)` its first step when it applies. A
// further page is appended with `append`; one that fails leaves the list as it is.
template <typename Record> class PageCursor : public PageCursorBase
{
public:
    using Page = RecordPage<Record>;
    using Fetch = std::function<QCoro::Task<ApiResult<Page>>(int page)>;
    using Append = std::function<void(const QList<Record> &)>;

    PageCursor(Fetch fetch, Append append) : _fetch(std::move(fetch)), _append(std::move(append)) {}

    QCoro::Task<ApiResult<Page>> first()
    {
        restart();
        return _fetch(1);
    }
    void tookFirst(const Page &page) { took(page.page, page.pages, page.total); }
    // The first page loaded again (a poll) over further pages that stay shown: they stay counted.
    void tookFirstAgain(const Page &page) { took(std::max(this->page(), page.page), page.pages, page.total); }

    void loadMore() override { detach(more()); }

    QCoro::Task<> more()
    {
        if (isLoadingMore() || !hasMore())
            co_return;
        const QPointer<PageCursorBase> self(this);
        const NewestLoad::Ticket ticket = beginMore();
        const ApiResult<Page> next = co_await _fetch(page() + 1);
        if (!self || !isNewest(ticket))
            co_return;
        if (next) {
            took(next->page, next->pages, next->total);
            _append(next->data);
        }
        if (!self)
            co_return; // what was appended may have closed the list
        emit arrived(next ? int(next->data.size()) : 0);
        endMore();
    }

private:
    Fetch _fetch;
    Append _append;
};

} // namespace talvix
