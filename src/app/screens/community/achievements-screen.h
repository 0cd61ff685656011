#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "services/community/trade-recap.h"
#include "services/trading/history-store.h"

namespace talvix {

class TextView;

// The eleven achievements of one exchange connection as a grid of tiles, with how many are unlocked.
// Takes the connection's position history when opened, from the store while fresh (HistoryStore).
class AchievementsScreen : public QWidget
{
    Q_OBJECT
public:
    AchievementsScreen(QString connectionId, QString title, QWidget *parent = nullptr);

    bool isLoading() const { return _history.isLoading(); }
    const QList<Achievement> &achievements() const { return _achievements; }

    // Columns of tiles at most 240 px wide, 12 px apart, in this width.
    static int columns(int width);

private:
    void _showRecap(const TradeRecap &recap);

    QString _connectionId;
    QList<Achievement> _achievements;
    TextView *_subtitle;
    QWidget *_grid;
    HistoryLoad<TradeRecap> _history{_connectionId, &TradeRecap::of,
                                     [this](const TradeRecap &recap) { _showRecap(recap); }};
};

} // namespace talvix
