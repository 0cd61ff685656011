#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace talvix {

// Marks `floating` as floating over the pages of its window (the dock): a control with the keyboard is
// scrolled clear of it. `shadow` is the room around it that covers nothing.
void floatOverPages(QWidget *floating, QMargins shadow = {});

// Scrolls the scroll areas around `widget` so that `part` of it (all of it when empty) shows whole, clear of
// what floats over the page; a part taller than the room left shows from its top.
void keepInView(QWidget *widget, QRect part = {});

} // namespace talvix
