#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace talvix {

// A short success or error bubble at the top of the window, above every route. One at a time: a new toast
// removes the old one at once. Dropped silently while the app has no root navigator. Screen readers read
// each one out as an alert.
class AppToast
{
public:
    static void success(const QString &message);
    static void error(const QString &message);

    // The bubble on screen, if any.
    static QWidget *current();

    // How long a toast stays: 2800 ms (tests shorten it).
    static std::chrono::milliseconds lifetime;

private:
    static void _show(const QString &message, bool success);
};

} // namespace talvix
