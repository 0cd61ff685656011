#pragma once

#include <QWidget>

namespace talvix {

// The signed-in user's screen.
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    explicit HomeShell(int initialTab, QWidget *parent = nullptr);
};

} // namespace talvix
