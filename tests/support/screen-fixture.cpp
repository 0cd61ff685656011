/*
 * Puts either a window of the test's own or the whole app on screen, and reads and clicks what it
 * shows. _attach() and openApp() both begin with closeScreens(), so one replaces the other and the
 * lookups, which go through _root(), have a single place to search. Pages and dialogs are pushed
 * onto the navigator that _attach() makes, while openHome() builds on openApp() and waits for the
 * shell. The raw _navigator and _shell pointers are borrowed from the window and the app, and are
 * valid only as long as those live.
 */
#include "screen-fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <QCoro/QCoroTask>

#include "core/detach.h"
#include "services/shell/theme-controller.h"
#include "support/await.h"
#include "support/shots.h"
#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"
#include "widgets/app-toast.h"
#include "widgets/fade-slide-in.h"
#include "widgets/load-state-view.h"
#include "widgets/progress-ring.h"
#include "widgets/snack-bar.h"

namespace talvix::testing {

ScreenFixture::ScreenFixture()
{
    // A static local runs its initialiser once per process, so later fixtures in the same
    // executable don't load the fonts again.
    static const bool fontsLoaded = [] {
        loadAppFonts();
        return true;
    }();
    Q_UNUSED(fontsLoaded);
}

ScreenFixture::~ScreenFixture()
{
    closeScreens();
}

QWidget *ScreenFixture::_root() const
{
    // Null when neither is open, so the lookups need a screen opened first.
    return _window ? _window.get() : _app.get();
}

void ScreenFixture::_attach(QWidget *window, QSize size, SnackBars snackBars)
{
    closeScreens();
    _window.reset(window);
    _window->setPalette(ThemeController::instance().isDark() ? AppColors::darkTheme()
                                                             : AppColors::lightTheme());
    _window->resize(size);
    _navigator = new Navigator(_window.get());
    // The navigator is in no layout, so it is given its size by hand here and again in
    // _showPage().
    _navigator->resize(size);
    navigatorKey().attach(_navigator);
    if (snackBars == SnackBars::shown)
        scaffoldMessengerKey().attach(new SnackBarHost(_navigator->overlay()));
}

bool ScreenFixture::_showPage(QWidget *page, QSize size, const std::function<bool()> &ready)
{
    if (!_window)
        openWindow(size);
    _window->resize(size);
    _navigator->resize(size);
    // The push finishes only when the route closes, so it is detached; waiting for it here would
    // hold up the test.
    detach(_navigator->push(new PageRoute(page)));
    _window->show();
    // Exposure is waited for first, and `ready` is asked only after it; an empty `ready` counts as
    // met.
    return QTest::qWaitForWindowExposed(_window.get(), kPatience) && (!ready || testing::waitFor(ready));
}

std::shared_ptr<Closed> ScreenFixture::openDialog(QWidget *dialog, QSize size)
{
    // Only _attach() sets _navigator, so after openApp() it is null: the dialog then gets a new
    // window with an empty page, and the app is closed.
    if (!_navigator || _navigator->routes().isEmpty())
        showPage(new QWidget, size);
    auto closed = std::make_shared<Closed>();
    // The lambda captures nothing and takes all it needs as parameters, which are copied into the
    // coroutine's frame. Captures would live in the lambda object, which is gone when openDialog()
    // returns while the coroutine still waits.
    auto keep = [](Navigator *navigator, Route *route, std::shared_ptr<Closed> into) -> QCoro::Task<> {
        const std::optional<QVariant> value = co_await navigator->push(route);
        // The value is stored before the flag, so whoever sees `done` set can read the result.
        into->value = value;
        into->done = true;
    };
    detach(keep(_navigator, new DialogRoute(dialog), closed));
    QCoreApplication::processEvents();
    return closed;
}

Navigator *ScreenFixture::navigator()
{
    return navigatorKey().current();
}

QWidget *ScreenFixture::top()
{
    const Navigator *root = navigator();
    return root && root->top() ? root->top()->content() : nullptr;
}

TradingApp *ScreenFixture::openApp(QSize size)
{
    closeScreens();
    _app = std::make_unique<TradingApp>();
    _app->resize(size);
    _app->show();
    // The splash routes once the window has shown it.
    const auto routed = [this] { return !_app->findChild<QWidget *>(QStringLiteral("splash")); };
    return QTest::qWaitForWindowExposed(_app.get(), kPatience) && testing::waitFor(routed) ? _app.get()
                                                                                           : nullptr;
}

HomeShell *ScreenFixture::openHome(QSize size)
{
    // openApp() also succeeds when the splash leads to the sign-in screen or the lock, so the
    // shell is waited for separately; on those screens the wait runs out and gives nullptr.
    if (!openApp(size) || !testing::waitFor([this] { return _app->findChild<HomeShell *>() != nullptr; }))
        return nullptr;
    _shell = _app->findChild<HomeShell *>();
    return _shell;
}

bool ScreenFixture::stillLoading(const QWidget *screen)
{
    for (const LoadStateView *view : screen->findChildren<LoadStateView *>()) {
        // Hidden views are skipped, as one on a page not shown may stay in its loading state.
        if (view->isVisible() && view->state() == LoadStateView::State::loading)
            return true;
    }
    for (const ProgressRing *spinner : screen->findChildren<ProgressRing *>()) {
        if (spinner->isVisible())
            return true;
    }
    return false;
}

bool ScreenFixture::isSettled(const QWidget *screen) const
{
    const QWidget *window = _root();
    for (const FadeSlideIn *entrance : window->findChildren<FadeSlideIn *>()) {
        if (entrance->isVisible() && entrance->progress() < 1)
            return false;
    }
    // The cross-fade between tabs lies over the window as a picture until it is over.
    return screen->isVisible() && !stillLoading(screen) &&
           window->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).isEmpty();
}

