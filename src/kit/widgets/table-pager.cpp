/*
 * Fetches the next page on a click, has its rows appended to the table and keeps the counts that
 * came with it. Each load holds a ticket, and beginning or setting a first page makes older
 * tickets stale, so a late result is dropped.
 */
#include "table-pager.h"

#include "core/detach.h"
#include "services/api-client.h"

namespace talvix {

TablePager::TablePager(QWidget *parent)
    : TextButton(QStringLiteral("Load more"), QStringLiteral("arrow_downward"), Style::tinted, parent)
{
    setObjectName(QStringLiteral("loadMoreButton"));
    connect(this, &QAbstractButton::clicked, this, [this] { detach(loadMore()); });
}

void TablePager::beginFirstPage()
{
    _loads.supersede();
    setLoadingMore(false);
}

void TablePager::setCounts(Counts counts)
{
    _loads.supersede();
    _counts = counts;
    setLoadingMore(false);
}

void TablePager::setLoadingMore(bool loading)
{
    _loadingMore = loading;
    setBusy(loading, QStringLiteral("Loading…"));
    emit changed();
}

QCoro::Task<> TablePager::loadMore()
{
    if (_loadingMore || !hasMore() || !_fetch)
        co_return;
    QPointer self(this);
    const NewestLoad::Ticket ticket = _loads.start();
    setLoadingMore(true);
    // A copy: what it captured lives until the fetch ends, also when the pager is gone by then.
    const Fetch fetch = _fetch;
    const QString what = _what;
    try {
        const std::optional<Apply> apply = co_await fetch(_counts.page + 1);
        // The pager is checked first because `_loads` belongs to it. A stale load also leaves the
        // busy state alone, which may belong to a newer one.
        if (!self || !_loads.isNewest(ticket))
            co_return;
        // Rows are appended here, after the check; without a result the counts stay and the same
        // page can be asked for again.
        if (apply)
            _counts = (*apply)();
    } catch (const std::exception &e) {
        logCallError(what, e);
        if (!self || !_loads.isNewest(ticket))
            co_return;
    }
    setLoadingMore(false);
}

} // namespace talvix
