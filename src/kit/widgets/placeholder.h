#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace talvix {

// Shows `placeholder` in the empty field and tells screen readers it is a hint, not the field's text: Qt
// gives it plainly as the field's description, which Orca reads after the role as if it were typed there.
// A field without a name yet is named by it. Name the field first.
void setPlaceholder(QLineEdit *edit, const QString &placeholder);
void setPlaceholder(QPlainTextEdit *edit, const QString &placeholder);

} // namespace talvix
