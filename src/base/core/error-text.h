#pragma once

#include <QByteArray>
#include <QString>

namespace talvix {

// The text of a failure reply: its "message" when that is a string, or a list joined with line feeds;
// otherwise the caller's fallback. Never throws.
QString errorMessage(const QByteArray &body, const QString &fallback);

} // namespace talvix
