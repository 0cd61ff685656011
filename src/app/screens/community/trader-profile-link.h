#pragma once

#include <QString>

class QWidget;

namespace talvix {

// Opens the public profile of the trader `username` over `from`, with its results of the last 30 days.
// The trader profile page is not part of the app yet: until it is, a snack bar says so.
void openTraderProfile(QWidget *from, const QString &username);

} // namespace talvix
