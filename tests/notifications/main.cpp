/*
 * Runs four test suites in turn under one QApplication; statuses are ORed, so one failure neither
 * stops the rest nor gets lost.
 */
#include <QApplication>

#include "notifications-tests.h"
#include "widgets/app-fonts.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    talvix::loadAppFonts();
    int status = runNotificationServiceTest(argc, argv);
    status |= runNotificationsScreenTest(argc, argv);
    status |= runDesktopNotifierTest(argc, argv);
    status |= runTelegramTest(argc, argv);
    return status;
}
