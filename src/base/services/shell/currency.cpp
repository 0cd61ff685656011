/*
 * Turns dollar amounts into display text, in dollars or in Toman at a rate fetched from the
 * service. init() restores the stored choice and then fetches the rate; until a usable rate has
 * arrived, amounts are shown in dollars even when Toman is chosen. The choice and the rate live in
 * one notifier object, whose changed() tells listeners to format again.
 */
#include "currency.h"

#include <cmath>
#include <cstdio>

#include "core/app-scoped.h"
#include "core/number-text.h"
#include "services/markets/market.service.h"
#include "state/settings.h"

namespace talvix {

namespace {
// The C library's fixed-point text of the exact double, rounded to `decimals` places.
QString fixed(double value, int decimals)
{
    // The largest finite double has 309 digits before the point, so 400 bytes leave room for the
    // sign and the few decimals asked for here.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return QString::fromLatin1(buffer);
}
} // namespace

Currency &Currency::notifier()
{
    static AppScoped<Currency> instance([] { return new Currency; });
    return instance.get();
}

QCoro::Task<> Currency::init()
{
    if (Settings::displayCurrency.value() == DisplayCurrency::toman)
        notifier()._current = DisplayCurrency::toman;
    co_await refreshRate();
}

QCoro::Task<> Currency::refreshRate()
{
    const std::optional<double> rate = co_await MarketService().fiatRate();
    // An absent or non-positive rate leaves the last good one in place and notifies nobody.
    if (rate && *rate > 0) {
        notifier()._rate = rate;
        emit notifier().changed();
    }
}

QCoro::Task<> Currency::set(DisplayCurrency currency)
{
    if (notifier()._current == currency)
        co_return;
    notifier()._current = currency;
    emit notifier().changed();
    Settings::displayCurrency.set(currency);
}

QCoro::Task<> Currency::toggle()
{
    co_await set(isToman() ? DisplayCurrency::usd : DisplayCurrency::toman);
}

void Currency::reset()
{
    notifier()._current = DisplayCurrency::usd;
    notifier()._rate.reset();
}

QString Currency::format(double usd, bool compact)
{
    if (!isRealFigure(usd))
        return QStringLiteral("—");
    const auto r = rate();
    if (isToman() && r && *r > 0)
        return tomanText(usd * *r, compact) + QStringLiteral(" TMN");
    return dollarText(usd, compact);
}

QString Currency::formatSigned(double usd)
{
    if (!isRealFigure(usd))
        return format(usd);
    // Only the size is formatted, so -5 gives "-$5.00" in dollars and not two signs; zero takes
    // the "+".
    return (usd >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + format(std::abs(usd));
}

QString Currency::dollarText(double amount, bool compact)
{
    // Thresholds and rounding work on the size, and the sign goes back on at the end: -0.004 gives
    // "-<$0.01", and 1,234,567 in compact form gives "$1.23M".
    const double a = std::abs(amount);
    QString text;
    if (compact && a >= 1'000'000)
        text = QStringLiteral("$") + fixed(a / 1'000'000, 2) + QStringLiteral("M");
    else if (compact && a >= 1'000)
        text = QStringLiteral("$") + fixed(a / 1'000, 1) + QStringLiteral("K");
    else if (a > 0 && a < 0.01)
        text = QStringLiteral("<$0.01");
    else
        text = QStringLiteral("$") + groupedDigits(fixed(a, 2));
    return amount < 0 ? QStringLiteral("-") + text : text;
}

QString Currency::tomanText(double amount, bool compact)
{
    // Whole Toman outside the compact form; in it, 2,500,000 gives "2.5M". The unit is added by
    // format().
    const double a = std::abs(amount);
    QString text;
    if (compact && a >= 1'000'000'000)
        text = fixed(a / 1'000'000'000, 2) + QStringLiteral("B");
    else if (compact && a >= 1'000'000)
        text = fixed(a / 1'000'000, 1) + QStringLiteral("M");
    else
        text = groupedDigits(fixed(a, 0));
    return amount < 0 ? QStringLiteral("-") + text : text;
}

} // namespace talvix
