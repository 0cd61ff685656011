/*
 * Holds a form's submits back through two flags and a clock. The form asks admits, calls begin as
 * the send goes out and finish when it ends; an unknown outcome stays unsettled until a reload is
 * answered.
 */
#include "submit-gate.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>

#include "core/detach.h"

namespace talvix {

SubmitGate::SubmitGate(Reload reloadEffect, QObject *parent)
    : QObject(parent), _reloadEffect(std::move(reloadEffect))
{}

bool SubmitGate::admits()
{
    if (_busy)
        return false;
    if (_unsettled) {
        detach(_reload());
        return false;
    }
    // A send that fails at once has ended before the second click of the same double-click comes.
    return !_sinceSend.isValid() ||
           _sinceSend.elapsed() >= QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void SubmitGate::begin()
{
    _sinceSend.start();
    _setBusy(true);
}

void SubmitGate::finish(Outcome outcome)
{
    if (outcome != Outcome::unknown) {
        _setBusy(false);
        return;
    }
    _unsettled = true;
    detach(_reload());
}

QCoro::Task<> SubmitGate::_reload()
{
    // The gate may be destroyed while the load is awaited, so self is tested before a member is
    // touched again.
    QPointer self(this);
    _setBusy(true);
    QCoro::Task<bool> loading = _reloadEffect();
    const bool answered = co_await std::move(loading);
    if (!self)
        co_return;
    // Set before busyChanged goes out, so a listener that asks admits already meets the reload's
    // result.
    _unsettled = !answered;
    _setBusy(false);
}

void SubmitGate::_setBusy(bool busy)
{
    if (busy == _busy)
        return;
    _busy = busy;
    emit busyChanged(busy);
}

} // namespace talvix
