/*
 * Runs both exchange test objects in turn and fails if either fails.
 */
#include <QCoreApplication>

#include "exchange-tests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = runExchangeRecordsTest(argc, argv);
    status |= runExchangeServiceTest(argc, argv);
    return status;
}
