#pragma once

#include <QString>
#include <QWidget>

#include "services/community/trade-recap.h"
#include "services/trading/history-store.h"

#include <optional>

class QStackedLayout;
class QVariantAnimation;

namespace talvix {

class LoadStateView;
class RecapDots;
class RecapPager;

// A connection's trade recap as nine full-window pages side by side, swiped (or stepped with the arrow
// keys) one at a time, with page dots and a close button over them. Takes the position history when
// opened (HistoryStore); without a closed trade it says there is nothing to wrap up.
class WrappedScreen : public QWidget
{
    Q_OBJECT
public:
    WrappedScreen(QString connectionId, QString label, QWidget *parent = nullptr);

    bool isLoading() const { return _history.isLoading(); }
    const std::optional<TradeRecap> &recap() const { return _recap; }
    int pageIndex() const { return _page; }
    RecapPager *pager() const { return _pager; }

    // One recap page: its emoji, value, caption (shown in capitals) and the two colours of its gradient.
    struct Page
    {
        QString emoji;
        QString value;
        QString caption;
        QColor from;
        QColor to;
    };
    static QList<Page> pages(const TradeRecap &recap, const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _show(const TradeRecap &recap);
    void _showRecap();

    QString _connectionId;
    QString _label;
    std::optional<TradeRecap> _recap;
    int _page = 0;
    QStackedLayout *_stack;
    LoadStateView *_state;
    QWidget *_pageView = nullptr;
    RecapPager *_pager = nullptr;
    RecapDots *_dots = nullptr;
    HistoryLoad<TradeRecap> _history{_connectionId, &TradeRecap::of,
                                     [this](const TradeRecap &recap) { _show(recap); }};
};

// Full-size pages in a row, one in view; a drag, a sideways wheel or the arrow keys move to the next or the
// previous one.
class RecapPager : public QWidget
{
    Q_OBJECT
public:
    explicit RecapPager(QList<QWidget *> pages, QWidget *parent = nullptr);

    int count() const { return int(_pages.size()); }
    // The page in view: the position rounded to the nearest page.
    int current() const;
    // Moves to a page (held within the first and the last) with a short slide.
    void go(int page);

signals:
    void currentChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setPosition(qreal position);

    QList<QWidget *> _pages;
    qreal _position = 0; // in pages
    int _current = 0;
    std::optional<qreal> _dragFrom; // x where a drag began
    qreal _dragStart = 0;           // the position then
    qreal _wheel = 0;
    QVariantAnimation *_slide;
};

} // namespace talvix
