#pragma once

#include "screens/exchange/asset-network-card.h"

#include <QPointer>

namespace talvix {

// Where to send crypto so that it lands in one exchange account: the asset and network chosen, the deposit
// address as text and as a QR code, its minimum and memo, a copy button and a warning.
class DepositAddressCard : public AssetNetworkCard
{
    Q_OBJECT
public:
    explicit DepositAddressCard(QString connectionId, QWidget *parent = nullptr);

    // Puts the chosen network's address on the clipboard.
    void copy();

protected:
    bool _isEnabled(const DepositNetwork &network) const override { return network.depositEnabled; }
    QString _pickerNote(const DepositNetwork &network) const override;
    void _refreshContent() override;

private:
    QWidget *_addressPanel(const DepositNetwork &network);

    QPointer<QWidget> _panel;
    QString _panelKey; // the asset and network the panel shows
};

} // namespace talvix
