#pragma once

#include <QList>

#include "services/exchange/trading-models.h"

class QWidget;

namespace talvix {

// The daily-results calendar of a trader's profile: the given days only, no loads and no timer.
//
// Temporary body: the shared calendar of the trading desk is not on this branch yet, so this shows the
// calendar's caption and its three totals (net, profit days, loss days) in a card. Once that calendar is
// in, the body becomes `return new PnlCalendar({.days = days});` and the card below goes.
QWidget *makeProfileCalendar(const QList<PnlDay> &days);

} // namespace talvix
