/*
 * Shows a label laid over the bottom of a window for a set time. The host is a child of the window
 * and filters its events, so the bar is placed again at each resize. One timer, started afresh by
 * each new bar, removes the current one.
 */
#include "snack-bar.h"

#include <QEvent>

#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"

namespace talvix {

GlobalKey<SnackBarHost> &scaffoldMessengerKey()
{
    static GlobalKey<SnackBarHost> key;
    return key;
}

SnackBarHost::SnackBarHost(QWidget *window) : QObject(window), _window(window)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] {
        if (_bar)
            _bar->deleteLater();
    });
    window->installEventFilter(this);
}

void SnackBarHost::showSnackBar(const QString &text, const QColor &background, int milliseconds)
{
    // The old label lives on until the event loop runs, but _bar points to the new one at once, so
    // the timer and place act on that alone.
    if (_bar)
        _bar->deleteLater();
    _bar = new QLabel(_window);
    _bar->setObjectName(QStringLiteral("snackBar"));
    setAccessibleRole(_bar, QAccessible::AlertMessage);
    _bar->setTextFormat(Qt::PlainText);
    _bar->setWordWrap(true);
    _bar->setText(text);
    _bar->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; "
                                       "padding: 14px 16px; font-size: 14px; }")
                            .arg(background.name(QColor::HexArgb)));
    place();
    _bar->show();
    _bar->raise();
    AccessibleAlerts::announce(_bar, text);
    _timer.start(milliseconds);
}

void SnackBarHost::place()
{
    if (!_bar)
        return;
    // A window 400 wide gives a bar of 368, with 16 free on each side; from 592 on it stays at
    // 560. The width is fixed before adjustSize so that the height fits the wrapped text.
    const int width = qMin(560, _window->width() - 32);
    _bar->setFixedWidth(width);
    _bar->adjustSize();
    _bar->move((_window->width() - width) / 2, _window->height() - _bar->height() - 24);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        place();
    return false;
}

} // namespace talvix
