#pragma once

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/newest-load.h"
#include "widgets/record-table.h"
#include "widgets/text-button.h"

#include <functional>
#include <optional>

namespace talvix {

// The "Load more" button of a table loaded page by page, with the counts of the pages loaded so far. A tap
// fetches the next page and appends its rows; while it runs the button shows "Loading…". When a new first
// page begins (a reload), a "Load more" still under way applies nothing, so each page is in the table once.
class TablePager : public TextButton
{
    Q_OBJECT
public:
    struct Counts
    {
        int page = 1;
        int pages = 1;
        int total = 0;
    };

    explicit TablePager(QWidget *parent = nullptr);

    // Where pages come from: `fetch` gives page n (a record with `data`, `page`, `pages` and `total`) or
    // none; its rows go to the end of `table`. A fetch that throws is logged as "❌ <what> error: …".
    template <typename Row, typename Page>
    void setSource(RecordTable<Row> *table, std::function<QCoro::Task<std::optional<Page>>(int page)> fetch,
                   QString what)
    {
        _what = std::move(what);
        _fetch = [table = QPointer<TableView>(table), fetch](int page) {
            return fetchInto<Row, Page>(table, fetch, page);
        };
    }

    const Counts &counts() const { return _counts; }
    bool hasMore() const { return _counts.page < _counts.pages; }
    bool isLoadingMore() const { return _loadingMore; }

    // A first page starts loading: a "Load more" under way applies nothing from now on.
    void beginFirstPage();
    // The counts of a first page that replaced the table's rows.
    void setCounts(Counts counts);
    // Fetches and appends the next page; does nothing while one loads or when there is none.
    QCoro::Task<> loadMore();

signals:
    void changed();

private:
    // Appends the page's rows to the table (when it is still there) and gives the page's counts.
    using Apply = std::function<Counts()>;
    using Fetch = std::function<QCoro::Task<std::optional<Apply>>(int page)>;

    template <typename Row, typename Page>
    static QCoro::Task<std::optional<Apply>>
    fetchInto(QPointer<TableView> table, std::function<QCoro::Task<std::optional<Page>>(int)> fetch, int page)
    {
        const std::optional<Page> result = co_await fetch(page);
        if (!result)
            co_return std::nullopt;
        const Counts counts{result->page, result->pages, result->total};
        const auto rows = result->data;
        co_return Apply([table, rows, counts] {
            if (auto *records = static_cast<RecordTable<Row> *>(table.data()))
                records->appendRows(rows);
            return counts;
        });
    }

    void setLoadingMore(bool loading);

    Fetch _fetch;
    QString _what;
    Counts _counts;
    bool _loadingMore = false;
    NewestLoad _loads;
};

} // namespace talvix
