#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace talvix {

// Where banners, toasts and snack bars tell screen readers that they are up. Qt passes the event on only
// while a screen reader is attached, so the app's own listeners (the tests) hear it here.
class AccessibleAlerts : public QObject
{
    Q_OBJECT
public:
    static AccessibleAlerts &instance();

    // `text` becomes the alert's name and description, and screen readers read it out.
    static void announce(QWidget *view, const QString &text);

signals:
    void announced(QWidget *view, const QString &text);

private:
    AccessibleAlerts() = default;
};

} // namespace talvix
