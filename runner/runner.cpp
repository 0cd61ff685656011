#include "runner.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

#include "autostart-entry.h"
#include "core/detach.h"
#include "core/method-channel.h"
#include "services/menubar/menu-bar.service.h"

#include <utility>

namespace talvix {

namespace {
const char *const kActivationToken = "XDG_ACTIVATION_TOKEN";

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

Runner::Runner(MainWindow *window, QObject *parent) : QObject(parent), _window(window)
{
    MethodChannel(QString::fromLatin1(MethodChannel::kApp))
        .setMethodCallHandler(
            [this](const QString &method, const QVariant &) { return onAppMethod(method); });
    MethodChannel(QString::fromLatin1(MethodChannel::kLaunchAtLogin))
        .setMethodCallHandler([](const QString &method, const QVariant &arguments) {
            return AutostartEntry::handle(method, arguments);
        });
}

Runner::~Runner()
{
    MethodChannel(QString::fromLatin1(MethodChannel::kApp)).setMethodCallHandler(nullptr);
    MethodChannel(QString::fromLatin1(MethodChannel::kLaunchAtLogin)).setMethodCallHandler(nullptr);
}

QVariant Runner::onAppMethod(const QString &method)
{
    if (method == QLatin1String("quit"))
        terminate();
    else if (method == QLatin1String("hide"))
        hide();
    else if (method == QLatin1String("show"))
        show();
    else if (method == QLatin1String("showPopover"))
        showPopover();
    else
        throw NotImplementedError(method.toStdString());
    return {};
}

void Runner::terminate()
{
    _canTerminate = true;
    // quit() would first ask every window to close, and the main window refuses while prevent-close is on.
    QCoreApplication::exit(0);
}

void Runner::answerLaterLaunches(SingleInstance &instance)
{
    connect(&instance, &SingleInstance::showRequested, this, [](const QString &activationToken) {
        // Qt's Wayland windows take the token from here at their next activation.
        if (!activationToken.isEmpty() && isWayland())
            qputenv(kActivationToken, activationToken.toUtf8());
        detach(MenuBarService::instance().showWindow());
    });
}

void Runner::hide()
{
    // Hidden, not minimised, with or without a tray: a later launch shows it again, whereas a minimised
    // window is out of reach where the desktop has no taskbar, and no Wayland client can restore one.
    if (_window)
        _window->hide();
}

void Runner::show()
{
    if (!_window)
        return;
    if (_flagsBeforePopover) {
        _window->setWindowFlags(*std::exchange(_flagsBeforePopover, std::nullopt));
        _window->clearMask();
    }
    // A Wayland client is not told that its window was minimised, and may raise it only with an activation
    // token; a new surface, which it may map at any time, comes back from anywhere.
    if (isWayland() && _window->isVisible() && !_window->isActiveWindow() &&
        qEnvironmentVariableIsEmpty(kActivationToken))
        _window->hide();
    bringToFront();
}

void Runner::showPopover()
{
    if (!_window)
        return;
    if (!_flagsBeforePopover)
        _flagsBeforePopover = _window->windowFlags();
    _window->setWindowFlags(*_flagsBeforePopover | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(_window->rect()), 14, 14);
    _window->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    bringToFront();
}

void Runner::bringToFront()
{
    _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    _window->show();
    _window->raise();
    _window->activateWindow();
    // A token serves one activation; one the compositor could not take would keep later showings from
    // mapping the window anew.
    if (isWayland())
        qunsetenv(kActivationToken);
}

} // namespace talvix
