#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange.service.h"
#include "state/load.h"
#include "widgets/painted-button.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class ProgressRing;
class RemoteIcon;
class TextView;

// A box that shows a choice and opens its picker: the asset or the network of a deposit or withdrawal.
// Dimmed while it cannot be used; a spinner instead of its arrow while its choices load.
class SelectField : public PaintedButton
{
    Q_OBJECT
public:
    SelectField(const QString &caption, QWidget *parent = nullptr);

    // Muted text while nothing is chosen.
    void showPlaceholder(const QString &text);
    // The chosen asset with its icon.
    void showAsset(const DepositAsset &asset);
    // The chosen network with a dot: green while usable, red otherwise.
    void showNetwork(const QString &network, bool enabled);
    void setState(bool enabled, bool loading);
    bool isLoading() const { return _loading; }
    QString shownText() const { return _text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void describe();

    QString _caption;
    QString _text;
    bool _placeholder = true;
    std::optional<QColor> _dot;
    RemoteIcon *_icon;
    ProgressRing *_spinner;
    bool _loading = false;
    QVariantAnimation _fade; // the opacity, 0.45 to 1
};

// A small rounded chip with a muted icon and a fact (a minimum, a fee, a memo).
QWidget *factChip(const QString &icon, const QString &text, const QString &objectName);

// What the deposit and withdraw cards share: a header, the asset and network pickers over the assets the
// exchange takes, the error line, and the card's own content below them. A networks reply counts only
// while its asset is still the chosen one.
class AssetNetworkCard : public QWidget
{
    Q_OBJECT
public:
    const std::optional<QList<DepositAsset>> &assets() const { return _assets; }
    const std::optional<DepositAsset> &chosenAsset() const { return _chosenAsset; }
    const std::optional<DepositAddressInfo> &depositInfo() const { return _depositInfo; }
    bool isLoadingNetworks() const { return _networksLoad.isLoading(); }
    const std::optional<QString> &errorLine() const { return _errorLine; }
    // The chosen network, its position held within the list.
    std::optional<DepositNetwork> selectedNetwork() const;

    QCoro::Task<> openAssetPicker();
    QCoro::Task<> selectAsset(DepositAsset asset);
    QCoro::Task<> openNetworkPicker();
    void chooseNetwork(int index);

protected:
    // What differs between the two cards.
    struct Texts
    {
        QString title;
        QString subtitle;
        QString icon;
        QColor tone;
        QString networksError; // the error line when the networks got no reply
    };

    AssetNetworkCard(QString connectionId, Texts texts, QWidget *parent);
    // Shows the empty pickers and loads the asset list; the last step of a card's constructor.
    void _start();

    // Whether the network can be used for this card's transfer.
    virtual bool _isEnabled(const DepositNetwork &network) const = 0;
    // The network picker's note at the right of an option (a minimum, a fee); empty for none.
    virtual QString _pickerNote(const DepositNetwork &network) const = 0;
    // Shows what lies under the pickers for the current choice.
    virtual void _refreshContent() = 0;

    // Where the card's own content goes.
    QVBoxLayout *contentLayout() const { return _content; }
    void _setErrorLine(const std::optional<QString> &text);
    void _refresh();
    const QString &connectionId() const { return _connectionId; }

    void paintEvent(QPaintEvent *event) override;

private:
    void _showAssets(const QList<DepositAsset> &assets);
    void _showNetworks(const DepositAddressInfo &info);

    QString _connectionId;
    Texts _texts;
    ExchangeService _service;
    std::optional<QList<DepositAsset>> _assets;
    std::optional<DepositAsset> _chosenAsset;
    std::optional<DepositAddressInfo> _depositInfo;
    std::optional<int> _networkChoice;
    std::optional<QString> _errorLine;
    Load<QList<DepositAsset>> _assetsLoad;
    Load<DepositAddressInfo> _networksLoad;

    SelectField *_assetField;
    SelectField *_networkField;
    TextView *_error;
    QVBoxLayout *_content;
};

} // namespace talvix
