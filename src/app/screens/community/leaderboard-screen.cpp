#include "leaderboard-screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvix {

LeaderboardScreen::LeaderboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leaderboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Leaderboard")), 0, Qt::AlignCenter);
}

} // namespace talvix
