#pragma once

class QLayout;

namespace talvix {

// Empties a layout and deletes the views it held.
void clearLayout(QLayout *layout);
// The same while one of its views may be handling the event that asked for it: each view is hidden and taken
// out of the window at once, and deleted once that event is over.
void clearLayoutLater(QLayout *layout);

} // namespace talvix
