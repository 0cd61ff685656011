#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace talvix {

// Where banners, toasts, snack bars and whatever changes by itself while it is read tell screen readers
// about it. Screen readers speak a change of an object that does not have the focus only when it comes as a
// notification being shown: each announcement is one, besides the alert's own text. Qt passes events on only
// while a screen reader is attached, so the app's own listeners (the tests) hear it here. Nothing of a view
// that the lock keeps out of sight is told.
class AccessibleAlerts : public QObject
{
    Q_OBJECT
public:
    static AccessibleAlerts &instance();

    // `text` becomes the alert's name and description, and screen readers read it out.
    static void announce(QWidget *view, const QString &text);
    // Screen readers read `text` out, about a change in `view` that is not an alert of its own (a table
    // sorted, a page turned); `view` keeps its name.
    static void say(QWidget *view, const QString &text);
    // Nothing told in `window` so far stays there for screen readers to read (the app locks over it).
    static void forgetNotices(QWidget *window);

signals:
    void announced(QWidget *view, const QString &text);

private:
    AccessibleAlerts() = default;
};

} // namespace talvix
