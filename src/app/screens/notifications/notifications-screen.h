#pragma once

#include <QWidget>

namespace talvix {

// The notification feed, tab 5 of the home shell.
class NotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit NotificationsScreen(QWidget *parent = nullptr);
};

} // namespace talvix
