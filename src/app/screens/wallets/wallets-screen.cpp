/*
 * Shows the stored wallets as a column of cards under a chart, and runs the actions started from
 * them. The `_list` load supplies the data: its reply is stored in `_wallets`, and `_refresh()`
 * rebuilds the subtitle, the chart and the cards from that value. The card buttons hold their own
 * copy of the wallet and call back into the screen, whose coroutines wait for a dialog and then
 * act on its result. Adding, renaming and deleting end in a reload, while a withdrawal or a
 * transfer ends in a toast. The screen can be destroyed while a dialog or a request is pending, so
 * these coroutines keep a QPointer to it and test that before they use a member again.
 */
#include "wallets-screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/wallets/delete-wallet-dialog.h"
#include "screens/wallets/rename-wallet-dialog.h"
#include "screens/wallets/transfer-dialog.h"
#include "screens/wallets/wallet-chart.h"
#include "screens/wallets/wallet-form-dialog.h"
#include "screens/wallets/wallet-transactions-screen.h"
#include "screens/wallets/withdraw-dialog.h"
#include "state/submit.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/centred-column.h"
#include "widgets/clear-layout.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/outcome-notes.h"
#include "widgets/page-header.h"
#include "widgets/painted-button.h"
#include "widgets/scroll-column.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/tint-badge.h"

