#include "poller.h"

#include <QDebug>
#include <QEvent>
#include <QVariant>

#include "core/detach.h"
#include "state/biometric-lock.h"
#include "state/session.h"

namespace talvix {

std::chrono::milliseconds Poller::defaultLoadDeadline = std::chrono::minutes(3);

Poller::Poller(std::chrono::milliseconds interval, Load load, QObject *owner)
    : QObject(owner), _interval(interval), _load(std::move(load)), _owner(owner)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &Poller::_tick);
    connect(&Session::instance(), &Session::signedIn, this, [this] {
        // Whatever was loaded before belonged to nobody or to another user: a load is due at once.
        _sinceLoad.invalidate();
        _update();
    });
    connect(&Session::instance(), &Session::signedOut, this, &Poller::_update);
    // A renewal got through after passing trouble: what failed meanwhile loads again at once.
    connect(&Session::instance(), &Session::renewed, this, [this] {
        if (_running)
            pollNow();
    });
    connect(&BiometricLock::instance(), &BiometricLock::changed, this, &Poller::_update);
    if (owner && owner->isWidgetType()) {
        // A widget's "visible" property is true only while it and every ancestor are shown. An owner that
        // is no view (a service) only keeps the poller as its child.
        _shown = owner->property("visible").toBool();
        owner->installEventFilter(this);
    }
}

void Poller::start()
{
    if (_started)
        return;
    _started = true;
    _sinceLoad.start();
    _update();
}

void Poller::stop()
{
    _started = false;
    _update();
}

void Poller::setInterval(std::chrono::milliseconds interval)
{
    _interval = interval;
    if (_timer.isActive())
        _timer.start(_interval);
}

void Poller::pollNow()
{
    if (!_loading)
        detach(_run());
}

bool Poller::_mayRun() const
{
    return _started && _shown && Session::instance().isSignedIn() &&
           (_runsWhileLocked || !BiometricLock::locked());
}

void Poller::setRunsWhileLocked(bool runs)
{
    _runsWhileLocked = runs;
    _update();
}

bool Poller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _owner && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        _shown = _owner->property("visible").toBool();
        _update();
    }
    return false;
}

void Poller::_update()
{
    const bool mayRun = _mayRun();
    if (mayRun == _running)
        return;
    _running = mayRun;
    if (!_running) {
        _timer.stop();
        return;
    }
    if (!_sinceLoad.isValid() || _sinceLoad.elapsed() >= _interval.count())
        _tick(); // a load fell due while the poller was paused
    else
        _timer.start(_interval - std::chrono::milliseconds(_sinceLoad.elapsed()));
}

void Poller::_tick()
{
    if (!_running)
        return;
    if (_loading)
        _timer.start(_interval); // this tick is skipped: never two loads at once
    else
        detach(_run());
}

QCoro::Task<> Poller::_run()
{
    QPointer self(this);
    _loading = true;
    const quint64 run = ++_runs;
    _sinceLoad.start();
    if (_running)
        _timer.start(_interval);
    QTimer::singleShot(_loadDeadline, this, [this, run] {
        if (run != _runs || !_loading)
            return;
        qWarning().noquote() << "❌ Poll error: no answer within" << _loadDeadline.count() << "ms; given up";
        _loading = false; // the next tick loads again
    });
    // A copy: the load keeps running if the poller goes away meanwhile.
    const Load load = _load;
    try {
        co_await load();
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Poll error:" << e.what();
    }
    if (!self || run != _runs)
        co_return; // given up, and a later load is under way
    _loading = false;
    emit loaded();
}

} // namespace talvix
