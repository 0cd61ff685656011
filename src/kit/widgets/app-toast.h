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

    // While one lives, a success toast carries `note` after its message (the reply of what it announces was
    // lost on the way); when none was shown, the note shows alone once it ends. An empty note does nothing.
    class Note
    {
    public:
        explicit Note(const QString &note);
        ~Note();
        Q_DISABLE_COPY_MOVE(Note)
    };
    // The note of the Note in force, for a toast that comes later (once a dialog has closed); none shows for
    // it when the Note ends.
    static QString takeNote();

    // The bubble on screen, if any.
    static QWidget *current();

    // How long a toast stays: 2800 ms (tests shorten it).
    static std::chrono::milliseconds lifetime;

private:
    static void _show(const QString &message, bool success);
};

} // namespace talvix
