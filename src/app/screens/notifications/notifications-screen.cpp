/*
 * Shows notifications page by page and keeps the cards on screen in step with _items. _feed loads
 * the first page into _showFirst(), which merges it with further pages already held and goes on to
 * _buildBody() and _placeCards(); later pages arrive in _showMore(), which appends. The buttons on
 * a card start the coroutines _markRead() and _delete(), which touch the list only after the
 * service has answered. While content is shown, the card at an index in _cards stands for the item
 * at that index in _items, so a change to one needs the same change to the other.
 */
#include "notifications-screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/age-text.h"
#include "core/detach.h"
#include "services/notifications/desktop-notifier.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/filter-chip.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-more-button.h"
#include "widgets/load-state-view.h"
#include "widgets/painted-button.h"
#include "widgets/scroll-area.h"
#include "widgets/slim-scroll-bar.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// Compared with the width of the window, not of this screen; below it the mark-all button takes
// its short label and smaller type.
constexpr int kCompactWidth = 700;
constexpr int kMaxWidth = 800;
constexpr int kDockRoom = 110;

struct TypeLook
{
    QString icon;
    QColor colour;
};

// An unknown or empty type falls through to the info look, so every notification gets an icon.
TypeLook lookOf(const QString &type)
{
    if (type == QLatin1String("success"))
        return {QStringLiteral("check_circle"), AppColors::gain()};
    if (type == QLatin1String("warning"))
        return {QStringLiteral("warning"), AppColors::warning()};
    if (type == QLatin1String("error"))
        return {QStringLiteral("error"), AppColors::loss()};
    return {QStringLiteral("info"), AppColors::accent()};
}

// The type's icon on a tint of its colour.
class TypeTile : public QWidget
{
public:
    explicit TypeTile(TypeLook look) : _look(std::move(look)) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintBorderedBox(p, rect(), AppColors::withOpacity(_look.colour, 0.15), Qt::transparent, 10);
        // An inset of 10 on each side of the 40 pixel tile leaves a 20 pixel icon.
        Icon::paint(p, QRectF(rect()).adjusted(10, 10, -10, -10), _look.icon, _look.colour);
    }

private:
    TypeLook _look;
};

class UnreadDot : public QWidget
{
public:
    UnreadDot() { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::accent());
        p.drawEllipse(QRectF(rect()));
    }
};

// One notification. A click anywhere outside its icon buttons marks an unread one read. Its buttons name
// it, as every card has the same ones.
class NotificationCard : public PaintedButton
{
public:
    using Act = std::function<void(const AppNotification &)>;

    NotificationCard(const AppNotification &item, const Act &markRead, const Act &remove) : _item(item)
    {
        setObjectName(QStringLiteral("notificationCard"));
        // The card takes the full width but is never squeezed below the height its texts need.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        const QString name = item.title.isEmpty() ? QStringLiteral("Notification") : item.title;
        const QString time = NotificationsScreen::formatTime(item.createdAt);
        // Titles repeat; with its age a card's name stands alone.
        const QString named = time.isEmpty() ? QStringLiteral("'%1'").arg(name)
                                             : QStringLiteral("'%1' from %2").arg(name, time);
        setAccessibleName(name);
        // Given its role from the start, it stays the same object for screen readers once read.
        setAccessibleRole(this, QAccessible::Button);
        // The handler reads _item at the time of the click, not as it was when the card was built.
        // After setRead() it therefore passes a read item, for which the screen's _markRead()
        // returns at once.
        connect(this, &QAbstractButton::clicked, this, [this, markRead] { markRead(_item); });

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 8, 14);
        row->setSpacing(12);
        row->addWidget(new TypeTile(lookOf(item.type)), 0, Qt::AlignTop);

        auto *middle = new QVBoxLayout;
        middle->setSpacing(4);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        _dot = new UnreadDot;
        heading->addWidget(_dot, 0, Qt::AlignVCenter);
        // The namespace is spelled out because inside this class the plain name would find the
        // text() of QAbstractButton.
        _title = talvix::text(item.title, TextView::font(15), 1.0);
        _title->setObjectName(QStringLiteral("notificationTitle"));
        heading->addWidget(_title, 1);
        middle->addLayout(heading);
        TextView *body = talvix::text(item.body, TextView::font(13), 0.65, 2);
        body->setObjectName(QStringLiteral("notificationBody"));
        if (item.body.isEmpty())
            body->hide(); // shown before the card holds it, it would be a window of its own
        middle->addWidget(body);
        TextView *age = talvix::text(time, TextView::font(12), 0.4);
        age->setObjectName(QStringLiteral("notificationTime"));
        middle->addWidget(age);
        row->addLayout(middle, 1);

