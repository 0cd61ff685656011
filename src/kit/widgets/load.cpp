/*
 * Tracks one load, from begin() through succeeded() or failed(), and passes each step on to its
 * view.
 */
#include "load.h"

#include "state/session.h"
#include "widgets/load-state-view.h"

namespace talvix {

LoadSlot::LoadSlot()
{
    connect(&Session::instance(), &Session::renewed, this, [this] {
        // Only a load that got no reply is worth repeating once the session is renewed.
        if (!_loading && _failure && _failure->kind == ApiFailureKind::noReply)
            start();
    });
}

void LoadSlot::setView(LoadStateView *view)
{
    _view = view;
    connect(view, &LoadStateView::retry, this, &LoadSlot::start);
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
    // An earlier _failure stays until the load succeeds, fails anew or is dropped.
    _loading = true;
    if (_view && !(_keepsShownValue && _hasValue))
        _view->showLoading();
    return _loads.start();
}

void LoadSlot::succeeded()
{
    _loading = false;
    _hasValue = true;
    _failure.reset();
    if (_view)
        _view->showContent();
}

void LoadSlot::failed(const ApiFailure &failure)
{
    _loading = false;
    _failure = failure;
    // With _keepsShownValue, a value already loaded stays on screen when a reload fails.
    if (_view && !(_keepsShownValue && _hasValue))
        _view->showError(failure.text);
}

} // namespace talvix
