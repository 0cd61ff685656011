/*
 * Builds one calendar day from JSON, checking the shape of its date text before parsing it as
 * midnight UTC.
 */
#include "pnl-day.h"

#include <QRegularExpression>

#include "core/json-reader.h"

namespace talvix {

PnlDay PnlDay::read(const JsonReader &json)
{
    static const QRegularExpression dayPattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    const QString key = QStringLiteral("date");
    const QString day = json.value(key).toText();
    // The pattern checks shape alone: "2024-13-01" matches it, so an empty result from
    // parseIsoTime must be handled as well.
    const auto midnight = dayPattern.match(day).hasMatch()
                              ? JsonReader::parseIsoTime(day + QStringLiteral("T00:00:00Z"))
                              : std::nullopt;
    if (!midnight)
        JsonReader::throwTypeError(key, QStringLiteral("a year-month-day date"));
    return {*midnight, json.number(QStringLiteral("pnl")), json.integer(QStringLiteral("trades"))};
}

} // namespace talvix
