#pragma once

#include <QWidget>

namespace talvix {

// The dashboard, tab 0 of the home shell.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);
};

} // namespace talvix
