/*
 * Runs the two-step choice of an asset and one of its networks, and paints the fields that show
 * it. The asset list loads first; picking an asset drops the previous networks and requests new
 * ones. State lives in optionals, where empty means not loaded or not chosen, and _refresh derives
 * both fields from them before calling the derived card's _refreshContent. A change to that state
 * therefore has to be followed by _refresh. The derived constructor must call _start itself, since
 * the base constructor can't reach the derived card's virtual methods.
 */
#include "asset-network-card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/exchange/asset-picker-dialog.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/progress-ring.h"
#include "widgets/remote-icon.h"
#include "widgets/split-row.h"
#include "widgets/text-view.h"

#include <algorithm>

namespace talvix {

namespace {
constexpr int kFieldHeight = 46;
constexpr int kSideBySideFrom = 460;
constexpr qreal kDimmed = 0.45;

// A square badge with the card's arrow on a tint of its colour.
class ToneBadge : public QWidget
{
public:
    ToneBadge(const QString &icon, const QColor &tone) : _icon(icon), _tone(tone) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(_tone, 0.12));
        drawRoundedRectInBands(p, QRectF(rect()), 10);
        Icon::paint(p, QRectF(8, 8, 20, 20), _icon, _tone);
    }

private:
    QString _icon;
    QColor _tone;
};

class FactChip : public QWidget
{
public:
    FactChip(const QString &icon, const QString &text)
    {
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(text);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(5);
        _icon = new IconView(icon, 14);
        row->addWidget(_icon);
        auto *label = new TextView(text, TextView::font(12, QFont::Medium),
                                   [](const AppColors &c) { return c.text(0.75); });
        label->setObjectName(QStringLiteral("factText"));
        row->addWidget(label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        // Colours are looked up at paint time. A parent paints before its children, so the icon
        // gets its colour in the same pass.
        _icon->setColor(colors.text(0.45));
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.text(0.05), colors.text(0.06), 8);
    }

private:
    IconView *_icon;
};
} // namespace

// The chip has no parent yet: the caller owns it until a layout or parent takes it.
QWidget *factChip(const QString &icon, const QString &text, const QString &objectName)
{
    auto *chip = new FactChip(icon, text);
    chip->setObjectName(objectName);
    return chip;
}

