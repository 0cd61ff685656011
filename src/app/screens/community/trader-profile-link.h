#pragma once

#include <QString>

class QWidget;

namespace talvix {

// Opens the public profile of the trader `username` over `from`, with its results of the last `days` days
// (7, 30 or 90).
void openTraderProfile(QWidget *from, const QString &username, int days = 30);

} // namespace talvix
