// The main function of every test executable.

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include "support/test-run.h"

int main(int argc, char **argv)
{
    // The count is taken by reference because the application keeps that reference for its whole
    // life; a copy would dangle once the lambda returned.
    return talvix::testing::runTests(argc, argv, [](int &count, char **arguments) {
#ifdef QT_WIDGETS_LIB
        auto application = std::make_unique<QApplication>(count, arguments);
#else
        auto application = std::make_unique<QGuiApplication>(count, arguments);
#endif
        application->setAttribute(Qt::AA_Use96Dpi); // as QTEST_MAIN does
        // Deleting through the base pointer works because QObject's destructor is virtual.
        return std::unique_ptr<QCoreApplication>(std::move(application));
    });
}
