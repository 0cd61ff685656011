#pragma once

class QObject;
class QWidget;

namespace talvix {

// Every change the app tells screen readers goes through one gate, set up once for the app. Qt reports a
// name, a description, a value or a state set again to what it already was as a change; a screen reader goes
// through each report, asking the app about it, and one that falls behind on a burst of them drops what comes
// meanwhile without a word, announcements included. The gate passes on only what changed since it last passed
// on, and nothing of a view off screen, which a screen reader reads afresh when it shows. A text event of a
// field in password mode carries what the field shows (its bullets, or nothing), never the characters typed.
void gateAccessibleUpdates();

// Tells screen readers that each view shown under `holder` shows again. Qt tells them of every view that
// hides with its holder, one by one, and a screen reader keeps those states (Orca's cache); the gate tells
// only the holder as it shows again, so a part hidden and shown whole would still be taken for hidden: a
// named page read as "0 items".
void tellShownAgain(QWidget *holder);

// Holds back the caret and the selection of `field` until it is released with a null field (a field taking
// the focus moves them before the focus is reported).
void holdCaretOf(QObject *field);

} // namespace talvix
