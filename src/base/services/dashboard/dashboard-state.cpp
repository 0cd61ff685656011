#include "dashboard-state.h"

#include "core/detach.h"
#include "services/account/user.service.h"
#include "services/exchange/exchange.service.h"
#include "services/menubar/menu-bar.service.h"
#include "services/shell/source-mode.h"
#include "services/wallets/wallet.service.h"

#include <algorithm>

namespace talvix {

namespace {
// A part that failed keeps what it showed; one that never came says why.
template <typename T>
void applyPart(const ApiResult<T> &result, std::optional<T> &held, std::optional<QString> &error)
{
    if (result) {
        held = result.value();
        error.reset();
    } else if (!held) {
        error = result.failure().text;
    }
}
} // namespace

DashboardState::DashboardState(QObject *parent)
    : QObject(parent), _profileLoad([] { return UserService().fetchMe(); },
                                    [this](const UserProfile &profile) {
                                        _profile = profile;
                                        emit profileChanged();
                                    }),
      _sources([] { return ExchangeService().list(); },
               [this](const QList<ExchangeConnection> &connections) {
                   _connections = connections;
                   _settleSource();
               }),
      _walletFigures(&DashboardState::_fetchWalletFigures,
                     [this](const WalletFigures &figures) { _applyWalletFigures(figures); })
{
    _profileLoad.onFailure([this](const ApiFailure &failure) {
        // Without a reply, the profile shown before stays.
        if (failure.kind == ApiFailureKind::noReply || failure.kind == ApiFailureKind::wrongShape)
            return;
        _profile.reset();
        emit profileChanged();
    });
    // A failed load keeps the connections, and still settles on the stored source.
    _sources.onFailure([this](const ApiFailure &) { _settleSource(); });
    _walletFigures.setLacking([this] { return _balancesError || _summaryError; });
    // The menu bar's "Switch to" stores the source it shows; an open dashboard follows at once.
    connect(&Settings::instance(), &Settings::changed, this, [this](const QString &key) {
        if (key == Settings::dashboardSource.key())
            _followStoredSource();
    });
}

void DashboardState::start()
{
    _profileLoad.start();
    _sources.start();
    detach(loadWalletBalances());
}

std::optional<ExchangeConnection> DashboardState::selectedConnection() const
{
    for (const ExchangeConnection &connection : _connections) {
        if (connection.id == _source)
            return connection;
    }
    return std::nullopt;
}

OnChainState DashboardState::onChain() const
{
    return {_balances,      _summary,     _wallets, _walletFigures.isLoading() && !_balances,
            _balancesError, _summaryError};
}

void DashboardState::choose(const QString &id)
{
    _source = id;
    emit sourceChosen();
    SourceMode::set(showsExchange());
    Settings::dashboardSource.set(id);
    // The menu bar reads the stored source itself, so it is told after the write.
    detach(MenuBarService::instance().refresh());
}

QCoro::Task<> DashboardState::loadSources()
{
    return _sources.run();
}

QCoro::Task<> DashboardState::loadWalletBalances()
{
    QCoro::Task<> loading = _walletFigures.run();
    if (!_balances)
        emit onChainChanged();
    return loading;
}

void DashboardState::_followStoredSource()
{
    const QString stored = Settings::dashboardSource.value();
    if (stored == _source)
        return; // the dashboard's own choice, or one it shows already
    if (stored != Settings::kOnChainSource && !_isListed(stored)) {
        _sources.start(); // a connection made since the list was loaded: shown once listed
        return;
    }
    _source = stored;
    emit sourceChosen();
    SourceMode::set(showsExchange());
}

bool DashboardState::_isListed(const QString &id) const
{
    return std::any_of(_connections.cbegin(), _connections.cend(),
                       [&id](const ExchangeConnection &c) { return c.id == id; });
}

void DashboardState::_settleSource()
{
    const std::optional<QString> stored = Settings::dashboardSource.stored();
    if (stored && (*stored == Settings::kOnChainSource || _isListed(*stored)))
        _source = *stored;
    else if (showsExchange() && !_isListed(_source))
        _source = Settings::kOnChainSource; // the connection shown is gone
    emit sourcesChanged();
    SourceMode::set(showsExchange());
}

QCoro::Task<ApiResult<DashboardState::WalletFigures>> DashboardState::_fetchWalletFigures()
{
    // Fresh services, each living as long as its call; the three run together.
    WalletService balancesService, listService, summaryService;
    auto balancesCall = balancesService.allWalletBalances();
    auto listCall = listService.list();
    auto summaryCall = summaryService.summary();
    const ApiResult<AllWalletBalances> balances = co_await std::move(balancesCall);
    const ApiResult<QList<Wallet>> wallets = co_await std::move(listCall);
    const ApiResult<WalletSummary> summary = co_await std::move(summaryCall);
    WalletFigures figures{balances, wallets.toOptional(), summary};
    co_return figures;
}

void DashboardState::_applyWalletFigures(const WalletFigures &figures)
{
    applyPart(figures.balances, _balances, _balancesError);
    applyPart(figures.summary, _summary, _summaryError);
    if (figures.wallets)
        _wallets = *figures.wallets;
    emit onChainChanged();
}

} // namespace talvix
