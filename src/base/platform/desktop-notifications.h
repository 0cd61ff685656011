#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace talvix {

// Desktop notification banners: set up once with the application's name, then one banner per show(), each
// with a title, a body and a click. Any failure of the facility throws.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    virtual QCoro::Task<> setup(QString appName) = 0;
    // Both texts are plain text: nothing in them is read as markup.
    virtual QCoro::Task<> show(QString title, QString body) = 0;

signals:
    // The user clicked a banner this app showed.
    void clicked();
};

} // namespace talvix
