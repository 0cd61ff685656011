/*
 * Runs the goal, leaderboard and trader tests under one QApplication, or-ing their results into
 * the exit status.
 */
#include <QApplication>

#include "community-tests.h"
#include "widgets/app-fonts.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    talvix::loadAppFonts();
    int status = runGoalTest(argc, argv);
    status |= runLeaderboardTest(argc, argv);
    status |= runTraderTest(argc, argv);
    return status;
}