SelectField::SelectField(const QString &caption, QWidget *parent)
    : PaintedButton(parent), _caption(caption), _icon(new RemoteIcon(22, IconShape::circle, this)),
      _spinner(new ProgressRing(16, 2, this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kFieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _icon->hide();
    _spinner->hide();
    _fade.setDuration(150);
    _fade.setStartValue(1.0);
    _fade.setEndValue(1.0);
    connect(&_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    describe();
}

void SelectField::showPlaceholder(const QString &text)
{
    _text = text;
    _placeholder = true;
    _dot.reset();
    _icon->hide();
    describe();
}

void SelectField::showAsset(const DepositAsset &asset)
{
    _text = asset.asset;
    _placeholder = false;
    _dot.reset();
    _icon->setIcon(asset.iconUrl, {firstLetter(asset.asset), AppColors::accent(), Qt::white, 10});
    _icon->show();
    describe();
}

// Here enabled only picks the dot's colour. Whether the field can be clicked is set apart, in
// setState, so a network that can't be used still leaves the field open for another choice.
void SelectField::showNetwork(const QString &network, bool enabled)
{
    _text = network;
    _placeholder = false;
    _dot = enabled ? AppColors::gain() : AppColors::loss();
    _icon->hide();
    describe();
}

void SelectField::setState(bool enabled, bool loading)
{
    _loading = loading;
    setEnabled(enabled);
    _spinner->setVisible(loading);
    // A loading field may be disabled but stays at full opacity; only one that is neither enabled
    // nor loading dims to 0.45.
    const qreal target = enabled || loading ? 1.0 : kDimmed;
    if (target != _fade.endValue().toDouble()) {
        // A fade reversed midway goes on from where it is: at 0.7 on the way down to 0.45, it runs
        // from 0.7 back to 1. The value must be read before stop(), after which the end value
        // would be taken instead.
        const qreal from = _fade.state() == QAbstractAnimation::Running ? _fade.currentValue().toDouble()
                                                                        : _fade.endValue().toDouble();
        _fade.stop();
        _fade.setStartValue(from);
        _fade.setEndValue(target);
        _fade.start();
    }
    describe();
}

// Joins caption and text into one accessible name, because the text is painted and not held by a
// label, and asks for the repaint that the show methods and setState rely on.
void SelectField::describe()
{
    setAccessibleName(_caption + QStringLiteral(": ") + _text);
    setAccessibleDescription(_loading ? QStringLiteral("Loading") : QString());
    update();
}

QSize SelectField::sizeHint() const
{
    return {200, kFieldHeight};
}

// The icon and the spinner are children without a layout, so they are placed by hand at each
// resize.
void SelectField::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    _icon->move(12, (height() - _icon->height()) / 2);
    _spinner->move(width() - 14 - _spinner->width(), (height() - _spinner->height()) / 2);
}

void SelectField::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setOpacity(_fade.state() == QAbstractAnimation::Running ? _fade.currentValue().toDouble()
                                                              : _fade.endValue().toDouble());
    const bool lit = hasFocus() || (underMouse() && isEnabled());
    paintBorderedBox(
        p, rect(), colors.text(0.04),
        hasFocus() ? AppColors::withOpacity(AppColors::accent(), 0.6) : colors.text(lit ? 0.16 : 0.1), 10);
    qreal left = 14;
    // isHidden() tells whether the icon itself was hidden, even while the whole card is not on
    // screen. With an icon 22 wide the text starts at 12 + 22 + 8 = 42 instead of 14.
    if (!_icon->isHidden())
        left = 12 + _icon->width() + 8;
    if (_dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(*_dot);
        p.drawEllipse(QRectF(left, height() / 2.0 - 4, 8, 8));
        left += 16;
    }
    const QFont font = TextView::font(14, _placeholder ? QFont::Normal : QFont::DemiBold);
    // Keeps the text off the arrow: in a field 200 wide it is elided at 160, and the arrow spans
    // 166 to 186.
    const qreal right = width() - 40;
    p.setFont(font);
    p.setPen(_placeholder ? colors.text(0.45) : colors.text());
    const QString shown = QFontMetricsF(font).elidedText(_text, Qt::ElideRight, right - left);
    p.drawText(QRectF(left, 0, right - left, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The spinner ends at the same right margin of 14, so the arrow gives way while loading.
    if (!_loading)
        Icon::paint(p, QRectF(width() - 34, height() / 2.0 - 10, 20, 20), QStringLiteral("expand_more"),
                    colors.text(0.5));
}

// The networks request dereferences _chosenAsset, so it may run only once an asset is set, as
// selectAsset does.
AssetNetworkCard::AssetNetworkCard(QString connectionId, Texts texts, QWidget *parent)
    : QWidget(parent), _connectionId(std::move(connectionId)), _texts(std::move(texts)),
      _assetsLoad([this] { return _service.depositAssets(_connectionId); },
                  [this](const QList<DepositAsset> &assets) { _showAssets(assets); }),
      _networksLoad([this] { return _service.depositAddress(_connectionId, _chosenAsset->asset); },
                    [this](const DepositAddressInfo &info) { _showNetworks(info); })
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new ToneBadge(_texts.icon, _texts.tone));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new TextView(_texts.title, TextView::font(16, QFont::DemiBold),
                               [](const AppColors &c) { return c.text(); });
    setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    titles->addWidget(
        new TextView(_texts.subtitle, TextView::font(12), [](const AppColors &c) { return c.text(0.5); }));
    header->addLayout(titles, 1);
    column->addLayout(header);

    const auto captioned = [](const QString &caption, SelectField *field) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(fieldCaption(caption));
        layout->addWidget(field);
        return box;
    };
    // Both cards have these fields: each names its card.
    _assetField = new SelectField(_texts.title + QStringLiteral(" asset"));
    _assetField->setObjectName(QStringLiteral("assetField"));
    connect(_assetField, &QAbstractButton::clicked, this, [this] { detach(openAssetPicker()); });
    _networkField = new SelectField(_texts.title + QStringLiteral(" network"));
    _networkField->setObjectName(QStringLiteral("networkField"));
    connect(_networkField, &QAbstractButton::clicked, this, [this] { detach(openNetworkPicker()); });
    auto *fields = new SplitRow(captioned(QStringLiteral("ASSET"), _assetField),
                                captioned(QStringLiteral("NETWORK"), _networkField), kSideBySideFrom, 12);
    fields->setAlignments(Qt::AlignTop, Qt::AlignTop);
    column->addWidget(fields);

    _error = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 6);
    _error->setObjectName(QStringLiteral("cardError"));
    setAccessibleRole(_error, QAccessible::AlertMessage);
    _error->hide();
    column->addWidget(_error);

    _content = new QVBoxLayout;
    _content->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_content);
    column->addStretch(1);
}

