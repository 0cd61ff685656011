// The main function of every test executable.

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#else
#include <QGuiApplication>
#endif

#include "support/test-run.h"

int main(int argc, char **argv)
{
#ifdef QT_WIDGETS_LIB
    // Before the application, as the runner does, for the web views of chart pages.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    app.setAttribute(Qt::AA_Use96Dpi); // as QTEST_MAIN does
    return talvix::testing::runTests(argc, argv);
}
