#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "state/poller.h"

#include <chrono>

namespace talvix {

// Shows the notifications that arrive in the feed as desktop banners, also while the window is hidden; a
// click on one brings the window back. Polls the feed's first page while someone is signed in, also while
// the app is locked, and remembers across runs the newest notification it has seen, so that those that
// arrived meanwhile are announced at the next start.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    // The app's one notifier, polling every 20 s; it does nothing until started.
    static DesktopNotifier &instance();

    explicit DesktopNotifier(std::chrono::milliseconds interval, QObject *parent = nullptr);

    // Sets the banners up and starts polling; later calls do nothing.
    QCoro::Task<> start();
    // One banner; an empty title shows the product's name.
    QCoro::Task<> banner(QString title, QString body);
    // One poll: a banner for each notification of the first page newer than the last one seen, oldest
    // first. Any failure ends it silently; the last-seen time then stays, so the next poll tries again.
    QCoro::Task<> poll();
    // Stores the last-seen time, in Unix milliseconds, in memory and in the preferences.
    void remember(qint64 time);

    qint64 lastSeen() const { return _lastSeen; }

signals:
    // A poll read the feed: a list of it on screen loads again, so that what raises a banner is in it.
    void polled();

private:
    Poller _poller;
    bool _started = false;
    qint64 _lastSeen = 0;
};

} // namespace talvix