        // A card built for a read item has no mark button at all, and _markRead stays null.
        if (!item.isRead) {
            _markRead = new IconButton(QStringLiteral("done"), 20, QStringLiteral("Mark as read"));
            _markRead->setObjectName(QStringLiteral("markReadButton"));
            _markRead->setAccessibleName(QStringLiteral("Mark %1 as read").arg(named));
            connect(_markRead, &QAbstractButton::clicked, this, [this, markRead] { markRead(_item); });
            row->addWidget(_markRead, 0, Qt::AlignTop);
        }
        _remove = new IconButton(QStringLiteral("delete_outline"), 20, QStringLiteral("Delete"));
        _remove->setObjectName(QStringLiteral("deleteButton"));
        _remove->setAccessibleName(QStringLiteral("Delete %1").arg(named));
        _remove->setColourRole([](const AppColors &) { return AppColors::loss(); });
        connect(_remove, &QAbstractButton::clicked, this, [this, remove] { remove(_item); });
        row->addWidget(_remove, 0, Qt::AlignTop);
        // Comes last, as it sets up _dot and _title, which must exist by then.
        _show();
    }

    // The screen finds a card by the id in this copy and compares the copy with its list to see
    // whether the card is out of date.
    const AppNotification &item() const { return _item; }

    // Read now: the card changes in place, and the keyboard on its mark stays on the card (on its Delete, a
    // second Return would delete it). Where the keyboard was on the card, screen readers hear it.
    void setRead()
    {
        _item.isRead = true;
        // Focus is noted and moved while the mark button still exists. Once it is deleted, it
        // can't be asked, and Qt would already have moved the keyboard off it.
        const bool focused = hasFocus() || _markRead->hasFocus();
        if (focused)
            setFocus(Qt::OtherFocusReason);
        delete _markRead;
        _markRead = nullptr;
        _show();
        if (focused)
            AccessibleAlerts::say(this, QStringLiteral("Marked as read"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        // On an unread card keyboard focus shows as a deeper tint, 0.1 instead of 0.06.
        if (!_item.isRead)
            paintBorderedBox(p, rect(), AppColors::withOpacity(AppColors::accent(), hasFocus() ? 0.1 : 0.06),
                             AppColors::withOpacity(AppColors::accent(), 0.35), 14);
        else
            paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 14);
    }

private:
    // Applies everything that depends on isRead, from _item alone. The constructor and setRead()
    // both go through here, so a new read or unread difference belongs here to cover cards built
    // read and cards that become read.
    void _show()
    {
        const bool unread = !_item.isRead;
        const QString time = NotificationsScreen::formatTime(_item.createdAt);
        // The accessible name holds just the title, so the unread state, the body and the age go
        // into the description.
        setAccessibleDescription((unread ? QStringLiteral("Unread. ") : QString()) + _item.body +
                                 (time.isEmpty() ? QString() : QStringLiteral(" ") + time));
        // Read or not, Tab stops at it, so that its text is read out.
        setFocusPolicy(Qt::TabFocus);
        setCursor(unread ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (!unread)
            setAccessibleRole(this, QAccessible::ListItem); // nothing to press
        _dot->setVisible(unread);
        _title->setFont(TextView::font(15, unread ? QFont::Bold : QFont::Medium));
        update();
    }

    // The card's own copy, separate from the screen's _items: marking one read leaves the other as
    // it was, so the screen has to update both.
    AppNotification _item;
    UnreadDot *_dot;
    TextView *_title;
    IconButton *_markRead = nullptr; // while unread
    IconButton *_remove;
};

bool isShown(const QList<AppNotification> &items, const QString &id)
{
    return std::any_of(items.cbegin(), items.cend(),
                       [&id](const AppNotification &item) { return item.id == id; });
}

// Gives null for a null layout item as well as for a widget that isn't a card. Callers can so pass
// itemAt() with an index before the first or past the last card and test only the result.
NotificationCard *cardOf(QLayoutItem *item)
{
    return item ? dynamic_cast<NotificationCard *>(item->widget()) : nullptr;
}

} // namespace

