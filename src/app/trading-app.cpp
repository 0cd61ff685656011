#include "trading-app.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "core/detach.h"
#include "screens/account/login-screen.h"
#include "screens/shell/home-shell.h"
#include "screens/shell/lock-screen.h"
#include "services/account/auth.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/shared-texts.h"
#include "services/shell/theme-controller.h"
#include "state/biometric-lock.h"
#include "state/session.h"
#include "state/submit.h"
#include "widgets/app-colors.h"
#include "widgets/confirm-dialog.h"
#include "widgets/progress-ring.h"

#include <algorithm>
#include <utility>

namespace talvix {

namespace {
// A session that ended while the app was locked, not told yet.
bool &expiredWhileLocked()
{
    static bool expired = false;
    return expired;
}

// The first route: a spinner while the sign-in check runs, then the home shell or the sign-in screen.
class SplashRouter : public QWidget
{
public:
    SplashRouter()
    {
        setObjectName(QStringLiteral("splash"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
        // The splash is the window's first frame, also when the check answers at once: the check starts
        // once the window has been painted, at once when it is not shown, and after a while at the latest.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible())
                _start();
        });
        QTimer::singleShot(kFirstFrameWait, this, &SplashRouter::_start);
    }

protected:
    void showEvent(QShowEvent *) override
    {
        if (QWindow *shown = window()->windowHandle())
            shown->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window paints on this event; from the event loop, the check comes after.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, this, &SplashRouter::_start);
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppColors::of(this).background());
    }

private:
    static constexpr std::chrono::milliseconds kFirstFrameWait{1000};

    // From the event loop: a check that answers at once must still find the splash on the navigator.
    void _start()
    {
        if (_started)
            return;
        _started = true;
        detach(_route());
    }

    QCoro::Task<> _route()
    {
        QPointer self(this);
        const bool signedIn = co_await AuthService().isLoggedIn();
        // A remembered session that cannot be renewed (refused, or without a refresh token) is not kept
        // behind the sign-in screen, where the lock could come on over it: it ends now, with its notice,
        // as the session watch would end it.
        if (!signedIn && Session::instance().isSignedIn())
            co_await AuthService::expireSession();
        BiometricLock::startWith(signedIn);
        if (!self)
            co_return; // replaced or removed while checking
        Navigator *navigator = Navigator::of(this);
        if (!navigator)
            co_return;
        if (BiometricLock::locked()) {
            // Its work is done: the lock builds the screens once it opens.
            detach(navigator->pushReplacement(new PageRoute(new QWidget)));
            co_return;
        }
        QWidget *next = signedIn ? static_cast<QWidget *>(new HomeShell(Tab::dashboard)) : new LoginScreen;
        detach(navigator->pushReplacement(new PageRoute(next)));
    }

    bool _started = false;
};
} // namespace

TradingApp::TradingApp(QWidget *parent)
    : QWidget(parent), _navigator(new Navigator(this)), _snackBars(new SnackBarHost(_navigator->overlay()))
{
    setObjectName(QStringLiteral("tradingApp"));
    setWindowTitle(QStringLiteral("Talvix"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    navigatorKey().attach(_navigator);
    scaffoldMessengerKey().attach(_snackBars);
    applyTheme();
    connect(&ThemeController::instance(), &ThemeController::aboutToChange, this, &TradingApp::fadeOutOldLook);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TradingApp::applyTheme);
    detach(_navigator->push(new PageRoute(new SplashRouter)));
    connect(&BiometricLock::instance(), &BiometricLock::changed, this, &TradingApp::syncLock);
    syncLock();
}

void TradingApp::syncLock()
{
    const bool locked = BiometricLock::locked();
    if (locked && !_lock) {
        // What was typed stays, but nothing of the session can be seen, reached or read while locked.
        _navigator->setWithheld(true);
        _lock = new LockScreen(this);
        _lock->setGeometry(rect());
        _lock->show();
        _lock->raise();
        _lock->setFocus();
    } else if (!locked && _lock) {
        _showScreens();
        // Hidden at once: its first check may still be queued, and a hidden lock view asks nothing.
        _lock->hide();
        _lock->deleteLater();
        _lock = nullptr;
        if (!Session::instance().isSignedIn() && std::exchange(expiredWhileLocked(), false)) {
            if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
                snackBars->showSnackBar(kYourSessionExpiredText, AppColors::notice(), 4000);
        }
    }
}

void TradingApp::_showScreens()
{
    const QList<Route *> routes = _navigator->routes();
    const bool home = std::any_of(routes.cbegin(), routes.cend(), [](const Route *route) {
        return qobject_cast<HomeShell *>(route->content());
    });
    if (!Session::instance().isSignedIn())
        detach(_navigator->pushAndRemoveAll(new PageRoute(new LoginScreen)));
    else if (!home)
        detach(_navigator->pushAndRemoveAll(new PageRoute(new HomeShell(Tab::dashboard))));
    _navigator->setWithheld(false);
}

void TradingApp::fadeOutOldLook()
{
    if (!isVisible() || size().isEmpty())
        return;
    // The old look, taken before anything changes, fades out over the new one.
    auto *snapshot = new QLabel(this);
    snapshot->setPixmap(grab());
    snapshot->setGeometry(rect());
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    snapshot->show();
    snapshot->raise();
    auto *fade = new QPropertyAnimation(effect, "opacity", snapshot);
    fade->setDuration(200);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
}

void TradingApp::applyTheme()
{
    const bool dark = ThemeController::instance().isDark();
    setPalette(dark ? AppColors::darkTheme() : AppColors::lightTheme());
    update();
}

void TradingApp::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppColors::of(this).background());
}

void TradingApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _navigator->setGeometry(rect());
    if (_lock)
        _lock->setGeometry(rect());
}

QCoro::Task<bool> askBeforeQuitting()
{
    const QStringList unknown = Submit::unknownMovingMoney();
    Navigator *navigator = navigatorKey().current();
    if (unknown.isEmpty() || !navigator)
        co_return true;
    co_await MenuBarService::instance().showWindow();
    const QString what = unknown.size() == 1
                             ? Submit::unsettledText(unknown.first())
                             : QStringLiteral("It is not known yet whether %1 of your sends went through.")
                                   .arg(unknown.size());
    const QString text =
        Submit::noted(what, QStringLiteral("Talvix looks for it again the next time you sign in."));
    QCoro::Task<bool> asking =
        confirmOn(navigator, QStringLiteral("Quit Talvix?"), text, QStringLiteral("Quit"));
    const bool quit = co_await std::move(asking);
    co_return quit;
}

void handleSessionExpired()
{
    if (BiometricLock::locked()) {
        expiredWhileLocked() = true; // told once the lock opens, when someone can see it
        return;
    }
    Navigator *navigator = navigatorKey().current();
    if (!navigator)
        return;
    detach(navigator->pushAndRemoveAll(new PageRoute(new LoginScreen)));
    if (SnackBarHost *snackBars = scaffoldMessengerKey().current())
        snackBars->showSnackBar(kYourSessionExpiredText, AppColors::notice(), 4000);
}

} // namespace talvix