bool ScreenFixture::tearDown()
{
    // The screens go before the sign-out, so none of them is alive to react to it.
    closeScreens();
    return ServiceFixture::tearDown();
}

QString ScreenFixture::toastText()
{
    return AppToast::current() ? AppToast::current()->accessibleName() : QString();
}

QString ScreenFixture::snackBarText()
{
    const SnackBarHost *host = scaffoldMessengerKey().current();
    return host && host->current() ? host->current()->text() : QString();
}

QString ScreenFixture::textOf(const QWidget *root, const QString &name)
{
    const auto *view = root ? root->findChild<QLabel *>(name) : nullptr;
    return view ? view->text() : QStringLiteral("<no %1>").arg(name);
}

QString ScreenFixture::text(const QString &name) const
{
    auto *view = find<QLabel>(name);
    // Visibility is asked relative to the root, so a label counts as shown even when the window
    // itself is not on screen.
    return view && view->isVisibleTo(_root()) ? view->text() : QString();
}

QString ScreenFixture::shownText(const QString &name) const
{
    auto *view = findShown<QLabel>(name);
    return view && view->isVisibleTo(_root()) ? view->text() : QString();
}

void ScreenFixture::click(const QString &name)
{
    auto *button = findShown<QAbstractButton>(name);
    // A failed check returns from click() only; the calling test function carries on with its next
    // line.
    QVERIFY2(button && button->isVisible(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

void ScreenFixture::shot(const QString &name, std::chrono::milliseconds settle)
{
    if (!qEnvironmentVariableIsSet("TALVIX_TEST_SHOTS"))
        return;
    // The app follows the look by itself; a window of the test's own is given the look's palette.
    QWidget *shown = _root();
    for (const bool dark : {true, false}) {
        await(ThemeController::setDark(dark));
        if (_window)
            _window->setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());
        QTest::qWait(int(settle.count()));
        saveShot(shown, name + (dark ? QString() : QStringLiteral("-light")));
    }
    // The dark look is set whatever look was in force before the shots.
    await(ThemeController::setDark(true));
    if (_window)
        _window->setPalette(AppColors::darkTheme());
}

void ScreenFixture::closeScreens()
{
    // The borrowed pointers are cleared before their owners are destroyed, and the navigator goes
    // as a child of the window. The two keys are emptied as well, so the next test does not start
    // with the old screens attached.
    _shell = nullptr;
    _app.reset();
    _navigator = nullptr;
    _window.reset();
    navigatorKey().attach(nullptr);
    scaffoldMessengerKey().attach(nullptr);
}

} // namespace talvix::testing
