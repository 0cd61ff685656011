#pragma once

#include <functional>
#include <utility>

namespace talvix {

// Runs `end` as the application object goes, at the start of its destructor (with Qt's post routines): before
// Qt takes down the widgets, the windows and the platform. The latest registered runs first. Registered while
// no application exists, it runs when the next one goes.
void endWithApplication(std::function<void()> end);

// What the app keeps for a whole run, held in a function's static: made at first use, on the application's
// thread, and ended with the application object, never by the exit handlers after it (a tray icon or a
// widget ended there outlives what it stands on). Each ends before whatever was made before it, so before
// what it uses; one used after its end is made anew.
//
//     Session &Session::instance()
//     {
//         static AppScoped<Session> session([] { return new Session; });
//         return session.get();
//     }
template <typename T> class AppScoped
{
public:
    using Make = T *(*)();

    // Constant: the static holding it is never destroyed, so its ending finds it at any time.
    constexpr explicit AppScoped(Make make) : _make(make) {}

    T &get()
    {
        if (!_held) {
            _held = _make();
            endWithApplication([this] { delete std::exchange(_held, nullptr); });
        }
        return *_held;
    }

private:
    Make _make;
    T *_held = nullptr;
};

} // namespace talvix