namespace talvix {

namespace {
// Given to both the page header and the scroll column, so that the two share one width limit.
constexpr int kMaxWidth = 900;
constexpr int kDockRoom = 110;
// The origin tag is green for a custodial wallet and grey for a watch-only one.
const QColor kDepositGreen(0xFF00E5A0);
const QColor kWatchGrey(0xFF8B95A5);

// A small coloured tag: the network, the origin.
class Tag : public QWidget
{
public:
    // The text cannot change later, so it is measured once here. The 14 extra pixels leave 7 on
    // each side of the centred text: a text 33.2 wide gives 34 + 14 = 48.
    Tag(const QString &text, const QColor &colour) : _text(text), _colour(colour)
    {
        // The text is painted by hand, so a screen reader would find nothing here without a role
        // and a name.
        setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(text);
        const QFontMetricsF metrics(font());
        setFixedSize(qCeil(metrics.horizontalAdvance(text)) + 14, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The fill is the text's own colour at 14 % opacity, so one colour per tag is enough.
        p.setBrush(AppColors::withOpacity(_colour, 0.14));
        drawRoundedRectInBands(p, QRectF(rect()), 6);
        p.setFont(font());
        p.setPen(_colour);
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    // Hides QWidget::font() inside this class. The constructor measures with it and paintEvent()
    // draws with it; if the two used different fonts, the text would no longer fit the fixed size.
    static QFont font() { return TextView::font(11, QFont::DemiBold); }

    QString _text;
    QColor _colour;
};

// One stored wallet. A tap on the card opens its transactions; each icon runs only its own action.
class WalletCard : public PaintedButton
{
public:
    // Builds the whole card from one wallet. Nothing updates it afterwards: a changed wallet gets
    // a new card from `WalletsScreen::_refresh()`.
    WalletCard(const Wallet &wallet, WalletsScreen *screen)
    {
        setObjectName(QStringLiteral("walletCard-") + wallet.id);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the card but a mouse click does not focus it, so clicking does not leave the
        // focus border behind.
        setFocusPolicy(Qt::TabFocus);
        // A missing label and an empty one count the same. `*wallet.label` is reached only after
        // the test has shown that there is a value.
        const QString label =
            wallet.label.value_or(QString()).isEmpty() ? QStringLiteral("Unnamed wallet") : *wallet.label;
        // Unnamed wallets are told apart by their address.
        const QString named = wallet.label.value_or(QString()).isEmpty()
                                  ? label + QLatin1Char(' ') + wallet.shortAddress()
                                  : label;
        const QString origin =
            wallet.isCustodial() ? QStringLiteral("Deposit") : QStringLiteral("Watch-only");
        setAccessibleName(
            QStringList{label, wallet.network, origin, wallet.shortAddress()}.join(QStringLiteral(", ")));
        setAccessibleDescription(QStringLiteral("Opens the wallet's transactions"));
        // The lambda copies the wallet, because the list it came from can be replaced by a reload.
        // With the screen as context object, the connection ends together with the screen.
        connect(this, &QAbstractButton::clicked, screen,
                [screen, wallet] { screen->openTransactions(wallet); });

        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 10, 14);
        row->setSpacing(14);
        row->addWidget(new TintBadge(TintBadge::Glyph::icon, QStringLiteral("account_balance_wallet"),
                                     WalletsScreen::networkColorFor(wallet.network), 40, 20));

        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        auto *firstLine = new QHBoxLayout;
        firstLine->setSpacing(8);
        auto *name = new TextView(label, TextView::font(15, QFont::DemiBold),
                                  [](const AppColors &c) { return c.text(); });
        name->setObjectName(QStringLiteral("walletLabel"));
        firstLine->addWidget(name, 0);
        firstLine->addWidget(new Tag(wallet.network, WalletsScreen::networkColorFor(wallet.network)));
        firstLine->addWidget(new Tag(origin, wallet.isCustodial() ? kDepositGreen : kWatchGrey));
        firstLine->addStretch(1);
        texts->addLayout(firstLine);
        auto *address = new TextView(wallet.shortAddress(), TextView::monoFont(12),
                                     [](const AppColors &c) { return c.text(0.5); });
        address->setObjectName(QStringLiteral("walletAddress"));
        texts->addWidget(address);
        // The texts take all the spare width, which pushes the action buttons to the right edge.
        row->addLayout(texts, 1);

        auto *actions = new QHBoxLayout;
        actions->setSpacing(2);
        row->addLayout(actions);
        // Every card has these buttons: each names its wallet.
        const auto action = [&](const QString &icon, const QString &tooltip, const QString &name,
                                const QString &objectName, std::function<QColor(const AppColors &)> colour,
                                std::function<void()> run) {
            auto *button = new IconButton(icon, 18, tooltip);
            // The tooltip stays short while the spoken name tells the cards apart: "Delete %1"
            // becomes "Delete Savings", or "Delete Unnamed wallet" followed by the short address.
            button->setAccessibleName(name.arg(named));
            button->setObjectName(objectName);
            button->setColourRole(std::move(colour));
            // Each `run` owns what it needs through its captures. The helper itself captures by
            // reference and is valid only inside this constructor.
            connect(button, &QAbstractButton::clicked, screen, std::move(run));
            actions->addWidget(button);
        };
        // Wraps a colour that does not depend on the theme in the function form that
        // `setColourRole()` takes. `neutral` below does read the theme's colours.
        const auto fixed = [](const QColor &colour) {
            return [colour](const AppColors &) { return colour; };
        };
        const auto neutral = [](const AppColors &c) { return c.text(0.4); };
        // Sending is offered for custodial wallets only: they get six buttons, a watch-only wallet
        // the four below.
        if (wallet.isCustodial()) {
            action(QStringLiteral("call_made"), QStringLiteral("Withdraw"),
                   QStringLiteral("Withdraw from %1"), QStringLiteral("withdrawButton"),
                   fixed(AppColors::warning()), [screen, wallet] { detach(screen->openWithdraw(wallet)); });
            action(QStringLiteral("swap_horiz"), QStringLiteral("Transfer"),
                   QStringLiteral("Transfer from %1"), QStringLiteral("transferButton"),
                   fixed(AppColors::gain()), [screen, wallet] { detach(screen->openTransfer(wallet)); });
        }
        action(QStringLiteral("receipt_long"), QStringLiteral("Transactions"),
               QStringLiteral("Transactions of %1"), QStringLiteral("transactionsButton"),
               fixed(AppColors::accent()), [screen, wallet] { screen->openTransactions(wallet); });
        action(QStringLiteral("content_copy"), QStringLiteral("Copy address"),
               QStringLiteral("Copy address of %1"), QStringLiteral("copyAddressButton"), neutral,
               [screen, wallet] { screen->copyAddress(wallet); });
        action(QStringLiteral("edit"), QStringLiteral("Rename"), QStringLiteral("Rename %1"),
               QStringLiteral("renameButton"), neutral,
               [screen, wallet] { detach(screen->openRenameDialog(wallet)); });
        action(QStringLiteral("delete_outline"), QStringLiteral("Delete"), QStringLiteral("Delete %1"),
               QStringLiteral("deleteButton"), fixed(AppColors::loss()),
               [screen, wallet] { detach(screen->confirmDelete(wallet)); });
    }

    // Both size hints use the layout without a null test, so the constructor has to install one.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        QPainter p(this);
        // Focus wins over hover for the border: accent at 60 % when focused, else the text colour
        // at 14 % under the mouse and 6 % at rest.
        const bool lit = underMouse() || hasFocus();
        paintBorderedBox(p, rect(), colors.surface(),
                         hasFocus() ? AppColors::withOpacity(AppColors::accent(), 0.6)
                                    : colors.text(lit ? 0.14 : 0.06),
                         14);
    }
    // paintEvent() reads the hover state through underMouse(), so entering and leaving each have
    // to ask for a repaint or the border would keep its old shade.
    void enterEvent(QEnterEvent *event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
};
} // namespace

// The order matters: `_refresh()` uses the subtitle, the chart, the card layout and the body, so
// all four must exist before it runs here, and before the load starts, whose callbacks run it
// again.
WalletsScreen::WalletsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("walletsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildTopBar());

    auto *scroll = new ScrollColumn(kMaxWidth);
    scroll->setObjectName(QStringLiteral("walletsScroll"));
    scroll->centred()->setBottomGap(kDockRoom);
    _columnLayout = scroll->column();
    _columnLayout->setSpacing(20);
    _columnLayout->setContentsMargins(0, 4, 0, 0);
    _chart = new WalletChart({});
    _columnLayout->addWidget(_chart);

    auto *cards = new QWidget;
    _cards = new QVBoxLayout(cards);
    _cards->setContentsMargins(0, 0, 0, 0);
    _cards->setSpacing(12);
    _body = new LoadStateView(cards);
    _body->setObjectName(QStringLiteral("walletsBody"));
    // While there is no list, the body shows the state of the load. Once a list has arrived,
    // `_refresh()` switches it to the empty notice or to the cards.
    _body->follow(_list);
    _list.onFailure([this](const ApiFailure &failure) {
        // A refusal says there is no list; a load without a readable reply keeps the one shown.
        if (failure.kind == ApiFailureKind::refused || failure.kind == ApiFailureKind::signedOut) {
            // With the value gone, `_refresh()` returns to the neutral subtitle, an empty chart
            // and no cards. Other kinds of failure leave `_wallets` as it was.
            _wallets.reset();
            _refresh();
        }
    });
    _columnLayout->addWidget(_body);
    // Keeps the chart and the cards together at the top when they are shorter than the view.
    _columnLayout->addStretch(1);
    layout->addWidget(scroll, 1);

    // Nothing is loaded yet, so this sets the neutral subtitle.
    _refresh();
    _list.start();
    // Fills the network cache, so that the add dialog opens with the service's networks.
    detach(_service.supportedNetworks());
}

// Also fills `_header`, `_subtitle` and `_addButton`, which `_refresh()` and `_applyCompact()` use
// without a null test, so it must run before either of them.
QWidget *WalletsScreen::_buildTopBar()
{
    _header = new PageHeader(QStringLiteral("Wallets"), kMaxWidth);
    _header->setObjectName(QStringLiteral("walletsTopBar"));
    _subtitle = _header->subtitle();
    _subtitle->setObjectName(QStringLiteral("walletsSubtitle"));
    _addButton =
        new TextButton(QStringLiteral("Add wallet"), QStringLiteral("add"), TextButton::Style::filled);
    _addButton->setObjectName(QStringLiteral("addWalletButton"));
    _addButton->setPixelSize(15);
    connect(_addButton, &QAbstractButton::clicked, this, [this] { detach(openAddDialog()); });
    _header->addControl(_addButton);
    return _header;
}

// Brings everything on show in line with `_wallets`, which has three states: no value, an empty
// list, or a list with wallets. Cards are recreated and not updated, so no pointer to a card may
// be kept across a call.
void WalletsScreen::_refresh()
{
    if (_wallets) {
        const auto count = _wallets->size();
        // The plural depends on the count: 1 gives "1 wallet added", while 0 and 3 give "0 wallets
        // added" and "3 wallets added".
        _subtitle->setText(
            QStringLiteral("%1 wallet%2 added").arg(count).arg(count == 1 ? QString() : QStringLiteral("s")));
    } else {
        _subtitle->setText(QStringLiteral("Your crypto addresses"));
    }
    _chart->setWallets(_wallets.value_or(QList<Wallet>()));

    // Comes before the early return, so that cards from an earlier list also go when the list was
    // refused.
    clearLayout(_cards);
    if (!_wallets) // the list's load shows its state
        return;
    if (_wallets->isEmpty()) {
        _body->showEmpty(
            QStringLiteral("account_balance_wallet"), QStringLiteral("No wallets yet"),
            QStringLiteral("Add an ERC20 or TRC20 address you own,\nor generate a fresh deposit wallet."));
    } else {
        // as_const keeps the loop from detaching the shared QList, which would copy it for
        // nothing.
        for (const Wallet &wallet : std::as_const(*_wallets)) {
            auto *card = new WalletCard(wallet, this);
            _cards->addWidget(card);
            card->show(); // at once, also when the list is already on screen
            // The wallet's sends kept from the last session, until the user has seen what came of them.
            auto *outcomes = new OutcomeNotes(QStringLiteral("wallet/") + wallet.id + QLatin1Char('/'));
            outcomes->setContentsMargins(16, 0, 10, 0); // in line with the card's content
            _cards->addWidget(outcomes);
        }
        _body->showContent();
    }
}

QCoro::Task<> WalletsScreen::openAddDialog()
{
    QPointer self(this);
    QCoro::Task<bool> adding = showWalletFormDialog(this);
    const bool added = co_await std::move(adding);
    // `load()` is a member, so the screen must still exist. A dialog closed without adding a
    // wallet causes no reload.
    if (self && added)
        co_await load();
}

void WalletsScreen::openTransactions(const Wallet &wallet)
{
    // Without a navigator above the screen, the tap does nothing.
    if (Navigator *navigator = Navigator::of(this)) {
        auto *route = new PageRoute(new WalletTransactionsScreen(wallet));
        detach(navigator->push(route));
    }
}

void WalletsScreen::copyAddress(const Wallet &wallet)
{
    // Copies the full address, although the card shows only the shortened one.
    QGuiApplication::clipboard()->setText(wallet.address);
    AppToast::success(QStringLiteral("Address copied to clipboard"));
}

// The wallet is taken by value so that it lives in the coroutine. A reference would point into the
// clicked button's lambda, which goes away when a reload rebuilds the cards.
QCoro::Task<> WalletsScreen::openRenameDialog(Wallet wallet)
{
    QPointer self(this);
    const bool renamed = co_await showRenameWalletDialog(this, wallet);
    if (self && renamed)
        co_await load();
}

// Waits twice, for the confirmation and for the service, and tests `self` after each. The wallet
// is not taken out of `_wallets` here: its card goes when the reload brings a list without it.
QCoro::Task<> WalletsScreen::confirmDelete(Wallet wallet)
{
    QPointer self(this);
    const bool confirmed = co_await showDeleteWalletDialog(this, wallet);
    if (!self || !confirmed)
        co_return;
    const ApiResult<> removed = co_await _service.remove(wallet.id);
    if (!self)
        co_return;
    // Has to come before the general failure branch, which would report an error for a delete that
    // may have worked.
    if (!removed && removed.failure().kind == ApiFailureKind::noReply) {
        // It may have gone all the same: the list shows whether it did.
        co_await load();
        co_return;
    }
    // Here the service did answer and the wallet is still stored as far as is known, so its reason
    // is shown and the list is not reloaded.
    if (!removed) {
        AppToast::error(removed.failure().text);
        co_return;
    }
    AppToast::success(QStringLiteral("Wallet deleted"));
    co_await load();
}

// Hands the dialog's result to `_afterSend()`. Unlike the add, rename and delete actions, it does
// not reload the list.
QCoro::Task<> WalletsScreen::openWithdraw(Wallet wallet)
{
    QPointer self(this);
    const SendResult result = co_await showWithdrawDialog(this, wallet);
    if (self)
        _afterSend(result, QStringLiteral("Withdrawal sent · "));
}

QCoro::Task<> WalletsScreen::openTransfer(Wallet wallet)
{
    QPointer self(this);
    // A copy taken before the wait, so a reload meanwhile does not change it under the dialog. It
    // is empty when no list has been loaded.
    const QList<Wallet> wallets = _wallets.value_or(QList<Wallet>());
    const SendResult result = co_await showTransferDialog(this, wallet, wallets);
    if (self)
        _afterSend(result, QStringLiteral("Transfer sent · "));
}

void WalletsScreen::_afterSend(const SendResult &result, const QString &sent)
{
    // A dialog that ended without a reply has nothing to announce, so no toast appears.
    if (result.reply)
        AppToast::success(Submit::noted(sent + txShort(*result.reply), result.note));
}

// The short form has 8 + 1 + 6 = 15 characters, so anything shorter would only grow and stays
// whole. "0x1234567890abcdef" becomes "0x123456…abcdef". Without a "txHash" string in the reply
// the result is empty.
QString WalletsScreen::txShort(const QJsonObject &result)
{
    const QString hash = result.value(QStringLiteral("txHash")).toString();
    return hash.size() < 15 ? hash : hash.left(8) + QChar(0x2026) + hash.right(6);
}

// Letter case does not matter: "bsc" and "BSC" give the same colour. The card's badge and its
// network tag both take their colour from here.
QColor WalletsScreen::networkColorFor(const QString &network)
{
    const QString code = network.toUpper();
    if (code == QLatin1String("ERC20"))
        return QColor(0xFF7B9CF4);
    if (code == QLatin1String("BSC"))
        return QColor(0xFFF0B90B);
    if (code == QLatin1String("POLYGON"))
        return QColor(0xFF8247E5);
    if (code == QLatin1String("BASE"))
        return QColor(0xFF0052FF);
    // Used for every code not matched above, TRC20 and an empty one included.
    return QColor(0xFFFF5C5C);
}

void WalletsScreen::_applyCompact()
{
    // The button is restyled only when `fitWindow()` returns true, not on each resize step. The 15
    // matches the size set in `_buildTopBar()`.
    if (_header->fitWindow(this))
        _addButton->setPixelSize(_header->isCompact() ? 13 : 15);
}

void WalletsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyCompact();
}

} // namespace talvix
