#pragma once

#include <QWidget>

namespace talvix {

// The on-chain wallets, tab 1 of the home shell.
class WalletsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WalletsScreen(QWidget *parent = nullptr);
};

} // namespace talvix
