#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace talvix {

// Runs one load again and again, every `interval`, while it may: it was started, its owner is shown
// (when it has one), somebody is signed in and the app is not locked (unless it runs while locked). A load
// never overlaps the one before it, unless that one outlived its deadline: it is then given up, and the
// next tick loads again. When the poller may run again after a pause in which a load fell due, it
// loads once at once to catch up, then keeps its rhythm from there; a sign-in always makes a load due, and
// so does a renewal of the session that got through after passing trouble.
class Poller : public QObject
{
    Q_OBJECT
public:
    using Load = std::function<QCoro::Task<>()>;

    // `owner` is the view whose visibility gates the poller (a widget: its Show and Hide events); an owner
    // that is no widget, or none, for app-wide work such as the menu bar. The poller is a child of `owner`
    // when one is given.
    Poller(std::chrono::milliseconds interval, Load load, QObject *owner = nullptr);

    // For work that lives outside the window (desktop banners, the tray's total): it goes on while the
    // app is locked.
    void setRunsWhileLocked(bool runs);

    // Arms the poller; its first load comes one interval later (the owner makes its first load itself).
    void start();
    void stop();
    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return _interval; }

    // How long a load may run before it is given up: 3 min, past the deadlines of the calls a load makes,
    // so that only a load that waits on something else for good (a keychain, a lost signal) is given up.
    static std::chrono::milliseconds defaultLoadDeadline;
    void setLoadDeadline(std::chrono::milliseconds deadline) { _loadDeadline = deadline; }

    // Loads at once unless a load is running; the next tick then comes a full interval later.
    void pollNow();

    // Whether the conditions to run hold at the moment.
    bool isRunning() const { return _running; }
    bool isLoading() const { return _loading; }

signals:
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _update();
    void _tick();
    QCoro::Task<> _run();
    bool _mayRun() const;

    std::chrono::milliseconds _interval;
    std::chrono::milliseconds _loadDeadline = defaultLoadDeadline;
    Load _load;
    QPointer<QObject> _owner;
    QTimer _timer;
    QElapsedTimer _sinceLoad; // invalid before the start and after a sign-in
    bool _started = false;
    bool _runsWhileLocked = false;
    bool _shown = true;
    bool _running = false;
    bool _loading = false;
    quint64 _runs = 0; // loads started: only the latest one, not given up, ends the loading
};

} // namespace talvix
