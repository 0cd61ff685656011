/*
 * Runs the three hub tests in turn and ORs their statuses, so one failure is kept.
 */
#include <QApplication>

#include "hub-tests.h"
#include "widgets/app-fonts.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    talvix::loadAppFonts();
    int status = runHubServiceTest(argc, argv);
    status |= runHubScreenTest(argc, argv);
    status |= runIdeaComposerTest(argc, argv);
    return status;
}
