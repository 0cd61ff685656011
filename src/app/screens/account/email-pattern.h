#pragma once

#include <QRegularExpression>
#include <QString>

namespace talvix {

// An e-mail address as the account forms take it: something, "@", something, ".", something, with neither
// blanks nor a second "@" anywhere.
inline bool isEmailAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\A[^@\s]+@[^@\s]+\.[^@\s]+\z)"));
    return pattern.match(text).hasMatch();
}

} // namespace talvix
