#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/community/trade-recap.h"
#include "services/trading/history-store.h"
#include "state/submit.h"

namespace talvix {

class PrimaryButton;

// The card itself: 360 px wide on a dark gradient, the same in both looks.
class TraderCardView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    explicit TraderCardView(QString title, QWidget *parent = nullptr);
    void setRecap(const TradeRecap &recap);

    // What the card says, in the order it says it.
    struct Lines
    {
        QString net;      // "+$1.2K", "-$0.50"
        bool gain = true; // the net is 0 or more
        QString winRate;
        QString trades;
        QString winsLosses; // "7 / 3"
        QString best;       // "+$250.00 · BTCUSDT"
        QString mostTraded; // "ETHUSDT · 12×", or "—"
        QString streak;     // "4 wins"
        QString volume;
    };
    static Lines linesOf(const TradeRecap &recap);
    const Lines &lines() const { return _shown; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _title;
    Lines _shown;
};

// A shareable card of a connection's trade recap, saved as a PNG three times its size into the Downloads
// folder (Documents when there is none). Takes the position history when opened (HistoryStore).
class TraderCardScreen : public QWidget
{
    Q_OBJECT
public:
    TraderCardScreen(QString connectionId, QString title, QWidget *parent = nullptr);

    bool isLoading() const { return _history.isLoading(); }
    bool isSaving() const { return _saves->isBusy(); }
    TraderCardView *card() const { return _card; }

    QCoro::Task<> save();

    // The card at three times its size, as PNG bytes; empty when it cannot be drawn.
    static QByteArray renderPng(QWidget *card);

private:
    QCoro::Task<> _save();

    QString _connectionId;
    QString _title;
    Submit *_saves; // one save at a time
    TraderCardView *_card;
    PrimaryButton *_saveButton;
    HistoryLoad<TradeRecap> _history{_connectionId, &TradeRecap::of,
                                     [this](const TradeRecap &recap) { _card->setRecap(recap); }};
};

} // namespace talvix
