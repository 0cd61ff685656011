#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/page-cursor.h"
#include "services/notifications/notification.service.h"
#include "state/load.h"

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace talvix {

class LoadStateView;
class TextButton;
class TextView;

// The notification feed, tab 5 of the home shell: all notifications or only the unread ones, page by page,
// with marking read and deleting. The unread line and the mark-all button follow the shared unread count.
// The list loads again at each poll of the desktop notifier while it is on screen, and when shown again
// after a failure.
class NotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationsScreen(QWidget *parent = nullptr);

    // The age of a notification as its card shows it, at `now`.
    static QString formatTime(const std::optional<QDateTime> &createdAt,
                              const QDateTime &now = QDateTime::currentDateTime());

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildTopBar();
    QWidget *_buildFilters();
    void _buildMarkAllButton();
    void _syncControls();
    void _buildBody();
    void _showTotal();
    QWidget *_newCard(const AppNotification &item);
    void _addCards(const QList<AppNotification> &items);
    // The cards follow the items in place, by id: a card that stays keeps its widget, and the keyboard on
    // it, changed only where its item changed; new ones come where they stand, gone ones leave.
    void _placeCards();
    // The card at `index` shows the item at `index`: read now, or a new card in its place.
    void _updateCard(int index);
    void _keepReadingOrder(int index);
    // Takes a card off the list; the keyboard on it goes to its neighbour.
    void _dropCard(const QString &id);
    void _dropCardAt(int index);

    void _showFirst(const NotificationPage &page);
    void _showMore(const QList<AppNotification> &more);
    void _setFilter(bool unreadOnly);
    QCoro::Task<> _markRead(AppNotification item);
    QCoro::Task<> _markAllRead();
    QCoro::Task<> _delete(AppNotification item);

    NotificationService _service;
    QList<AppNotification> _items;
    bool _unreadOnly = false;
    int _total = 0;
    bool _markingAll = false;
    PageCursor<AppNotification> _cursor{[this](int page) { return _service.list(page, _unreadOnly); },
                                        [this](const QList<AppNotification> &more) { _showMore(more); }};
    Load<NotificationPage> _feed{[this] { return _cursor.first(); },
                                 [this](const NotificationPage &page) { _showFirst(page); }};

    bool _compact = false;
    QHBoxLayout *_topRow = nullptr;
    TextView *_unreadLine = nullptr;
    TextButton *_markAll = nullptr;
    QList<QWidget *> _chips;
    LoadStateView *_body = nullptr;
    TextView *_totalLine = nullptr;
    QVBoxLayout *_cards = nullptr;
};

} // namespace talvix
