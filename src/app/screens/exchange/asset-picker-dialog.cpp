/*
 * Two modal pickers, one for an asset and one for a network, each wrapped in a coroutine that
 * opens it and waits for the choice. Every row carries its position in the list it was built from,
 * and the dialog's result is read back as that same position. The order of the rows must therefore
 * stay that of the list, and filtering must not renumber them. The asset list can be searched by
 * symbol and name, while the network list is short and fixed.
 */
#include "asset-picker-dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/dialog-helpers.h"
#include "widgets/navigator.h"
#include "widgets/picker-row.h"
#include "widgets/remote-icon.h"
#include "widgets/table-delegate.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kMaxHeight = 480;

// Only the asset's side is lower-cased here, so the caller must pass a needle already trimmed and
// in lower case. An empty needle matches every asset.
bool matches(const DepositAsset &asset, const QString &needle)
{
    return needle.isEmpty() || asset.asset.toLower().contains(needle) ||
           asset.name.toLower().contains(needle);
}

// Keeps its own copy of the asset, because painting happens long after the constructor's reference
// may be gone.
class AssetRow : public PickerRow
{
public:
    AssetRow(QWidget *dialog, int index, const DepositAsset &asset)
        : PickerRow(dialog, index, 48), _asset(asset)
    {
        setObjectName(QStringLiteral("assetOption-") + asset.asset);
        // The texts are painted, not set on child widgets, so a screen reader gets them only from
        // this name.
        setAccessibleName(asset.name.isEmpty() ? asset.asset
                                               : asset.asset + QStringLiteral(", ") + asset.name);
    }

protected:
    void paintContent(QPainter &p, const QRectF &box, const AppColors &colors) override
    {
        const QRectF icon(box.left(), box.center().y() - 13, 26, 26);
        paintRemoteIcon(p, icon, _asset.iconUrl, IconShape::circle,
                        {firstLetter(_asset.asset), AppColors::accent(), Qt::white, 11}, this);
        const QFont symbolFont = TextView::font(14, QFont::DemiBold);
        // The symbol takes its measured width plus a pixel, but at most half the box, so a long
        // one leaves room for the name. In a box 400 wide starting at 0, a symbol measured at 40
        // runs from 38 to 79 and the name gets 91 to 400.
        const qreal symbolWidth =
            qMin(box.width() / 2, QFontMetricsF(symbolFont).horizontalAdvance(_asset.asset) + 1);
        const QRectF symbol(icon.right() + 12, box.top(), symbolWidth, box.height());
        TableDelegate::paintLine(p, symbol, _asset.asset, symbolFont, colors.text(), Qt::AlignLeft);
        TableDelegate::paintLine(
            p, QRectF(symbol.right() + 12, box.top(), box.right() - symbol.right() - 12, box.height()),
            _asset.name, TextView::font(13), colors.text(0.45), Qt::AlignRight);
    }

private:
    DepositAsset _asset;
};

class NetworkRow : public PickerRow
{
public:
    NetworkRow(QWidget *dialog, int index, const NetworkOption &option)
        : PickerRow(dialog, index, 46), _option(option)
    {
        setObjectName(QStringLiteral("networkOption-") + QString::number(index));
        setAccessibleName(option.network +
                          (option.note.isEmpty() ? QString() : QStringLiteral(", ") + option.note));
        // The coloured dot is the only visible sign of a disabled network, so the same fact is
        // given here in words.
        setAccessibleDescription(option.enabled ? QString() : QStringLiteral("Disabled by the exchange"));
    }

protected:
    void paintContent(QPainter &p, const QRectF &box, const AppColors &colors) override
    {
        p.setPen(Qt::NoPen);
        p.setBrush(_option.enabled ? AppColors::gain() : AppColors::loss());
        p.drawEllipse(QRectF(box.left(), box.center().y() - 4, 8, 8));
        const QFont noteFont = TextView::font(12);
        const qreal noteWidth =
            _option.note.isEmpty() ? 0 : QFontMetricsF(noteFont).horizontalAdvance(_option.note) + 1;
        // The 30 is the 18 before the name plus a gap of 12 before the note. In a box 300 wide
        // with a note width of 60, the name ends at 228 and the note starts at 240.
        TableDelegate::paintLine(
            p, QRectF(box.left() + 18, box.top(), box.width() - 30 - noteWidth, box.height()),
            _option.network, TextView::font(14, QFont::DemiBold), colors.text(), Qt::AlignLeft);
        if (noteWidth > 0)
            TableDelegate::paintLine(p, box, _option.note, noteFont, colors.text(0.45), Qt::AlignRight);
    }

private:
    NetworkOption _option;
};

