/*
 * Tracks loads by ticket and tells views by signals what to show. begin() hands out the ticket,
 * succeeded() or failed() decides whether the answer still counts, and settled() must come after
 * the value was applied, as it may start the next load at once.
 */
#include "load.h"

#include "state/session.h"

namespace talvix {

LoadSlot::LoadSlot()
{
    connect(&Session::instance(), &Session::renewed, this, [this] {
        if (!_restartsAfterRenewal)
            return;
        if (_loading)
            _renewedWhileLoading = true; // it may still go through; what it gives decides
        else if (_wantsRenewal())
            start();
    });
}

void LoadSlot::drop()
{
    _loads.supersede();
    // Shuts out loads under way when older values are allowed too, as that rule compares with
    // `_applied`.
    _applied = _loads.newest();
    _loading = false;
    _renewedWhileLoading = false;
    _hasValue = false;
    _failure.reset();
}

void LoadSlot::clearFailure()
{
    if (!_failure || _loading)
        return;
    _failure.reset();
    emit showContent();
}

bool LoadSlot::_wantsRenewal() const
{
    if (_failure)
        return _failure->kind == ApiFailureKind::noReply;
    return _hasValue && _lacking && _lacking();
}

void LoadSlot::settled()
{
    if (_loading || !_renewedWhileLoading)
        return;
    // Cleared before the restart, so a renewal leads to one further load at most.
    _renewedWhileLoading = false;
    if (_wantsRenewal())
        start();
}

NewestLoad::Ticket LoadSlot::begin()
{
    _loading = true;
    if (!(_keepsShownValue && _hasValue))
        emit showLoading();
    return _loads.start();
}

bool LoadSlot::succeeded(NewestLoad::Ticket ticket)
{
    // With older values allowed and loads 1 and 2 overlapping, 1 still applies while `_applied` is
    // 0 but is refused once 2 was applied.
    if (_appliesOlderValues ? ticket <= _applied : !_loads.isNewest(ticket))
        return false;
    _applied = ticket;
    if (_loads.isNewest(ticket))
        _loading = false;
    _hasValue = true;
    _failure.reset();
    emit showContent();
    return true;
}

bool LoadSlot::failed(NewestLoad::Ticket ticket, const ApiFailure &failure)
{
    if (!_loads.isNewest(ticket))
        return false;
    _loading = false;
    _failure = failure;
    if (!(_keepsShownValue && _hasValue))
        emit showFailure(failure.text);
    return true;
}

} // namespace talvix
