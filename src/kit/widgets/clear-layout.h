#pragma once

class QLayout;
class QWidget;

namespace talvix {

// Empties a layout, nested layouts included, and deletes the views it held. A rebuild may start from the
// press of one of them, which Qt is still handling: each view leaves the layout and the window at once (no
// longer shown, found or read, a focus inside it cleared) and is deleted once the event loop is back.
void clearLayout(QLayout *layout);
// The same for one view: out of its layout and the window now, deleted once the event loop is back.
void discardView(QWidget *view);

} // namespace talvix
