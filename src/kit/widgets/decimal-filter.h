#pragma once

#include <QString>

class QLineEdit;

namespace talvix {

// Lets only digits and points into `edit`, typed or pasted (a second point too: the text may still be no
// number), and asks for a decimal keypad. The cursor stays after what was kept.
void acceptDecimalsOnly(QLineEdit *edit);

// `text` with every character but 0-9 and "." left out.
QString decimalCharacters(const QString &text);

} // namespace talvix
