#pragma once

namespace talvix {

// Tells screen readers that a text field has the focus before its caret or selection moves as it takes the
// focus (Tab chooses a field's text): a screen reader that hears the caret first follows it without a word
// and then takes the focus for a repeat, so Tab from field to field would be silent. Once for the app, with
// the accessible updates gated.
void reportFocusBeforeCaret();

} // namespace talvix
