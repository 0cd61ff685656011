/*
 * Keeps the tray item's title and menu in step with the chosen source, either the on-chain wallets
 * or one exchange connection. start() wires the signals and runs the first refresh, then a poller
 * repeats it. Each _update() loads figures into the members, from which _buildMenu() makes the
 * whole menu anew and the title is set or counted up. Clicks come back as the keys given there and
 * lead to another refresh, a switch of source, or a call to the app over the method channel.
 * Refreshes can overlap, so a ticket lets only the newest write its figures.
 */
#include "menu-bar.service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "core/app-scoped.h"
#include "core/bundled-image.h"
#include "core/detach.h"
#include "core/method-channel.h"
#include "core/number-text.h"
#include "platform/platform.h"
#include "services/account/auth.service.h"
#include "services/exchange/exchange.service.h"
#include "services/shell/currency.h"
#include "services/shell/source-mode.h"
#include "services/wallets/wallet.service.h"
#include "state/biometric-lock.h"
#include "state/poller.h"
#include "state/session.h"
#include "state/settings.h"

#include <algorithm>
#include <cmath>

namespace talvix {

namespace {
const QString kTitle = QStringLiteral("Talvix");
const QString kSourcePrefix = QStringLiteral("src:");
// With the interval below, a change of the title takes 16 x 30 = 480 ms.
constexpr int kTitleTicks = 16;
constexpr auto kTitleTickInterval = std::chrono::milliseconds(30);

const MethodChannel &appChannel()
{
    static const MethodChannel channel(QString::fromLatin1(MethodChannel::kApp));
    return channel;
}

// The name is taken by value so that the coroutine owns it while it waits, whatever becomes of the
// caller's string.
QCoro::Task<> invoke(QString method)
{
    // Started outside the co_await: GCC 12 mishandles temporaries inside it.
    QCoro::Task<QVariant> call = appChannel().invokeMethod(method);
    co_await std::move(call);
}

// No change counts as up, as it does for the trend in _update().
QString arrow(double percent)
{
    return percent >= 0 ? QStringLiteral("▲") : QStringLiteral("▼");
}

// "   ▲ +1.25%" after the total: arrow, sign and two decimals.
QString totalChange(std::optional<double> percent)
{
    if (!percent)
        return {};
    return QStringLiteral("   %1 %2").arg(arrow(*percent), changeText(*percent));
}

// "   ▼2.4%" after a holding: arrow and the size of the change with one decimal.
QString rowChange(std::optional<double> percent)
{
    if (!percent)
        return {};
    return QStringLiteral("   %1%2").arg(arrow(*percent), roughPercentText(*percent));
}

// The blanks stand in for the check mark, to keep the labels roughly in line.
QString sourceLabel(const QString &label, bool current)
{
    return (current ? QStringLiteral("✓  ") : QStringLiteral("     ")) + label;
}
} // namespace

MenuBarService &MenuBarService::instance()
{
    static AppScoped<MenuBarService> service([] { return new MenuBarService; });
    return service.get();
}

// Sets up the title's count and nothing else; the tray is left alone until start(). The last tick
// shows the exact target, because titleStep() gives it from tick 16 on, and then stops the timer.
MenuBarService::MenuBarService()
{
    _titleTimer.setInterval(kTitleTickInterval);
    connect(&_titleTimer, &QTimer::timeout, this, [this] {
        ++_titleTick;
        Platform::menuBarItem().setTitle(trayTitle(titleStep(_titleFrom, _titleTo, _titleTick), _trend));
        if (_titleTick >= kTitleTicks)
            _titleTimer.stop();
    });
}

QString MenuBarService::sparkline(const QList<double> &values)
{
    if (values.size() < 2)
        return {};
    // Rounded up, so at most 20 values are taken: 20 values give step 1, while 45 give step 3 and
    // 15 bars.
    const qsizetype step = (values.size() + 19) / 20;
    QList<double> taken;
    for (qsizetype i = 0; i < values.size(); i += step)
        taken << values.at(i);
    // The lowest value gets the first bar and the highest the last: 10, 20, 30 become levels 0, 4
    // (3.5 rounded) and 7. When all are equal the range is 0, and the lowest bar is used to avoid
    // dividing by it.
    const auto [low, high] = std::minmax_element(taken.cbegin(), taken.cend());
    const double min = *low;
    const double range = *high - min;
    static const QString levels = QStringLiteral("▁▂▃▄▅▆▇█");
    QString spark;
    for (const double value : std::as_const(taken))
        spark += levels.at(range == 0 ? 0 : qsizetype(std::round((value - min) / range * 7)));
    return spark;
}

// Without a trend there is no dot, so an unknown direction does not look like a gain or a loss.
QString MenuBarService::trayTitle(double value, std::optional<bool> trend)
{
    const QString amount = Currency::format(value, true);
    if (!trend)
        return amount;
    return (*trend ? QStringLiteral("🟢") : QStringLiteral("🔴")) + QLatin1Char(' ') + amount;
}

// Fast at first, then slowing: from 100 to 200, tick 8 leaves 0.5, whose cube is 0.125, and gives
// 187.5. The end is returned as it is, free of rounding.
double MenuBarService::titleStep(double start, double target, int tick)
{
    if (tick >= kTitleTicks)
        return target;
    const double left = 1.0 - double(tick) / kTitleTicks;
    return start + (target - start) * (1.0 - left * left * left);
}

// Does nothing before start(), which makes the poller with its own 30 seconds.
void MenuBarService::setRefreshInterval(std::chrono::milliseconds interval)
{
    if (_poller)
        _poller->setInterval(interval);
}

QCoro::Task<> MenuBarService::start()
{
    if (_started)
        co_return;
    // Set before the first wait, so a second call made while the first refresh is running does not
    // connect the signals twice.
    _started = true;
    MenuBarItem &item = Platform::menuBarItem();
    connect(&item, &MenuBarItem::itemClicked, this, &MenuBarService::onTrayMenuItemClick);
    connect(&item, &MenuBarItem::clicked, &item, &MenuBarItem::popUpMenu);
    item.setIcon(bundledPng(QStringLiteral(":/assets/tray/menubar.png")));
    item.setTitle(kTitle);
    // Built before anything is loaded, so the tray has its menu during the first refresh.
    _buildMenu();
    connect(&Currency::notifier(), &Currency::changed, this, &MenuBarService::_onCurrencyChanged);
    // A signed-out menu must not show the last account's figures.
    connect(&Session::instance(), &Session::signedOut, this, &MenuBarService::_clear);
    connect(&BiometricLock::instance(), &BiometricLock::changed, this, &MenuBarService::_buildMenu);
    _poller = new Poller(
        std::chrono::seconds(30), [this] { return _update(); }, this);
    _poller->setRunsWhileLocked(true); // the tray's total is outside the window
    // The first refresh is awaited before the poller starts, so the timed ones do not begin
    // alongside it.
    co_await _update();
    _poller->start();
}

QCoro::Task<> MenuBarService::refresh()
{
    return _update();
}

// Poller, clicks and refresh() all end up here. After each wait the ticket is checked again, and a
// refresh overtaken by a newer one or by a sign-out leaves without touching the members. Code
// added after a further co_await needs the same check before it writes.
QCoro::Task<> MenuBarService::_update()
{
    const NewestLoad::Ticket ticket = _loads.start();
    const std::optional<QString> token = co_await AuthService::getValidToken(false);
    if (!_loads.isNewest(ticket))
        co_return;
    if (!token || token->isEmpty()) {
        // A refresh of the session that met passing trouble gives no token either: the connections to switch
        // to stay until the sign-out.
        _clearFigures();
        _buildMenu();
        co_return;
    }
    const QString source = Settings::dashboardSource.value();
    // Kept for the end of the method, where a failed load after a switch is treated differently
    // from a failed repeat.
    const bool switched = source != _source;
    _source = source;
    _onChain = source == Settings::kOnChainSource;

    // The tray's total is outside the window: no refresh of it ends the session.
    constexpr auto keep = ApiRequest::OnRefusedRenewal::keepSession;
    ExchangeService exchange(keep);
    const ApiResult<QList<ExchangeConnection>> connections = co_await exchange.list();
    if (!_loads.isNewest(ticket))
        co_return;
    // A failed call keeps the connections of the last good one, so the menu can still offer them.
    if (connections)
        _connections = *connections;

    std::optional<double> total;
    QString why; // of a total that did not come
    if (_onChain) {
        // Fresh services, each living as long as its call.
        WalletService summaryService(keep), assetsService(keep), historyService(keep);
        const QString week = QStringLiteral("1w");
        // All three calls are started before the first is awaited, so they run side by side and
        // the wait is that of the slowest.
        auto summaryCall = summaryService.summary();
        auto assetsCall = assetsService.heldAssets();
        auto historyCall = historyService.balanceHistory(week);
        const ApiResult<WalletSummary> summary = co_await std::move(summaryCall);
        const ApiResult<HeldAssets> assets = co_await std::move(assetsCall);
        const ApiResult<WalletChartData> history = co_await std::move(historyCall);
        if (!_loads.isNewest(ticket))
            co_return;
        // Only the summary decides whether there is a total; the rows and the sparkline may fail
        // without costing it.
        if (summary) {
            total = summary->totalUsd;
            _changePercent = summary->change24hPercent;
            _trend = summary->change24hPercent >= 0;
        } else {
            why = summary.failure().text;
        }
        // A reply that is an error does clear the rows, as the fallback list is empty.
        if (!unanswered(assets)) { // rows that got no reply stay as shown
            _topRows.clear();
            for (const HeldAsset &asset : assets ? assets->assets.mid(0, 3) : QList<HeldAsset>())
                _topRows << TopRow{asset.change24hPercent, asset.symbol, asset.valueUsd};
        }
        if (!unanswered(history)) {
            QList<double> values;
            for (const WalletChartPoint &point : history ? history->points : QList<WalletChartPoint>())
                values << point.usd;
            _sparkline = sparkline(values);
        }
    } else {
        ExchangeService balancesService(keep), positionsService(keep);
        auto balancesCall = balancesService.balances(source);
        auto positionsCall = positionsService.positions(source);
        const ApiResult<ExchangeBalances> balances = co_await std::move(balancesCall);
        const ApiResult<ExchangePositions> positions = co_await std::move(positionsCall);
        if (!_loads.isNewest(ticket))
            co_return;
        // This branch loads no change in percent, so one left from the on-chain source must not
        // stand beside an exchange's total.
        _changePercent.reset();
        if (!unanswered(positions)) {
            // The trend is the sign of the open positions' profit, 0 counting as up. With no
            // positions there is nothing to judge, and the title goes without a dot.
            const bool anyPositions = positions && !positions->positions.isEmpty();
            _trend = anyPositions ? std::optional(positions->totalUnrealizedPnl >= 0) : std::nullopt;
        }
        if (balances) {
            total = balances->totalValueUsd;
            QList<ExchangeHolding> held;
            // Holdings worth nothing are left out before sorting, so they cannot fill one of the
            // three rows. The stable sort keeps the service's order among equal values, which
            // stops rows from swapping places for no reason.
            for (const ExchangeHolding &holding : balances->balances)
                if (holding.valueUsd > 0)
                    held << holding;
            std::stable_sort(
                held.begin(), held.end(),
                [](const ExchangeHolding &a, const ExchangeHolding &b) { return a.valueUsd > b.valueUsd; });
            _topRows.clear();
            for (const ExchangeHolding &holding : held.mid(0, 3))
                _topRows << TopRow{std::nullopt, holding.asset, holding.valueUsd};
        } else {
            why = balances.failure().text;
        }
        _sparkline.clear();
    }
    if (total) {
        // Comes before the new figure is stored, because the count starts from the total shown
        // until now.
        _animateTitleTo(*total);
        _figure = Figure::whole(*total);
        _buildMenu();
        co_return;
    }
    // A total shown stays through a failed refresh; without one, or after a switch (another source's
    // figures must not stand under this source's name), the menu says why there is none.
    if (!switched && this->total())
        co_return;
    _clearFigures();
    _figure = Figure::unknown(why);
    _buildMenu();
}

// For the sign-out: unlike _clearFigures() alone, it also drops the connections, which belong to
// the account.
void MenuBarService::_clear()
{
    _loads.supersede(); // a refresh under way belongs to the account that left
    _connections.clear();
    _clearFigures();
    _buildMenu();
}

void MenuBarService::_clearFigures()
{
    // Stopped first, or a tick still to come would write an amount back over the plain name.
    _titleTimer.stop();
    _figure.reset();
    _changePercent.reset();
    _trend.reset();
    _topRows.clear();
    _sparkline.clear();
    Platform::menuBarItem().setTitle(kTitle);
}

// Counts only when a total is already shown and differs by at least a cent. From 100 to 101 it
// runs; the first total, or 100 to 100.005, is set at once. A count under way is stopped in either
// case, so it cannot overwrite the newer title.
void MenuBarService::_animateTitleTo(double target)
{
    _titleTimer.stop();
    const std::optional<double> shown = total();
    if (shown && std::abs(target - *shown) >= 0.01) {
        _titleFrom = *shown;
        _titleTo = target;
        _titleTick = 0;
        _titleTimer.start();
        return;
    }
    Platform::menuBarItem().setTitle(trayTitle(target, _trend));
}

// Makes the whole menu from the members each time, so it has to be called after any change to them
// that should show. The keys given here are what onTrayMenuItemClick() tells the items apart by.
void MenuBarService::_buildMenu()
{
    QList<MenuItem> items;
    const std::optional<double> value = total();
    // Before the first result and after a sign-out there is no figure, and the menu starts with
    // the sources. A figure that is not whole adds its reason and a way to retry.
    if (_figure) {
        const QString word = _onChain ? QStringLiteral("On-chain") : QStringLiteral("Exchange");
        items << MenuItem{
            QStringLiteral("total"),
            word + QStringLiteral(": ") +
                (value ? Currency::format(*value, true) + totalChange(_changePercent) : QStringLiteral("—"))};
        if (!_figure->isWhole()) {
            items << MenuItem{QStringLiteral("note"), _figure->note(), true};
            items << MenuItem{QStringLiteral("retry"), QStringLiteral("Retry")};
        }
        if (!_sparkline.isEmpty())
            items << MenuItem{QStringLiteral("spark"), QStringLiteral("  ") + _sparkline, true};
        items << MenuItem::separator();
        for (qsizetype i = 0; i < _topRows.size(); ++i) {
            const TopRow &row = _topRows.at(i);
            // The keys run from h0; a click needs only the first letter, as every holding just
            // opens the window.
            items << MenuItem{QStringLiteral("h%1").arg(i), row.symbol.leftJustified(6) + QLatin1Char(' ') +
                                                                Currency::format(row.valueUsd, true) +
                                                                rowChange(row.changePct)};
        }
        if (!_topRows.isEmpty())
            items << MenuItem::separator();
    }
    // The mark follows _source, which _update() sets, and not the setting, so it names the source
    // the figures belong to.
    QList<MenuItem> sources{
        {kSourcePrefix + Settings::kOnChainSource,
         sourceLabel(QStringLiteral("On-chain Wallets"), _source == Settings::kOnChainSource)}};
    for (const ExchangeConnection &connection : std::as_const(_connections)) {
        // A connection without a label of its own goes by its exchange's name.
        const QString label = connection.label.isEmpty() ? connection.exchangeName : connection.label;
        sources << MenuItem{kSourcePrefix + connection.id, sourceLabel(label, _source == connection.id)};
    }
    items << MenuItem{QStringLiteral("source"), QStringLiteral("Switch to"), false, sources};
    items << MenuItem{QStringLiteral("show"), QStringLiteral("Show Talvix")};
    items << MenuItem{QStringLiteral("refresh"), QStringLiteral("Refresh")};
    // The flag is set while there is no total, when a click would have nothing to copy.
    items << MenuItem{QStringLiteral("copy"), QStringLiteral("Copy value"), !value.has_value()};
    // No rate and a rate of 0 count alike as unknown, since amounts cannot be converted with
    // either.
    const bool rateKnown = Currency::rate().value_or(0) > 0;
    items << MenuItem{QStringLiteral("currency"),
                      Currency::isToman() ? QStringLiteral("Show in USD")
                                          : QStringLiteral("Show in Toman (TMN)"),
                      !rateKnown};
    if (BiometricLock::enabled())
        items << MenuItem{QStringLiteral("lock"), QStringLiteral("Lock now")};
    items << MenuItem::separator();
    items << MenuItem{QStringLiteral("quit"), QStringLiteral("Quit Talvix")};
    _menu = items;
    Platform::menuBarItem().setMenu(_menu);
}

// The first test takes any key that begins with "h", so a new key must not start with that letter
// unless it is to open the window. The other way round, "source" does not match the "src:" prefix.
// Keys without a branch, such as "note" and "spark", do nothing. The slot cannot wait, so the
// coroutines are detached.
void MenuBarService::onTrayMenuItemClick(const QString &key)
{
    if (key.startsWith(QLatin1Char('h')) || key == QLatin1String("total") || key == QLatin1String("show")) {
        detach(showWindow());
    } else if (key.startsWith(kSourcePrefix)) {
        detach(_switchSource(key.mid(kSourcePrefix.size())));
    } else if (key == QLatin1String("refresh") || key == QLatin1String("retry")) {
        detach(_update());
    } else if (key == QLatin1String("copy")) {
        // Read at the moment of the click, so a total that has gone since the menu was built
        // leaves the clipboard as it was.
        if (const std::optional<double> value = total())
            QGuiApplication::clipboard()->setText(Currency::format(*value, false));
    } else if (key == QLatin1String("currency")) {
        detach(Currency::toggle());
    } else if (key == QLatin1String("lock")) {
        BiometricLock::lockIfEnabled();
        detach(showWindow());
    } else if (key == QLatin1String("quit")) {
        detach(quit());
    }
}

// A check that is set can hold the quit back by answering no; without one the app is told to quit
// at once.
QCoro::Task<> MenuBarService::quit()
{
    if (_quitCheck) {
        const bool agreed = co_await _quitCheck();
        if (!agreed)
            co_return;
    }
    co_await invoke(QStringLiteral("quit"));
}

// The setting is written before the refresh because _update() reads the source from there. Picking
// the current source again loads nothing.
QCoro::Task<> MenuBarService::_switchSource(QString source)
{
    if (source == _source)
        co_return;
    Settings::dashboardSource.set(source);
    SourceMode::set(source != Settings::kOnChainSource);
    co_await _update();
}

// The figures are held in dollars and converted when formatted, so a new currency needs new text
// but no request. Without a total the title stays the plain name.
void MenuBarService::_onCurrencyChanged()
{
    if (const std::optional<double> value = total())
        Platform::menuBarItem().setTitle(trayTitle(*value, _trend));
    _buildMenu();
}

QCoro::Task<> MenuBarService::showWindow()
{
    // Comes before the request to show, so a window under the lock does not open with its contents
    // in view.
    BiometricLock::lockIfEnabled();
    return invoke(QStringLiteral("show"));
}

QCoro::Task<> MenuBarService::hideWindow()
{
    return invoke(QStringLiteral("hide"));
}

} // namespace talvix
