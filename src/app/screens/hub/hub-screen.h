#pragma once

#include <QWidget>

namespace talvix {

// The idea hub, tab 4 of the home shell.
class HubScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HubScreen(QWidget *parent = nullptr);
};

} // namespace talvix
