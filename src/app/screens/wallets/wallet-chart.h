#pragma once

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/wallets/wallet.service.h"
#include "state/load.h"
#include "widgets/value-card-header.h"

#include <optional>

namespace talvix {

class DropDownButton;
class LoadStateView;
class ValueChart;

// The "Portfolio Value" card: the value of all the user's wallets, or of one, over a chosen range, with the
// latest value and its change in the header. Loads when first shown and on each change of range or wallet;
// of overlapping loads only the newest is shown. A failure stays shown through "Retry" until its answer.
// Self-contained: the dashboard embeds it too.
class WalletChart : public QWidget
{
    Q_OBJECT
public:
    using Range = ValueCardHeader::Range; // the key is sent as `type`
    static const QList<Range> &ranges();

    explicit WalletChart(QList<Wallet> wallets, QWidget *parent = nullptr);

    // A new wallet list: when the chosen wallet is gone, the card shows all wallets again.
    void setWallets(QList<Wallet> wallets);

    QString range() const { return _range; }
    std::optional<QString> selectedWalletId() const { return _selectedWalletId; }
    const std::optional<WalletChartData> &data() const { return _data; }

    void selectRange(const QString &key);
    // "__all__" stands for all wallets.
    void selectWallet(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _reload();
    void _refresh();
    void _refreshSelector();

    QList<Wallet> _wallets;
    QString _range = QStringLiteral("1w");
    std::optional<QString> _selectedWalletId;
    std::optional<WalletChartData> _data;
    Load<WalletChartData> _history{
        [this] { return WalletService().balanceHistory(_range, _selectedWalletId); },
        [this](const WalletChartData &data) {
            _data = data;
            _refresh();
        }};
    bool _started = false;

    ValueCardHeader *_header = nullptr;
    DropDownButton *_selector = nullptr;
    LoadStateView *_body = nullptr;
    ValueChart *_canvas = nullptr;
};

} // namespace talvix
