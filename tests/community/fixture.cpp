/*
 * Builds a bare window whose navigator and snack bars stand behind the app's two shared keys for
 * as long as the stage lives.
 */
#include "community-tests.h"
#include "core/detach.h"
#include "widgets/navigator.h"
#include "widgets/snack-bar.h"

namespace talvix {

Stage::Stage(QSize size) : _window(std::make_unique<QWidget>()), _navigator(new Navigator(_window.get()))
{
    _window->resize(size);
    _navigator->resize(size);
    navigatorKey().attach(_navigator);
    scaffoldMessengerKey().attach(new SnackBarHost(_navigator->overlay()));
}

Stage::~Stage()
{
    // Both keys let go here because `_window`, destroyed after this body, takes the navigator with
    // it.
    scaffoldMessengerKey().attach(nullptr);
    navigatorKey().attach(nullptr);
}

QWidget *Stage::top() const
{
    return _navigator->top() ? _navigator->top()->content() : nullptr;
}

void Stage::push(QWidget *page)
{
    detach(_navigator->push(new PageRoute(page)));
    _window->show();
}

} // namespace talvix
