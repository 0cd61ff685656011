#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "services/account/user-models.h"
#include "services/exchange/exchange-models.h"
#include "services/wallets/wallet-models.h"
#include "state/load.h"
#include "state/settings.h"

#include <optional>

namespace talvix {

// What the dashboard holds of the on-chain wallets.
struct OnChainState
{
    std::optional<AllWalletBalances> balances;
    std::optional<WalletSummary> summary;
    QList<Wallet> wallets;
    // A wallet load runs that started while no balances were held.
    bool loadingBalances = true;
    // Why the balances or the summary are not held: none while they are, or before their first answer.
    std::optional<QString> balancesError;
    std::optional<QString> summaryError;
};

// The dashboard's state, without widgets: the sources it can show (the on-chain wallets and the exchange
// connections), the chosen one (remembered across starts, published to the dock and the menu bar, and
// following a choice made in the menu bar), the user's profile and the on-chain wallets' figures.
class DashboardState : public QObject
{
    Q_OBJECT
public:
    explicit DashboardState(QObject *parent = nullptr);

    // Loads the profile, the sources and the wallets' figures.
    void start();

    const QString &source() const { return _source; }
    bool showsExchange() const { return _source != Settings::kOnChainSource; }
    const QList<ExchangeConnection> &connections() const { return _connections; }
    // Whether the connections held are those the service last listed: not after a load of them failed, until
    // one gets through.
    bool sourcesCurrent() const { return !_sources.failure(); }
    // The connection chosen, while it is listed.
    std::optional<ExchangeConnection> selectedConnection() const;
    const std::optional<UserProfile> &profile() const { return _profile; }
    OnChainState onChain() const;

    // The user chose `id`: it is shown, stored, and told to the dock and the menu bar.
    void choose(const QString &id);
    // Loads the connections again; the stored source is chosen again once it is listed.
    QCoro::Task<> loadSources();
    QCoro::Task<> loadWalletBalances();

signals:
    // The user chose a source (also the one shown), here or in the menu bar.
    void sourceChosen();
    // The connections were loaded, and with them the source shown may have changed.
    void sourcesChanged();
    void profileChanged();
    void onChainChanged();

private:
    // The answers of the wallets' three calls; the list only when it came.
    struct WalletFigures
    {
        ApiResult<AllWalletBalances> balances;
        std::optional<QList<Wallet>> wallets;
        ApiResult<WalletSummary> summary;
    };

    static QCoro::Task<ApiResult<WalletFigures>> _fetchWalletFigures();
    bool _isListed(const QString &id) const;
    void _followStoredSource();
    void _settleSource();
    void _applyWalletFigures(const WalletFigures &figures);

    QString _source = Settings::kOnChainSource;
    QList<ExchangeConnection> _connections;
    std::optional<UserProfile> _profile;
    std::optional<AllWalletBalances> _balances;
    std::optional<WalletSummary> _summary;
    std::optional<QString> _balancesError;
    std::optional<QString> _summaryError;
    QList<Wallet> _wallets;

    Load<UserProfile> _profileLoad;
    Load<QList<ExchangeConnection>> _sources;
    Load<WalletFigures> _walletFigures;
};

} // namespace talvix