NotificationsScreen::NotificationsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new ScrollArea;
    scroll->setObjectName(QStringLiteral("notificationsScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useSlimScrollBar(scroll);
    auto *page = new CentredColumn(kMaxWidth);
    page->setAutoFillBackground(false);
    page->setBottomGap(kDockRoom);
    QVBoxLayout *column = page->column();
    column->addWidget(_buildTopBar());
    column->addWidget(_buildFilters());
    column->addSpacing(16);

    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    _totalLine = text({}, TextView::font(12), 0.45);
    _totalLine->setObjectName(QStringLiteral("notificationsTotal"));
    listColumn->addWidget(_totalLine);
    // The cards in a box of their own, before "Load more" as they are on screen.
    auto *cards = new QWidget;
    _cards = new QVBoxLayout(cards);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(10);
    listColumn->addWidget(cards);
    listColumn->addWidget(new LoadMoreButton(&_cursor), 0, Qt::AlignHCenter);
    _body = new LoadStateView(list);
    _body->setObjectName(QStringLiteral("notificationsBody"));
    _body->follow(_feed);
    _body->setRetriesWhileShown(false); // the notifier's polls load it again
    column->addWidget(_body);
    column->addStretch(1);
    scroll->setWidget(page);
    layout->addWidget(scroll);

    connect(&NotificationService::unreadCount(), &UnreadCount::changed, this,
            &NotificationsScreen::_syncControls);
    // Needs the top bar and the filters built before it: the button goes into _topRow, and the
    // _syncControls() it ends with writes to _unreadLine and _chips.
    _buildMarkAllButton();
    // Loaded again while shown, the list changes in place: what is read, where the keyboard is, stay.
    _feed.setKeepsShownValue(true);
    // What raised a desktop banner is in the list from that poll on.
    connect(&DesktopNotifier::instance(), &DesktopNotifier::polled, this, [this] {
        // A hidden screen ignores the poll, and a load already running is left to finish instead
        // of being started over.
        if (isVisible() && !_feed.isLoading())
            _feed.start();
    });
    // Started once the body and the card layout exist, since _showFirst() fills them.
    _feed.start();
    // The unread count needs a request of its own: the controls read it from the service, not from
    // the items held, which may be only the first pages.
    detach(NotificationService::refreshUnreadCount());
}

void NotificationsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a failed load is tried again here. A list that loaded is left to the polls, and the
    // first show doesn't repeat the load the constructor began.
    if (_feed.failure() && !_feed.isLoading())
        _feed.start();
}

QWidget *NotificationsScreen::_buildTopBar()
{
    auto *bar = new QWidget;
    // Kept as a member because the mark-all button is added later and replaced whenever the layout
    // turns compact or back.
    _topRow = new QHBoxLayout(bar);
    _topRow->setContentsMargins(0, 24, 0, 20);
    _topRow->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    TextView *title = text(QStringLiteral("Notifications"), TextView::font(26, QFont::Bold), 1.0);
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    _unreadLine = text({}, TextView::font(14), 0.5);
    _unreadLine->setObjectName(QStringLiteral("unreadLine"));
    titles->addWidget(_unreadLine);
    _topRow->addLayout(titles, 1);
    return bar;
}

QWidget *NotificationsScreen::_buildFilters()
{
    auto *row = new QWidget;
    auto *chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // The order matters beyond the looks: _syncControls() takes the last chip for the unread one.
    for (const bool unreadOnly : {false, true}) {
        auto *chip = new FilterChip(unreadOnly ? QStringLiteral("Unread") : QStringLiteral("All"));
        chip->setObjectName(unreadOnly ? QStringLiteral("unreadFilter") : QStringLiteral("allFilter"));
        chip->setChecked(unreadOnly == _unreadOnly);
        connect(chip, &QAbstractButton::clicked, this, [this, unreadOnly] {
            _setFilter(unreadOnly);
            _syncControls(); // a chip shows the filter in force, whatever the click did to it
        });
        chips->addWidget(chip);
        _chips << chip;
    }
    chips->addStretch(1);
    return row;
}

void NotificationsScreen::_buildMarkAllButton()
{
    // Replaces the button, as its label is given when it is built. On the first call the pointer
    // is null, and deleting null does nothing.
    delete _markAll;
    _markAll = new TextButton(_compact ? QStringLiteral("Read all") : QStringLiteral("Mark all as read"),
                              QStringLiteral("done_all"), TextButton::Style::filled);
    _markAll->setObjectName(QStringLiteral("markAllButton"));
    _markAll->setPixelSize(_compact ? 13 : 14);
    connect(_markAll, &QAbstractButton::clicked, this, [this] { detach(_markAllRead()); });
    _topRow->addWidget(_markAll, 0, Qt::AlignVCenter);
    // A new button knows nothing of a request under way, so its busy and enabled state is set
    // again here.
    _syncControls();
}

