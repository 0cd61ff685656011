#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/newest-load.h"
#include "services/markets/market.service.h"

#include <chrono>

class QVBoxLayout;

namespace talvix {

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
    bool isLoading() const { return _loading; }
    bool hasError() const { return _error; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _load();
    void _openMarkets();
    void _build();
    QWidget *_assetRow(const MarketAsset &asset, bool last);

    MarketService _service;
    QList<MarketAsset> _rows;
    bool _loading = true;
    bool _error = false;
    NewestLoad _loads;
    Poller *_poller = nullptr;

    LoadStateView *_body = nullptr;
    QVBoxLayout *_list = nullptr;
};

} // namespace talvix
