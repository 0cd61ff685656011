#pragma once

#include "screens/exchange/asset-network-card.h"

#include <QPointer>

#include <functional>

namespace talvix {

class FadeSlideIn;
class FlowLayout;
class FormSubmit;
class InputField;
class PrimaryButton;
class TextLink;

// Sends funds out of one exchange account: the asset and network chosen, the destination, the amount and
// an optional memo, checked against the network's minimum and the free balance, confirmed in a dialog and
// handed to the web service. Asks the overview to reload once a withdrawal was accepted.
class WithdrawCard : public AssetNetworkCard
{
    Q_OBJECT
public:
    WithdrawCard(QString connectionId, QList<ExchangeHolding> holdings, std::function<void()> onDone,
                 QWidget *parent = nullptr);

    // The account's holdings as last loaded.
    void setHoldings(QList<ExchangeHolding> holdings);
    bool isSubmitting() const;

    // The free amount of the chosen asset (any letter case); 0 without one.
    double available() const;
    QCoro::Task<> confirmAndSubmit();

    // The first check the form fails, in order: the address, the amount, the minimum, the balance (skipped
    // while nothing is free).
    static std::optional<QString> check(const QString &address, double amount, const DepositNetwork &network,
                                        const QString &asset, double available);
    // The amount as typed: surrounding spaces dropped; text that is no number counts as 0.
    static double amountOf(const QString &text);

protected:
    bool _isEnabled(const DepositNetwork &network) const override { return network.withdrawEnabled; }
    QString _pickerNote(const DepositNetwork &network) const override;
    void _refreshContent() override;

private:
    QWidget *_buildForm();
    void _updateForm(const DepositNetwork &network);
    void _updateShownForm();
    // A withdrawal went through: the toast, the inputs emptied, the overview reloads.
    void _withdrawn();

    QList<ExchangeHolding> _holdings;
    std::function<void()> _onDone;
    ExchangeService _withdrawals;
    FormSubmit *_send;

    QWidget *_form;
    QPointer<FadeSlideIn> _entrance;
    QString _formKey; // the asset and network the form is for
    TextView *_disabledNote;
    InputField *_address;
    InputField *_amount;
    InputField *_memo;
    TextLink *_max;
    QWidget *_facts;
    FlowLayout *_chips;
    PrimaryButton *_submit;
};

} // namespace talvix
