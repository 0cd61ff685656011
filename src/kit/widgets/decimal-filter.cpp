/*
 * Strips every character but digits and points from what the user enters in a line edit.
 */
#include "decimal-filter.h"

#include <QLineEdit>

namespace talvix {

namespace {
bool isDecimalCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}
} // namespace

QString decimalCharacters(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (isDecimalCharacter(c))
            kept += c;
    }
    return kept;
}

void acceptDecimalsOnly(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited is sent for the user's edits but not for setText(), so the correction below does
    // not call this again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString kept = decimalCharacters(text);
        if (kept == text)
            return;
        // Counted before setText() moves the cursor: "1a2" with the cursor at 2 keeps "1" to its
        // left, so it lands at 1 in "12".
        const int cursor = int(decimalCharacters(text.left(edit->cursorPosition())).size());
        edit->setText(kept);
        edit->setCursorPosition(cursor);
    });
}

} // namespace talvix
