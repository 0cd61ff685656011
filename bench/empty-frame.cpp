// The yardstick of talvix-first-frame: an empty Qt Widgets window of the App's size, linked to nothing but
// Qt Widgets and the X connection library, which Qt's X11 plugin loads anyway. Prints the time from process
// start to its first painted frame and the peak resident memory.
#include <QApplication>
#include <QWidget>

#include "first-frame-watch.h"

int main(int argc, char *argv[])
{
    talvix::bench::FirstFrameApplication app(argc, argv);
    QWidget window;
    window.resize(1400, 900);
    window.show();
    return QApplication::exec();
}
