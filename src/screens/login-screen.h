#pragma once

#include <QWidget>

namespace talvix {

// The signed-out user's screen.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);
};

} // namespace talvix
