#pragma once

class QAbstractScrollArea;

namespace talvix {

// Gives a scroll area the app's thin vertical bar: a rounded handle in the text colour on no track,
// following the look in force.
void useSlimScrollBar(QAbstractScrollArea *area);

} // namespace talvix
