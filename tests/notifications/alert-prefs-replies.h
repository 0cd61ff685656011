#pragma once

#include <QJsonObject>
#include <QString>

namespace talvix {
// Where the alert preferences of the exchange accounts live, and their six members as the service sends them.
inline const QString kPrefsPath = QStringLiteral("/api/3006/exchange/connections/alert-prefs");

inline QJsonObject prefsJson(bool breakeven, double trigger, bool pnlMoves = true, double step = 5)
{
    return {{"positionOpen", true}, {"positionClose", true},      {"pnlMoves", pnlMoves},
            {"pnlStepPct", step},   {"autoBreakeven", breakeven}, {"breakevenTriggerPct", trigger}};
}
} // namespace talvix
