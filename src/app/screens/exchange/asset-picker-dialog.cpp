#include "asset-picker-dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "screens/wallets/dialog-pieces.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/navigator.h"
#include "widgets/remote-icon.h"
#include "widgets/table-delegate.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kMaxHeight = 480;

bool matches(const DepositAsset &asset, const QString &needle)
{
    return needle.isEmpty() || asset.asset.toLower().contains(needle) ||
           asset.name.toLower().contains(needle);
}

// A row of a picker: painted, so that a long list of assets stays cheap; a tap closes the dialog with it.
class PickerRow : public QAbstractButton
{
public:
    PickerRow(QWidget *dialog, const QVariant &result, int height) : _dialog(dialog), _result(result)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (Navigator *navigator = Navigator::of(_dialog))
                navigator->popRoute(Navigator::routeOf(_dialog), _result);
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(hasFocus() ? AppColors::withOpacity(AppColors::accent(), 0.1) : colors.text(0.04));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        paintContent(p, QRectF(rect()).adjusted(10, 0, -10, 0), colors);
    }

    virtual void paintContent(QPainter &p, const QRectF &box, const AppColors &colors) = 0;

private:
    QWidget *_dialog;
    QVariant _result;
};

class AssetRow : public PickerRow
{
public:
    AssetRow(QWidget *dialog, int index, const DepositAsset &asset)
        : PickerRow(dialog, index, 48), _asset(asset)
    {
        setObjectName(QStringLiteral("assetOption-") + asset.asset);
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
        for (qsizetype i = 0; i < options.size(); ++i)
            column->addWidget(new NetworkRow(this, int(i), options.at(i)));
        setBody(body);
    }
};
} // namespace

AssetPickerDialog::AssetPickerDialog(QList<DepositAsset> assets, QWidget *parent)
    : DialogPanel(440, 0.9, parent), _assets(std::move(assets))
{
    setObjectName(QStringLiteral("assetPickerDialog"));
    setMaxHeight(kMaxHeight);
    setPadding(QMargins(16, 18, 16, 12));
    const QString hint =
        QStringLiteral("Search ") + QString::number(_assets.size()) + QStringLiteral(" assets…");
    _search = new TableSearchField(hint, 408);
    _search->setObjectName(QStringLiteral("assetSearch"));
    _search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _search->setMaximumWidth(QWIDGETSIZE_MAX);
    _search->setMinimumWidth(0);
    connect(_search, &TableSearchField::changed, this, &AssetPickerDialog::_filter);
    setHeader(_search);

    auto *body = new QWidget;
    _rows = new QVBoxLayout(body);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    for (qsizetype i = 0; i < _assets.size(); ++i)
        _rows->addWidget(new AssetRow(this, int(i), _assets.at(i)));
    _none = new TextView(QStringLiteral("No matching assets"), TextView::font(13),
                         [](const AppColors &c) { return c.text(0.45); });
    _none->setObjectName(QStringLiteral("noMatchingAssets"));
    _none->setAlignment(Qt::AlignCenter);
    _none->setMinimumHeight(80);
    _rows->addWidget(_none);
    _rows->addStretch(1);
    setBody(body);
    _filter({});
    // Once the dialog is up, so that its route does not take the focus back.
    QTimer::singleShot(0, _search->edit(), qOverload<>(&QWidget::setFocus));
}

QList<DepositAsset> AssetPickerDialog::_matching(const QList<DepositAsset> &assets, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    QList<DepositAsset> found;
    for (const DepositAsset &asset : assets) {
        if (matches(asset, needle))
            found << asset;
    }
    return found;
}

void AssetPickerDialog::_filter(const QString &query)
{
    const QString needle = query.trimmed().toLower();
    int shown = 0;
    for (qsizetype i = 0; i < _assets.size(); ++i) {
        const bool match = matches(_assets.at(i), needle);
        _rows->itemAt(int(i))->widget()->setVisible(match);
        shown += match ? 1 : 0;
    }
    _none->setVisible(shown == 0);
}

int AssetPickerDialog::shownCount() const
{
    int shown = 0;
    for (qsizetype i = 0; i < _assets.size(); ++i)
        shown += _rows->itemAt(int(i))->widget()->isHidden() ? 0 : 1;
    return shown;
}

QCoro::Task<std::optional<DepositAsset>> pickAsset(QWidget *from, QList<DepositAsset> assets)
{
    auto *dialog = new AssetPickerDialog(assets);
    const std::optional<QVariant> chosen = co_await openDialog(from, dialog);
    if (!chosen)
        co_return std::nullopt;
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
