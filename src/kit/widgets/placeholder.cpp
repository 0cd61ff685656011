/*
 * Both overloads share one template that sets the hint, then the accessible name and description
 * in that order.
 */
#include "placeholder.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace talvix {

namespace {
template <typename Edit> void setHint(Edit *edit, const QString &placeholder)
{
    edit->setPlaceholderText(placeholder);
    // A second call with another hint keeps the first hint as the name, and the new one goes into
    // the description.
    if (edit->accessibleName().isEmpty())
        edit->setAccessibleName(placeholder);
    const bool named = edit->accessibleName() == placeholder;
    edit->setAccessibleDescription(
        placeholder.isEmpty() || named ? QString() : QStringLiteral("Placeholder: ") + placeholder);
}
} // namespace

void setPlaceholder(QLineEdit *edit, const QString &placeholder)
{
    setHint(edit, placeholder);
}

void setPlaceholder(QPlainTextEdit *edit, const QString &placeholder)
{
    setHint(edit, placeholder);
}

} // namespace talvix
