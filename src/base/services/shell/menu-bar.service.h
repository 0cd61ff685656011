#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace talvix {

// The menu-bar status item: the user's way back into the hidden window and the only way to quit.
class MenuBarService : public QObject
{
    Q_OBJECT
public:
    static MenuBarService &instance();

    QCoro::Task<> start();
    QCoro::Task<> showWindow();
    QCoro::Task<> hideWindow();

private:
    void _onMenuClick(const QString &key);

    bool _started = false;
};

} // namespace talvix