void NotificationsScreen::_syncControls()
{
    const int count = NotificationService::unreadCount().value();
    _unreadLine->setText(count <= 0 ? QStringLiteral("You're all caught up")
                                    : QStringLiteral("%1 unread").arg(count));
    _markAll->setBusy(_markingAll);
    // Needs something to mark and no request running: with 3 unread it is enabled, and during the
    // request it is disabled whatever the count.
    _markAll->setEnabled(count >= 1 && !_markingAll);
    // Compares "is this the unread chip" with "is the unread filter on". With the filter off, All
    // gives false == false and is checked, while Unread gives true == false and is not.
    for (QWidget *chip : std::as_const(_chips))
        static_cast<QAbstractButton *>(chip)->setChecked((chip == _chips.last()) == _unreadOnly);
}

void NotificationsScreen::_buildBody()
{
    _syncControls();
    // Must come before the test for an empty list: _items is also empty before the first load and
    // after a change of filter, when "No notifications yet" would be premature.
    if (!_feed.hasValue())
        return; // the load shows its spinner or its failure
    // The empty views leave _cards alone; cards still in it are sorted out by _placeCards() when
    // items come again.
    if (_items.isEmpty()) {
        if (_unreadOnly)
            _body->showEmpty(QStringLiteral("drafts"), QStringLiteral("No unread notifications"),
                             QStringLiteral("You're all caught up. Nice!"));
        else
            _body->showEmpty(QStringLiteral("notifications_none"), QStringLiteral("No notifications yet"),
                             QStringLiteral("We'll let you know when something happens."));
        return;
    }
    _showTotal();
    _placeCards();
    _body->showContent();
}

// Shows the total the service reports, not the number of cards loaded. Only 1 takes the singular,
// so 0 reads "0 notifications".
void NotificationsScreen::_showTotal()
{
    _totalLine->setText(QString::number(_total) + QStringLiteral(" notification") +
                        (_total == 1 ? QString() : QStringLiteral("s")));
}

QWidget *NotificationsScreen::_newCard(const AppNotification &item)
{
    // The item arrives by reference from the card, but the coroutine takes it by value. It so
    // outlives the card, which may be gone before the service answers.
    const NotificationCard::Act markRead = [this](const AppNotification &shown) { detach(_markRead(shown)); };
    const NotificationCard::Act remove = [this](const AppNotification &shown) { detach(_delete(shown)); };
    return new NotificationCard(item, markRead, remove);
}

// Only appends, so it suits items that follow everything shown; any other change of the list goes
// through _placeCards().
void NotificationsScreen::_addCards(const QList<AppNotification> &items)
{
    for (const AppNotification &item : items)
        _cards->addWidget(_newCard(item));
}

void NotificationsScreen::_placeCards()
{
    // Before each round the cards ahead of `at` already match their items. With cards A B C and
    // items N A C, N is inserted first, A is found in place, C moves ahead of B, and B is left at
    // the end to be dropped below.
    for (int at = 0; at < _items.size(); ++at) {
        const QString &id = _items.at(at).id;
        int found = at;
        // Starts at `at`, as the cards before it are settled, and stops at the id or past the last
        // card, where cardOf() gives null.
        while (cardOf(_cards->itemAt(found)) && cardOf(_cards->itemAt(found))->item().id != id)
            ++found;
        if (!cardOf(_cards->itemAt(found))) {
            _cards->insertWidget(at, _newCard(_items.at(at)));
            _keepReadingOrder(at);
            continue;
        }
        if (found != at) {
            // takeAt() removes only the layout entry; the widget keeps its parent and is never
            // hidden, so a card that moves keeps the keyboard.
            _cards->insertItem(at, _cards->takeAt(found));
            _keepReadingOrder(at);
        }
        _updateCard(at);
    }
    // Every item has its card by now, so whatever stands beyond them belongs to items no longer in
    // the list.
    while (_cards->count() > _items.size())
        _dropCardAt(int(_items.size()));
}

