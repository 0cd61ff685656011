#pragma once

#include <QWidget>

namespace talvix {

// The traders' leaderboard, tab 3 of the home shell.
class LeaderboardScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LeaderboardScreen(QWidget *parent = nullptr);
};

} // namespace talvix
