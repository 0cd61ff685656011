/*
 * Runs three suites in one process, joining their statuses bitwise so a later pass keeps an
 * earlier failure.
 */
#include <QApplication>

#include "tickets-tests.h"
#include "widgets/app-fonts.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    talvix::loadAppFonts();
    int status = runSupportServiceTest(argc, argv);
    status |= runChatConnectionTest(argc, argv);
    status |= runSupportScreensTest(argc, argv);
    return status;
}
