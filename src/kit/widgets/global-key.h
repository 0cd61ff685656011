#pragma once

#include <QPointer>

namespace talvix {

// A reference to the one live instance of a view, reachable from outside any screen.
template <typename T> class GlobalKey
{
public:
    T *current() const { return _view; }
    void attach(T *view) { _view = view; }

private:
    QPointer<T> _view;
};

} // namespace talvix
