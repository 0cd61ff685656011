#pragma once

#include <QSize>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include "screens/shell/home-shell.h"
#include "support/service-fixture.h"
#include "support/test-run.h"
#include "trading-app.h"
#include "widgets/navigator.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvix::testing {

// What a dialog closed with, once it has closed.
struct Closed
{
    bool done = false;
    std::optional<QVariant> value;
};

// What a test of screens starts from, as the base of its test class: the service fixture, the app's fonts,
// and screens on demand: a window of the look in force holding the root navigator, with pages and dialogs
// pushed onto it, or the whole app at its home shell. closeScreens() takes both away, as a test's cleanup
// does; whatever is left goes at the end.
class ScreenFixture : public ServiceFixture
{
protected:
    enum class SnackBars
    {
        none,
        shown, // over the navigator, as the app has them
    };

    ScreenFixture();
    ~ScreenFixture();

    // A new window of `size` (`Window` is the widget it is made as), the one before it gone.
    template <typename Window = QWidget> Window *openWindow(QSize size, SnackBars snackBars = SnackBars::none)
    {
        auto *window = new Window;
        _attach(window, size, snackBars);
        return window;
    }

    // Pushes `page` as a full page at `size` (the window, made when there is none, and the navigator take
    // that size), shows the window and waits until it is on screen and `ready` holds; nullptr when either
    // never happens.
    template <typename Page> Page *showPage(Page *page, QSize size, const std::function<bool()> &ready = {})
    {
        return _showPage(page, size, ready) ? page : nullptr;
    }

    // Opens `dialog` over the page on top, an empty page of `size` first when there is none; what it closes
    // with arrives in the result.
    std::shared_ptr<Closed> openDialog(QWidget *dialog, QSize size = {1100, 860});

    // The root navigator in force: the window's, or the app's.
    static Navigator *navigator();
    // The content of the route on top of the root navigator.
    static QWidget *top();

    // The app, made anew at `size` and shown, once its splash has routed it on (to the sign-in screen, the
    // lock or the home shell); nullptr when it never did.
    TradingApp *openApp(QSize size);
    // The app, made anew at `size`, routed from its splash to its home shell; nullptr when it never got
    // there.
    HomeShell *openHome(QSize size);
    // The app at its home shell on `tab`, once `ready` holds for the tab's screen.
    template <typename Screen>
    Screen *openTab(
        Tab tab, QSize size, const std::function<bool(Screen *)> &ready = [](Screen *) { return true; })
    {
        if (!openHome(size))
            return nullptr;
        _shell->select(tab);
        auto *screen = qobject_cast<Screen *>(_shell->tabScreen(tab));
        if (!screen || !testing::waitFor([&] { return ready(screen); }))
            return nullptr;
        return screen;
    }

    // Whether `screen` shows a spinner or a view still loading.
    static bool stillLoading(const QWidget *screen);
    // Whether `screen` is on screen with its first loads done, and nothing still moves into place in the
    // window (an entrance, the cross-fade between tabs).
    bool isSettled(const QWidget *screen) const;

    // The window and the app gone, with the navigator and the snack bars they held.
    void closeScreens();
    // How most tests end: the screens closed, then as ServiceFixture::tearDown().
    bool tearDown();

    // What the toast on screen says; empty when there is none.
    static QString toastText();
    // What the snack bar on screen says; empty when there is none.
    static QString snackBarText();

    // The widget of that name in the window, or in the app when there is no window.
    template <typename T = QWidget> T *find(const QString &name) const
    {
        return _root()->findChild<T *>(name);
    }
    // The same, the one on screen first where views replaced linger hidden until they are deleted.
    template <typename T = QWidget> T *findShown(const QString &name) const
    {
        const QList<T *> found = _root()->findChildren<T *>(name);
        const auto shown =
            std::find_if(found.cbegin(), found.cend(), [this](T *w) { return w->isVisibleTo(_root()); });
        return shown != found.cend() ? *shown : (found.isEmpty() ? nullptr : found.first());
    }
    // What the label of that name under `root` says, shown or not; "<no name>" when there is none, so that a
    // failed comparison names what is missing.
    static QString textOf(const QWidget *root, const QString &name);
    // What the label of that name says while it is shown (in the window, or else the app); empty otherwise.
    QString text(const QString &name) const;
    // What a label of that name on screen says; empty when none is.
    QString shownText(const QString &name) const;
    // Clicks the button of that name, which must be on screen.
    void click(const QString &name);
    // With TALVIX_TEST_SHOTS set, saves the window (the app when there is none) in each look, as `name` and
    // `name`-light, once `settle` has let what moves come to rest; the dark look comes back.
    void shot(const QString &name, std::chrono::milliseconds settle);

    std::unique_ptr<QWidget> _window;
    Navigator *_navigator = nullptr;
    std::unique_ptr<TradingApp> _app;
    HomeShell *_shell = nullptr;

private:
    QWidget *_root() const;
    void _attach(QWidget *window, QSize size, SnackBars snackBars);
    bool _showPage(QWidget *page, QSize size, const std::function<bool()> &ready);
};

} // namespace talvix::testing
