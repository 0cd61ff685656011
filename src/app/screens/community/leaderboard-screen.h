#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange.service.h"
#include "services/exchange/trading-models.h"
#include "state/load.h"

#include <chrono>
#include <optional>

class QAbstractButton;

namespace talvix {

class KeyedRows;
class LoadStateView;
class PageHeader;
class Poller;

// The traders' leaderboard, tab 3 of the home shell: the service's ranking by profit and loss over the
// last 7, 30 or 90 days, in the service's order, reloaded every 60 s while shown. A row opens the trader's
// profile for the window shown. Once rows are shown, a failed reload leaves them as they are; of
// overlapping loads only the newest applies, so an answer for a window no longer chosen is dropped.
class LeaderboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LeaderboardScreen(QWidget *parent = nullptr);

    // The reload's rhythm: 60 s (tests shorten it).
    static std::chrono::milliseconds refreshInterval;

    int window() const { return _window; }
    const std::optional<QList<LeaderboardEntry>> &rows() const { return _rows; }
    LoadStateView *body() const { return _body; }

    QCoro::Task<> load();
    void setWindow(int days);

    // The trophy colour of ranks 3 and below (gold, silver, bronze; bronze also for a rank below 1); none
    // for the others.
    static std::optional<QColor> medalColour(qint64 rank);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildTopBar();
    void _buildBody();
    void _showRows(const QList<LeaderboardEntry> &rows);

    std::optional<QList<LeaderboardEntry>> _rows;
    int _window = 30;
    bool _entrance = true; // the next rows shown play their entrance
    // Draws its states itself: a reload or "Retry" keeps what is shown until its answer.
    Load<QList<LeaderboardEntry>> _board{[this] { return ExchangeService().leaderboard(_window); },
                                         [this](const QList<LeaderboardEntry> &rows) { _showRows(rows); }};
    Poller *_poller = nullptr;

    PageHeader *_header = nullptr;
    QList<QAbstractButton *> _windowButtons;
    LoadStateView *_body = nullptr;
    KeyedRows *_list = nullptr;
};

} // namespace talvix
