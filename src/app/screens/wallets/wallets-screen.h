#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/newest-load.h"
#include "services/wallets/wallet.service.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class LoadStateView;
class PageHeader;
struct SendResult;
class TextButton;
class TextView;
class WalletChart;

// The on-chain wallets, tab 1 of the home shell: the value chart over one card per stored wallet, with
// adding, generating, renaming, deleting, copying the address, the transactions page, and withdrawing and
// transferring from deposit wallets. Reloads only after a change the user made here.
class WalletsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WalletsScreen(QWidget *parent = nullptr);

    const std::optional<QList<Wallet>> &wallets() const { return _wallets; }
    bool isLoading() const { return _loading; }

    QCoro::Task<> _load();
    QCoro::Task<> _openAddDialog();
    void _openTransactions(const Wallet &wallet);
    void _copyAddress(const Wallet &wallet);
    QCoro::Task<> _openRenameDialog(Wallet wallet);
    QCoro::Task<> _confirmDelete(Wallet wallet);
    QCoro::Task<> _openWithdraw(Wallet wallet);
    QCoro::Task<> _openTransfer(Wallet wallet);

    // The short hash of a send's result: whole below 15 characters, else 8, "…" and the last 6.
    static QString _txShort(const QJsonObject &result);
    static QColor _networkColorFor(const QString &network);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Announces how a withdrawal or a transfer ended: `sent` leads the toast of one that went out, `send`
    // names it.
    void _afterSend(const SendResult &result, const Wallet &wallet, const QString &sent, const QString &send);
    QWidget *_buildTopBar();
    void _refresh();
    void _applyCompact();

    WalletService _service;
    std::optional<QList<Wallet>> _wallets;
    bool _loading = true;
    std::optional<QString> _error;
    NewestLoad _loads;

    PageHeader *_header = nullptr;
    TextView *_subtitle = nullptr;
    TextButton *_addButton = nullptr;
    QVBoxLayout *_columnLayout = nullptr;
    WalletChart *_chart = nullptr;
    LoadStateView *_body = nullptr;
    QVBoxLayout *_cards = nullptr;
};

} // namespace talvix