// "Select network": one option per network, each one can be chosen.
class NetworkPickerDialog : public DialogPanel
{
public:
    explicit NetworkPickerDialog(const QList<NetworkOption> &options) : DialogPanel(380, 0.8)
    {
        setObjectName(QStringLiteral("networkPickerDialog"));
        setHeader(dialogHeader(nullptr, QStringLiteral("Select network"), nullptr));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        // The index given to the row is what pickNetwork() hands back, so it has to be the
        // position in options.
        for (qsizetype i = 0; i < options.size(); ++i)
            column->addWidget(new NetworkRow(this, int(i), options.at(i)));
        setBody(body);
    }
};
} // namespace

// The base class is built before _assets, so the count in the search hint is read before the list
// is moved away.
AssetPickerDialog::AssetPickerDialog(QList<DepositAsset> assets, QWidget *parent)
    : SearchPickerDialog(440, kMaxHeight,
                         QStringLiteral("Search ") + QString::number(assets.size()) +
                             QStringLiteral(" assets…"),
                         QStringLiteral("No matching assets"), QStringLiteral("assetSearch"),
                         QStringLiteral("noMatchingAssets"), parent),
      _assets(std::move(assets))
{
    setObjectName(QStringLiteral("assetPickerDialog"));
    for (qsizetype i = 0; i < _assets.size(); ++i)
        addRow(new AssetRow(this, int(i), _assets.at(i)));
    // Runs after the rows are added and in this body, where _assets and the override of _matches()
    // are in place.
    _filter({});
}

QList<DepositAsset> AssetPickerDialog::matching(const QList<DepositAsset> &assets, const QString &query)
{
    // Normalised once for the whole list; a query of blanks becomes empty and returns everything.
    const QString needle = query.trimmed().toLower();
    QList<DepositAsset> found;
    for (const DepositAsset &asset : assets) {
        if (matches(asset, needle))
            found << asset;
    }
    return found;
}

bool AssetPickerDialog::_matches(int index, const QString &query) const
{
    // The index must lie within _assets, which holds as long as one row is added for each asset in
    // order.
    return matches(_assets.at(index), query.trimmed().toLower());
}

// The list is taken by value so that it lives in the coroutine's frame across the wait. It is
// copied into the dialog, not moved, because the chosen position is looked up in it afterwards.
QCoro::Task<std::optional<DepositAsset>> pickAsset(QWidget *from, QList<DepositAsset> assets)
{
    auto *dialog = new AssetPickerDialog(assets);
    const std::optional<QVariant> chosen = co_await openDialog(from, dialog);
    if (!chosen)
        co_return std::nullopt;
    // With value(), a position outside the list gives a default-built asset instead of failing an
    // assertion.
    co_return assets.value(chosen->toInt());
}

QCoro::Task<std::optional<int>> pickNetwork(QWidget *from, QList<NetworkOption> options)
{
    auto *dialog = new NetworkPickerDialog(options);
    const std::optional<QVariant> chosen = co_await openDialog(from, dialog);
    if (!chosen)
        co_return std::nullopt;
    co_return chosen->toInt();
}

} // namespace talvix
