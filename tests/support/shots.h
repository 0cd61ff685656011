#pragma once

#include <QString>

class QWidget;

namespace talvix::testing {

// With TALVIX_TEST_SHOTS=DIR set, saves a PNG of the widget as DIR/<name>.png; otherwise does nothing.
void saveShot(QWidget *widget, const QString &name);

} // namespace talvix::testing