void NotificationsScreen::_updateCard(int index)
{
    NotificationCard *card = cardOf(_cards->itemAt(index));
    const AppNotification &item = _items.at(index);
    if (card->item() == item)
        return;
    // Tests whether being read is the only difference, by marking a copy of the card's item read
    // and comparing. The same text now read gives setRead(); a changed text, or a read item that
    // is unread again, gives a new card.
    AppNotification read = card->item();
    read.isRead = true;
    if (read == item) {
        card->setRead();
        return;
    }
    // Changed otherwise: a card of the new item takes its place, and the keyboard with it.
    QWidget *changed = _newCard(item);
    // The new card goes in before the old one leaves, so the keyboard can pass straight between
    // them. The old card then stands at index + 1, and as it no longer has the focus,
    // _dropCardAt() hands nothing to a neighbour.
    _cards->insertWidget(index, changed);
    _keepReadingOrder(index);
    // Asks the window for its focus widget, which is known even while the window isn't the active
    // one.
    const QWidget *focused = window()->focusWidget();
    if (focused && (card == focused || card->isAncestorOf(focused)))
        changed->setFocus(Qt::OtherFocusReason);
    _dropCardAt(index + 1);
}

void NotificationsScreen::_keepReadingOrder(int index)
{
    // Tab and screen readers go by the order of the widgets, not of the layout: a card placed among others
    // takes its place there too.
    if (QWidget *next = cardOf(_cards->itemAt(index + 1)))
        _cards->itemAt(index)->widget()->stackUnder(next);
}

void NotificationsScreen::_dropCard(const QString &id)
{
    // An id that isn't found is no error: a load may have taken the card away while a request was
    // waiting.
    for (int i = 0; i < _cards->count(); ++i) {
        const NotificationCard *card = cardOf(_cards->itemAt(i));
        if (card && card->item().id == id) {
            _dropCardAt(i);
            return;
        }
    }
}

void NotificationsScreen::_dropCardAt(int index)
{
    NotificationCard *card = cardOf(_cards->itemAt(index));
    if (!card)
        return;
    const QWidget *focused = window()->focusWidget();
    if (focused && (card == focused || card->isAncestorOf(focused))) {
        // The next card is preferred, so repeated deleting moves down the list; the last card
        // hands over to the one before it. With no card left the keyboard goes to the start of the
        // page.
        NotificationCard *neighbour = cardOf(_cards->itemAt(index + 1));
        if (!neighbour)
            neighbour = cardOf(_cards->itemAt(index - 1));
        if (neighbour)
            neighbour->setFocus(Qt::OtherFocusReason);
        else
            focusPageStart(this);
    }
    // Deleting the layout item doesn't delete its widget. The card is hidden at once but deleted
    // later, so that a handler of its own still running can return first.
    delete _cards->takeAt(index);
    card->hide();
    card->deleteLater();
}

// No date gives an empty text, which the card tests for to leave the time out of its button names
// and its description.
QString NotificationsScreen::formatTime(const std::optional<QDateTime> &createdAt, const QDateTime &now)
{
    return createdAt ? ageText(*createdAt, now, QStringLiteral("Just now"), 7) : QString();
}

void NotificationsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool compact = window()->width() < kCompactWidth;
    // Resizes are frequent, so the button is rebuilt only when the width crosses the limit: 699 is
    // compact, 700 is not.
    if (compact == _compact)
        return;
    // Set before the rebuild, which picks the label and size from it.
    _compact = compact;
    _buildMarkAllButton();
}

void NotificationsScreen::_showFirst(const NotificationPage &page)
{
    QList<AppNotification> items = page.data;
    // With one page shown, or with either list empty, the new page simply replaces the old items.
    // The test for an empty page also guards min_element(), whose result is dereferenced.
    if (_cursor.page() > 1 && !_items.isEmpty() && !items.isEmpty()) {
        // The first page again under further pages shown: those stay, with what the first page no longer
        // holds because newer ones came (no newer than its oldest); what is gone from it leaves.
        const qint64 oldest =
            std::min_element(items.cbegin(), items.cend(), [](const auto &a, const auto &b) {
                return a.createdMs() < b.createdMs();
            })->createdMs();
        // With a page created at 50, 40 and 30, a held item from 45 that the page lacks has been
        // removed and is left out, while one from 20 is kept. An equal time counts as kept, so
        // items that share the oldest moment aren't lost.
        for (const AppNotification &held : std::as_const(_items)) {
            if (held.createdMs() <= oldest && !isShown(items, held.id))
                items << held;
        }
        _cursor.tookFirstAgain(page);
    } else {
        _cursor.tookFirst(page);
    }
    _items = items;
    _total = page.total;
    _buildBody();
}

