#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/wallets/wallet.service.h"
#include "state/load.h"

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
    bool isLoading() const { return _list.isLoading(); }

    QCoro::Task<> load() { return _list.run(); }
    QCoro::Task<> openAddDialog();
    void openTransactions(const Wallet &wallet);
    void copyAddress(const Wallet &wallet);
    QCoro::Task<> openRenameDialog(Wallet wallet);
    QCoro::Task<> confirmDelete(Wallet wallet);
    QCoro::Task<> openWithdraw(Wallet wallet);
    QCoro::Task<> openTransfer(Wallet wallet);

    // The short hash of a send's result: whole below 15 characters, else 8, "…" and the last 6.
    static QString txShort(const QJsonObject &result);
    static QColor networkColorFor(const QString &network);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Announces a withdrawal or a transfer that went out: `sent` leads the toast.
    void _afterSend(const SendResult &result, const QString &sent);
    QWidget *_buildTopBar();
    void _refresh();
    void _applyCompact();

    WalletService _service;
    std::optional<QList<Wallet>> _wallets;
    Load<QList<Wallet>> _list{[this] { return _service.list(); },
                              [this](const QList<Wallet> &wallets) {
                                  _wallets = wallets;
                                  _refresh();
                              }};

    PageHeader *_header = nullptr;
    TextView *_subtitle = nullptr;
    TextButton *_addButton = nullptr;
    QVBoxLayout *_columnLayout = nullptr;
    WalletChart *_chart = nullptr;
    LoadStateView *_body = nullptr;
    QVBoxLayout *_cards = nullptr;
};

} // namespace talvix
