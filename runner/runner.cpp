#include "runner.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QRegion>
#include <QSystemTrayIcon>

#include "autostart-entry.h"
#include "core/method-channel.h"

#include <utility>

namespace talvix {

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

void Runner::hide()
{
    if (!_window)
        return;
    // Without a tray there is no way back to a hidden window: minimise instead.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        _window->hide();
    else
        _window->showMinimized();
}

void Runner::show()
{
    if (!_window)
        return;
    if (_flagsBeforePopover) {
        _window->setWindowFlags(*std::exchange(_flagsBeforePopover, std::nullopt));
        _window->clearMask();
    }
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
}

} // namespace talvix