void AssetNetworkCard::_start()
{
    _assetsLoad.onFailure([this](const ApiFailure &failure) {
        // An empty list, not an empty optional, marks the loading as over; otherwise _refresh
        // would keep the spinner turning.
        _assets = QList<DepositAsset>();
        _setErrorLine(failure.text);
        _refresh();
    });
    // Without a reply the card says which list it could not fetch.
    _networksLoad.onFailure([this](const ApiFailure &failure) {
        _setErrorLine(failure.kind == ApiFailureKind::noReply ? _texts.networksError : failure.text);
        // _depositInfo is still empty after a failure, so the network field stays unusable;
        // picking an asset again starts a new request.
        _refresh();
    });
    _refresh();
    _assetsLoad.start();
}

// The index is clamped on reading: with three networks, 5 gives the last one and -1 the first. An
// empty list must return earlier, as the upper bound would be -1, below the lower one, which
// std::clamp does not allow.
std::optional<DepositNetwork> AssetNetworkCard::selectedNetwork() const
{
    if (!_depositInfo || !_networkChoice || _depositInfo->networks.isEmpty())
        return std::nullopt;
    const qsizetype last = _depositInfo->networks.size() - 1;
    return _depositInfo->networks.at(std::clamp<qsizetype>(*_networkChoice, 0, last));
}

void AssetNetworkCard::_showAssets(const QList<DepositAsset> &assets)
{
    _assets = assets;
    _setErrorLine(std::nullopt);
    _refresh();
}

QCoro::Task<> AssetNetworkCard::openAssetPicker()
{
    if (!_assets)
        co_return;
    // The card may be destroyed while the dialog is open, so the pointer is checked before a
    // member is touched again. An empty result keeps the current choice.
    QPointer self(this);
    const std::optional<DepositAsset> asset = co_await pickAsset(this, *_assets);
    if (self && asset)
        co_await selectAsset(*asset);
}

// Takes the asset by value, so the coroutine holds its own copy across the wait. The old networks
// and choice are cleared before the request, so the new asset is not shown with the previous one's
// address.
QCoro::Task<> AssetNetworkCard::selectAsset(DepositAsset asset)
{
    _chosenAsset = asset;
    _depositInfo.reset();
    _networkChoice.reset();
    _setErrorLine(std::nullopt);
    // Only the newest pick applies its networks: a late reply for an asset no longer chosen is dropped.
    QCoro::Task<> loading = _networksLoad.run();
    // Refreshing after run() but before the wait lets the network field show its loading state at
    // once.
    _refresh();
    co_await std::move(loading);
}

void AssetNetworkCard::_showNetworks(const DepositAddressInfo &info)
{
    _depositInfo = info;
    // A sole network is taken without asking. With several, the choice stays empty, as selectAsset
    // left it, and the placeholder asks for one.
    if (info.networks.size() == 1)
        _networkChoice = 0;
    _refresh();
}

QCoro::Task<> AssetNetworkCard::openNetworkPicker()
{
    if (!_depositInfo || _depositInfo->networks.isEmpty())
        co_return;
    // Options keep the order of the networks list, so the picker's answer serves directly as an
    // index into it. Networks that can't be used are listed too, with their flag.
    QList<NetworkOption> options;
    for (const DepositNetwork &network : std::as_const(_depositInfo->networks))
        options << NetworkOption{network.network, _isEnabled(network), _pickerNote(network)};
    QPointer self(this);
    const std::optional<int> choice = co_await pickNetwork(this, options);
    if (self && choice)
        chooseNetwork(*choice);
}

// Stores the index unchecked; selectedNetwork() brings it into range.
void AssetNetworkCard::chooseNetwork(int index)
{
    _networkChoice = index;
    _refresh();
}

void AssetNetworkCard::_setErrorLine(const std::optional<QString> &text)
{
    // An unchanged text returns early, so the same error twice in a row is announced once.
    if (text == _errorLine)
        return;
    _errorLine = text;
    _error->setText(text.value_or(QString()));
    _error->setVisible(text.has_value());
    // The label already holds the text and is shown by now; while the card is not visible, nothing
    // is announced.
    if (text && isVisible())
        AccessibleAlerts::announce(_error, *text);
}

void AssetNetworkCard::_refresh()
{
    if (_chosenAsset)
        _assetField->showAsset(*_chosenAsset);
    else
        _assetField->showPlaceholder(QStringLiteral("Select asset"));
    _assetField->setState(_assets.has_value(), !_assets.has_value());

    const std::optional<DepositNetwork> network = selectedNetwork();
    if (network)
        _networkField->showNetwork(network->network, _isEnabled(*network));
    else
        _networkField->showPlaceholder(_chosenAsset ? QStringLiteral("Select network")
                                                    : QStringLiteral("Select asset first"));
    // Before an asset is picked both arguments are false and the field dims; during a request only
    // loading is true; after an answer only enabled is.
    _networkField->setState(_depositInfo.has_value() && !isLoadingNetworks(), isLoadingNetworks());
    _refreshContent();
}

void AssetNetworkCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 16);
}

} // namespace talvix
