#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "state/settings.h"

#include <optional>

namespace talvix {

// How money is shown: US dollars, or Toman at the web service's rate. Money texts listen to `changed`.
class Currency : public QObject
{
    Q_OBJECT
public:
    static Currency &notifier();

    static QCoro::Task<> init();
    static QCoro::Task<> refreshRate();
    static QCoro::Task<> set(DisplayCurrency currency);
    static QCoro::Task<> toggle();

    static bool isToman() { return notifier()._current == DisplayCurrency::toman; }
    // Toman per US dollar; only ever above 0.
    static std::optional<double> rate() { return notifier()._rate; }
    // "—" for what cannot be a real figure (core/number-text.h).
    static QString format(double usd, bool compact = false);
    // A gain or loss: "+" or "-", then the size in the display currency.
    static QString formatSigned(double usd);

    // The text of an amount in dollars, whatever the display currency.
    static QString dollarText(double amount, bool compact);
    static QString tomanText(double amount, bool compact);

    // Puts the process-wide state back to its start (tests).
    static void reset();

signals:
    void changed();

private:
    DisplayCurrency _current = DisplayCurrency::usd;
    std::optional<double> _rate;
};

} // namespace talvix
