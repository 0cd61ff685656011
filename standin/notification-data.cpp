/*
 * Keeps the notifications of all accounts in one list and fills it from a fixed set of sample
 * texts. Both seeding and timed arrivals go through add(), which puts each item at the front, so
 * readers can take list order as newest first. No timer runs here: arrive() catches up with the
 * clock when called, and has to be called before a read that should show what fell due. The
 * pointers and references handed out point into the list itself and hold only until it is next
 * changed.
 */
#include "notification-data.h"
#include "service-clock.h"

#include <cmath>

namespace talvix::standin {

namespace {
const QString kDemoAccount = QStringLiteral("u-1001");

struct Sample
{
    const char *title;
    const char *body;
    const char *type;
};

// The order matters: add() walks through these in turn and starts again after the last.
const Sample kSamples[] = {
    {"Take profit hit", "Your BTCUSDT long closed at its take profit: +$412.50 (+3.2%).", "success"},
    {"Price alert: ETH", "ETH crossed above $3,450.00.", "warning"},
    {"Position opened", "ETHUSDT long, 2.4 ETH at $3,412.10 with 5x leverage on Futures desk.", "info"},
    {"Order rejected", "Your limit buy of 0.5 ETH was rejected: insufficient balance.", "error"},
    {"Deposit received", "250 USDT arrived on Main spot.", "success"},
    {"Stop loss close", "SOLUSDT short is 1.8% away from its stop loss at $148.20.", "warning"},
    {"New sign-in", "A new sign-in to your account from Linux, Firefox.", "info"},
    {"Exchange connection failed",
     "Kestrel refused the API key of Main spot. Check that the key is still active and may trade.", "error"},
    {"PnL milestone", "Your open positions are up 10% today. Consider moving your stop loss to break-even.",
     "success"},
    {"Weekly recap ready", "Your trading recap for last week is ready: 14 trades, 64% win rate.", "info"},
    {"Withdrawal pending", "Your withdrawal of 1,200 USDT is waiting for review.", "warning"},
    {"Stop loss moved to break-even", "BTCUSDT long: the stop loss now sits at the entry price, $67,120.00.",
     "success"},
};
constexpr int kSampleCount = int(std::size(kSamples));
constexpr int kSeeded = 36;
constexpr int kSeededUnread = 5;
} // namespace

// Goes from the oldest to the newest, because add() prepends. The age is 240 s × (i + 1)^2.6: i =
// 0 is 4 minutes old, i = 35 about 31 days. Indexes 0 to 4 stay unread.
void NotificationData::seed()
{
    const QDateTime now = ServiceClock::now();
    // Spread from a few minutes to about a month back, denser towards the present.
    for (int i = kSeeded - 1; i >= 0; --i) {
        DemoNotification &item = add(kDemoAccount);
        item.createdAt = now.addSecs(-qint64(240 * std::pow(i + 1, 2.6)));
        item.isRead = i >= kSeededUnread;
    }
    // Arrivals are counted from here; without a valid starting time the loop in arrive() would
    // have nothing to count from.
    lastArrival = now;
}

void NotificationData::arrive()
{
    if (arrivalInterval.count() <= 0)
        return;
    const QDateTime now = ServiceClock::now();
    // Steps by whole intervals rather than jumping to now, so the remainder carries over. With 90
    // s, a last arrival at 12:00:00 and a read at 12:04:00, items are stamped 12:01:30 and
    // 12:03:00, and the next is due at 12:04:30.
    while (lastArrival.addSecs(arrivalInterval.count()) <= now) {
        lastArrival = lastArrival.addSecs(arrivalInterval.count());
        add(kDemoAccount).createdAt = lastArrival;
    }
}

DemoNotification &NotificationData::add(const QString &accountId, QString title, QString body, QString type)
{
    // An empty title replaces all three texts, so a body or type passed without a title is lost.
    if (title.isEmpty()) {
        const Sample &sample = kSamples[nextSample++ % kSampleCount];
        title = QString::fromUtf8(sample.title);
        body = QString::fromUtf8(sample.body);
        type = QString::fromLatin1(sample.type);
    }
    DemoNotification item{
        QStringLiteral("n-%1").arg(nextId++), accountId, title, body, type, false, ServiceClock::now()};
    items.prepend(item);
    return items.first();
}

QList<DemoNotification *> NotificationData::feed(const QString &accountId, bool unreadOnly)
{
    QList<DemoNotification *> found;
    for (DemoNotification &item : items) {
        // Items are visited in list order, so the result is newest first as well; paging and
        // setUnreadCount() depend on that.
        if (item.accountId == accountId && !(unreadOnly && item.isRead))
            found << &item;
    }
    return found;
}

DemoNotification *NotificationData::find(const QString &accountId, const QString &id)
{
    for (DemoNotification &item : items) {
        if (item.accountId == accountId && item.id == id)
            return &item;
    }
    return nullptr;
}

int NotificationData::unreadCount(const QString &accountId) const
{
    int count = 0;
    for (const DemoNotification &item : items)
        count += item.accountId == accountId && !item.isRead;
    return count;
}

void NotificationData::setUnreadCount(const QString &accountId, int count)
{
    // The count drops by one per item, whatever the item's state was. With a count of 2 the first
    // two see 2 and 1 and become unread, and the rest see 0 or less and become read; a count of 0
    // marks all read.
    for (DemoNotification *item : feed(accountId, false))
        item->isRead = count-- <= 0;
}

} // namespace talvix::standin
