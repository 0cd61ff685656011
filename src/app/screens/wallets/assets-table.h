#pragma once

#include <QColor>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/shell/export.service.h"
#include "services/wallets/wallet.service.h"
#include "state/load.h"
#include "widgets/record-table.h"

#include <optional>

namespace talvix {

class ExportButton;
class LoadStateView;
class TableSearchField;
class TextView;

// The "My Assets" card: every asset held across the user's wallets as a sortable, searchable table that
// exports to a spreadsheet. Loads once when made and again on its refresh button or "Retry".
// Self-contained: the dashboard embeds it too.
class AssetsTable : public QWidget
{
    Q_OBJECT
public:
    explicit AssetsTable(QWidget *parent = nullptr);

    RecordTable<HeldAsset> *table() const { return _table; }
    LoadStateView *body() const { return _body; }

    // Starts a load; the task ends with it.
    QCoro::Task<> load();
    // A tap on a caption: the sorted column turns round, another starts from the highest.
    void sortBy(const QString &key);
    QCoro::Task<ExportResult> exportTable() const;

    // A price in US dollars as the table shows it.
    static QString price(double usd);
    // A token amount as the table shows it.
    static QString amount(double amount);
    // The asset's colour from its "#rrggbb" text; the accent for anything else.
    static QColor brand(const QString &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh();

    std::optional<HeldAssets> _assets;
    Load<HeldAssets> _held{[] { return WalletService().heldAssets(); },
                           [this](const HeldAssets &assets) {
                               _assets = assets;
                               _table->setRows(_assets->assets);
                               _refresh();
                           }};

    TextView *_count = nullptr;
    ExportButton *_exportButton = nullptr;
    TableSearchField *_search = nullptr;
    LoadStateView *_body = nullptr;
    RecordTable<HeldAsset> *_table = nullptr;
};

} // namespace talvix
