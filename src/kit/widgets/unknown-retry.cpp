#include "unknown-retry.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "state/poller.h"

namespace talvix {

using namespace std::chrono_literals;

namespace {
// A poll of the view: it asks, and whoever loads what it tells of does so in its own time.
QCoro::Task<> askAgain(QPointer<UnknownRetry> retry, std::function<void()> ask)
{
    if (retry)
        ask();
    co_return;
}
} // namespace

std::chrono::milliseconds UnknownRetry::interval = 30s;

UnknownRetry::UnknownRetry(QWidget *view, std::function<void()> ask)
    : QObject(view), _view(view), _ask(std::move(ask))
{}

void UnknownRetry::setOn(bool on)
{
    if (on && !_poller) {
        _poller = new Poller(
            interval, [this] { return askAgain(this, _ask); }, _view);
        _poller->setParent(this);
        // Installed after the poller's: it sees a return to the screen first, and asks at once.
        _view->installEventFilter(this);
    }
    const bool asked = _asks();
    _on = on;
    _update(asked);
}

void UnknownRetry::setActive(bool active)
{
    const bool asked = _asks();
    _active = active;
    _update(asked);
}

void UnknownRetry::_update(bool asked)
{
    if (_asks() == asked)
        return;
    _hidden = false;
    if (!_asks()) {
        _poller->stop();
        return;
    }
    _poller->setInterval(interval);
    _poller->start();
}

bool UnknownRetry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view && _asks()) {
        if (event->type() == QEvent::Hide)
            _hidden = true;
        else if (event->type() == QEvent::Show && _hidden && _view->isVisible()) {
            _hidden = false;
            _poller->pollNow(); // the rhythm starts again from here
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace talvix
