#pragma once

#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/markets/market.service.h"
#include "services/shell/export.service.h"
#include "state/load.h"
#include "widgets/record-table.h"

#include <chrono>
#include <optional>

namespace talvix {

class ExportButton;
class IconButton;
class LoadStateView;
class PageHeader;
class Poller;
class TableSearchField;
class TextView;

// The markets, tab 2 of the home shell: one page of listed assets with live prices, searched on the
// service, sorted on screen, paged, exported, and opening an asset's chart on a tap. Reloads the page and
// search the user last asked for quietly every 20 s while shown, never over a load the user asked for; of
// overlapping loads only the newest applies. The pager names the page
// the rows belong to: a page that did not load leaves the rows and says so under them. Prices are US
// dollars whatever the display currency.
class MarketsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MarketsScreen(QWidget *parent = nullptr);

    // The quiet reload's rhythm (20 s) and the search's pause (400 ms); tests shorten them.
    static std::chrono::milliseconds refreshInterval;
    static std::chrono::milliseconds searchDelay;

    RecordTable<MarketAsset> *table() const { return _table; }
    LoadStateView *body() const { return _body; }
    int page() const { return _page; }
    int pages() const { return _pages; }
    int total() const { return _total; }
    bool isLoading() const { return _assets.isLoading(); }

    // Loads `page`, else the one shown, for the search text in the field: what the user asks for.
    QCoro::Task<> load(bool showSpinner = false, std::optional<int> page = std::nullopt);
    void onSearchChanged(const QString &text);
    void sortBy(const QString &key);
    void goToPage(int page);
    QCoro::Task<ExportResult> exportTable() const;
    void openChart(const MarketAsset &asset);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildTopBar();
    QWidget *_buildTable();
    QWidget *_buildPagination();
    QCoro::Task<> _poll();
    QCoro::Task<ApiResult<MarketPage>> _fetch();
    void _show(const MarketPage &page);
    void _failed(const ApiFailure &failure);
    void _refresh();

    MarketService _service;
    int _wanted = 1;       // the page the user last asked for
    QString _wantedSearch; // and the search
    QList<MarketAsset> _rows;
    int _page = 1;
    int _pages = 1;
    int _total = 0;
    std::optional<QString> _pageError; // another page was asked for and did not come
    std::optional<QDateTime> _lastLoad;
    Load<MarketPage> _assets{[this] { return _fetch(); }, [this](const MarketPage &page) { _show(page); }};
    QTimer _searchTimer;
    Poller *_poller = nullptr;

    PageHeader *_header = nullptr;
    TextView *_subtitle = nullptr;
    ExportButton *_exportButton = nullptr;
    TableSearchField *_search = nullptr;
    LoadStateView *_body = nullptr;
    RecordTable<MarketAsset> *_table = nullptr;
    TextView *_totalText = nullptr;
    TextView *_pageText = nullptr;
    TextView *_pageErrorText = nullptr;
    IconButton *_previous = nullptr;
    IconButton *_next = nullptr;
};

} // namespace talvix
