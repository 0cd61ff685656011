/*
 * Keeps the state of one load and signals what to show; drop itself emits nothing.
 */
#include "load.h"

namespace talvix {

void LoadSlot::drop()
{
    _loads.supersede();
    _loading = false;
    _hasValue = false;
    _failure.reset();
}

NewestLoad::Ticket LoadSlot::begin()
{
    // An earlier _failure stays set until succeeded or drop clears it.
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
    // While a kept value is shown, the failure is only recorded.
    if (!(_keepsShownValue && _hasValue))
        emit showFailure(failure.text);
}

} // namespace talvix
