#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/markets/market.service.h"
#include "state/load.h"

#include <chrono>

namespace talvix {

class KeyedRows;
class LoadStateView;
class Poller;

// The "Top Assets" card: the first five listed assets with price and 24-hour change, reloaded quietly every
// 20 s while shown, and "View all" leading to the markets. Of overlapping loads only the newest applies.
class TopAssetsCard : public QWidget
{
    Q_OBJECT
public:
    explicit TopAssetsCard(QWidget *parent = nullptr);

    // The quiet reload's rhythm (20 s; tests shorten it).
    static std::chrono::milliseconds refreshInterval;

    const QList<MarketAsset> &rows() const { return _rows; }
    // Nothing answered since the card was made or "Retry" was tapped.
    bool isLoading() const { return !_page.hasValue() && !_page.failure(); }
    // The latest load failed and no rows are held.
    bool hasError() const { return _page.failure() && _rows.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _openMarkets();
    void _build();

    MarketService _service;
    QList<MarketAsset> _rows;
    Load<MarketPage> _page{[this] { return _service.list(1, 5); },
                           [this](const MarketPage &page) {
                               _rows = page.data;
                               _build();
                           }};
    Poller *_poller = nullptr;

    LoadStateView *_body = nullptr;
    KeyedRows *_list = nullptr;
};

} // namespace talvix
