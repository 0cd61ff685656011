#pragma once

namespace talvix {

// Line edits read whole by screen readers. Qt's own interface gives each character an empty run of text
// attributes, and Orca joins such runs into text one character short ("0.25" read "0.2"); the kit's answers
// one run over the whole text and otherwise as Qt's does, a field in password mode keeping its characters to
// itself. Once for the app, before its first line edit is read.
void readLineEditsWhole();

} // namespace talvix