void NotificationsScreen::_showMore(const QList<AppNotification> &more)
{
    // A page that shifted since the first was loaded again can repeat what is shown already.
    QList<AppNotification> fresh;
    // With A, B and C shown and a page of C and D, only D is added. A second C would break the
    // search by id, which expects one card for each item.
    for (const AppNotification &item : more) {
        if (!isShown(_items, item.id))
            fresh << item;
    }
    _items += fresh;
    _total = _cursor.total();
    _syncControls();
    _showTotal();
    // Gets the same items in the same order as _items just did, which keeps both lists aligned
    // without going through the cards already shown.
    _addCards(fresh);
}

void NotificationsScreen::_setFilter(bool unreadOnly)
{
    if (unreadOnly == _unreadOnly)
        return;
    // Set before the load starts, as the cursor's request reads it.
    _unreadOnly = unreadOnly;
    // Must be empty before the next page arrives: _showFirst() would otherwise merge items of the
    // old filter into the new list.
    _items.clear();
    _feed.drop(); // the other filter's list: not kept while this one loads
    _feed.start();
}

QCoro::Task<> NotificationsScreen::_markRead(AppNotification item)
{
    if (item.isRead)
        co_return;
    // The screen can be destroyed while the request is under way. QPointer turns null then, and it
    // is tested before any member is used.
    QPointer self(this);
    // Started outside the co_await: GCC 12 mishandles the temporaries of its arguments.
    QCoro::Task<ApiResult<>> marking = _service.markRead(item.id);
    const ApiResult<> done = co_await std::move(marking);
    if (!self || !done)
        co_return;
    // The card changes in place (or leaves the unread ones), so the keyboard stays where it was.
    for (qsizetype i = 0; i < _items.size(); ++i) {
        // Searched by id after the wait, because loads in the meantime may have moved or removed
        // the item.
        if (_items[i].id != item.id)
            continue;
        if (_unreadOnly) {
            _items.removeAt(i);
            _dropCard(item.id);
        } else {
            _items[i].isRead = true;
            for (int at = 0; at < _cards->count(); ++at) {
                NotificationCard *card = cardOf(_cards->itemAt(at));
                if (card && card->item().id == item.id)
                    card->setRead();
            }
        }
        break;
    }
    _syncControls();
    // Reached when the last unread one leaves the unread list: the empty view takes the place of
    // the cards.
    if (_items.isEmpty())
        _buildBody();
}

QCoro::Task<> NotificationsScreen::_markAllRead()
{
    QPointer self(this);
    // Set before the request, so the button is disabled while it runs and a second click can't
    // send another.
    _markingAll = true;
    _syncControls();
    const ApiResult<> done = co_await _service.markAllRead();
    if (!self)
        co_return;
    if (done) {
        AppToast::success(QStringLiteral("All notifications marked as read"));
        // The items aren't marked here one by one. The reload brings them back read, and
        // _updateCard() then changes each card in place.
        _feed.start();
    } else {
        AppToast::error(done.failure().text);
    }
    // Cleared after success and failure alike; otherwise the button would stay busy and disabled.
    _markingAll = false;
    _syncControls();
}

QCoro::Task<> NotificationsScreen::_delete(AppNotification item)
{
    QPointer self(this);
    QCoro::Task<ApiResult<>> removing = _service.remove(item.id, !item.isRead);
    const ApiResult<> done = co_await std::move(removing);
    if (!self)
        co_return;
    // No reply leaves the outcome open, so the service is asked again. Any other failure means the
    // item is still there, and the list stays as it is.
    if (!done && done.failure().kind == ApiFailureKind::noReply) {
        // It may have gone all the same: the list and the count show whether it did.
        _feed.start();
        detach(NotificationService::refreshUnreadCount());
        co_return;
    }
    if (!done) {
        AppToast::error(QStringLiteral("Could not delete the notification"));
        co_return;
    }
    _items.removeIf([&item](const AppNotification &each) { return each.id == item.id; });
    // Held at 0, as a load during the wait may have lowered the total already.
    _total = std::max(0, _total - 1);
    AppToast::success(QStringLiteral("Notification deleted"));
    _showTotal();
    _dropCard(item.id);
    // The other cards need no rebuild; only an empty list calls for another view.
    if (_items.isEmpty())
        _buildBody();
}

} // namespace talvix
