#include "load.h"

#include "state/session.h"

namespace talvix {

LoadSlot::LoadSlot()
{
    connect(&Session::instance(), &Session::renewed, this, [this] {
        if (!_loading && _failure && _failure->kind == ApiFailureKind::noReply)
            start();
    });
}

void LoadSlot::drop()
{
    _loads.supersede();
    _loading = false;
    _hasValue = false;
    _failure.reset();
}

NewestLoad::Ticket LoadSlot::begin()
{
    _loading = true;
    if (!(_keepsShownValue && _hasValue))
        emit showLoading();
    return _loads.start();
}

void LoadSlot::succeeded()
{
    _loading = false;
    _hasValue = true;
    _failure.reset();
    emit showContent();
}

void LoadSlot::failed(const ApiFailure &failure)
{
    _loading = false;
    _failure = failure;
    if (!(_keepsShownValue && _hasValue))
        emit showFailure(failure.text);
}

} // namespace talvix
