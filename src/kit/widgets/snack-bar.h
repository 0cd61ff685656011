#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "widgets/global-key.h"

namespace talvix {

// Floating snack bars at the bottom of the window, one at a time; a new one replaces the old. Screen readers
// read each one out as an alert.
class SnackBarHost : public QObject
{
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *window);

    void showSnackBar(const QString &text, const QColor &background, int milliseconds = 4000);
    // The bar on screen, if any (tests read its text).
    QLabel *current() const { return _bar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *_window;
    QPointer<QLabel> _bar;
    QTimer _timer;
};

GlobalKey<SnackBarHost> &scaffoldMessengerKey();

} // namespace talvix
