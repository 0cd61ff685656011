#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

namespace talvix::standin {

struct DemoNotification
{
    QString id;
    QString accountId;
    QString title;
    QString body;
    QString type; // success, warning, error or info
    bool isRead = false;
    QDateTime createdAt;
};

// The notification feeds. The demo account "demo" starts with three dozen notifications of the last few
// weeks, the newest five unread, and gets a new one every `arrivalInterval` while the stand-in runs (added
// when the feed is next read).
struct NotificationData
{
    QList<DemoNotification> items; // newest first
    // 0 stops the arrivals (tests).
    std::chrono::seconds arrivalInterval{90};
    QDateTime lastArrival;
    int nextId = 1;
    int nextSample = 0;

    // Fills the demo feed, relative to the present moment.
    void seed();
    // Adds the arrivals that fell due since the last one.
    void arrive();
    // A new notification on top of an account's feed, created now; without a title a sample one is used.
    DemoNotification &add(const QString &accountId, QString title = {}, QString body = {},
                          QString type = QStringLiteral("info"));

    QList<DemoNotification *> feed(const QString &accountId, bool unreadOnly);
    DemoNotification *find(const QString &accountId, const QString &id);
    int unreadCount(const QString &accountId) const;
    // Makes exactly the newest `count` notifications of the account unread.
    void setUnreadCount(const QString &accountId, int count);
};

} // namespace talvix::standin
