#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"
#include "widgets/search-picker-dialog.h"

#include <optional>

namespace talvix {

// The searchable list of the assets an exchange takes; a tap on one closes the dialog with it.
class AssetPickerDialog : public SearchPickerDialog
{
    Q_OBJECT
public:
    explicit AssetPickerDialog(QList<DepositAsset> assets, QWidget *parent = nullptr);

    // The assets whose symbol or name holds the query (trimmed, any case), in the given order.
    static QList<DepositAsset> matching(const QList<DepositAsset> &assets, const QString &query);

protected:
    bool _matches(int index, const QString &query) const override;

private:
    QList<DepositAsset> _assets;
};

// One network offered by the network picker.
struct NetworkOption
{
    QString network;
    bool enabled = false;
    QString note{}; // at the right end ("min 10.0", "fee 1.0"); none when empty
};

// Opens the asset picker over `from`; the chosen asset, none when it was dismissed.
QCoro::Task<std::optional<DepositAsset>> pickAsset(QWidget *from, QList<DepositAsset> assets);
// Opens "Select network"; the position of the chosen option, none when it was dismissed.
QCoro::Task<std::optional<int>> pickNetwork(QWidget *from, QList<NetworkOption> options);

} // namespace talvix
