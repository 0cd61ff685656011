/*
 * Shows where to deposit for the asset and network chosen in the base card, and rebuilds that part
 * only when the choice changes. The base class supplies the selection and the layout;
 * _refreshContent() compares the selection with the one on display and swaps the panel made by
 * _addressPanel(). The panel is a snapshot of one network, whereas copy() reads the current
 * selection again when clicked.
 */
#include "deposit-address-card.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/number-text.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/dialog-helpers.h"
#include "widgets/fade-slide-in.h"
#include "widgets/flow-layout.h"
#include "widgets/note-box.h"
#include "widgets/qr-code-view.h"
#include "widgets/split-row.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

using namespace std::chrono_literals;

namespace {
constexpr int kQrSide = 168;
// From this width the details stand beside the QR code.
constexpr int kDetailsBesideFrom = 480;
} // namespace

DepositAddressCard::DepositAddressCard(QString connectionId, QWidget *parent)
    : AssetNetworkCard(std::move(connectionId),
                       {.title = QStringLiteral("Deposit"),
                        .subtitle = QStringLiteral("Receive crypto into this exchange account"),
                        .icon = QStringLiteral("south_west"),
                        .tone = AppColors::gain(),
                        .networksError = QStringLiteral("Could not fetch the deposit networks.")},
                       parent)
{
    setObjectName(QStringLiteral("depositAddressCard"));
    // Called here and not from the base constructor, since virtual calls reach this class's
    // overrides only once the base part is complete.
    _start();
}

QString DepositAddressCard::_pickerNote(const DepositNetwork &network) const
{
    // Zero means there is no minimum to tell, and gives an empty note.
    return network.minDeposit > 0 ? QStringLiteral("min ") + plainNumberText(network.minDeposit) : QString();
}

void DepositAddressCard::_refreshContent()
{
    const std::optional<DepositNetwork> network = selectedNetwork();
    // The zero character keeps the two parts apart: without it "AB" with "C" and "A" with "BC"
    // would give the same key. An empty key stands for no selection.
    const QString key = network ? depositInfo()->asset + QChar(0) + network->network : QString();
    // Nothing to do when the same pair is still on show, or when nothing was selected before and
    // nothing is now. The check of _panel lets a panel that was destroyed elsewhere be built again
    // under the same key.
    if (key == _panelKey && (_panel || key.isEmpty()))
        return;
    _panelKey = key;
    // Deleting the widget also takes it out of the layout and clears the QPointer; deleting a null
    // one does nothing. It comes before the return below, so losing the selection removes the old
    // address.
    delete _panel;
    if (!network)
        return;
    // A new asset or network enters afresh.
    _panel = new FadeSlideIn(_addressPanel(*network), 0ms, 380ms, 10);
    contentLayout()->addWidget(_panel);
}

// Returns a widget without a parent, which the caller must put into a wrapper or layout to have it
// owned. Without an address the result is a single line of text, with no QR code or copy button.
QWidget *DepositAddressCard::_addressPanel(const DepositNetwork &network)
{
    if (network.address.isEmpty()) {
        auto *none = new TextView(QStringLiteral("No address available on this network."), TextView::font(13),
                                  [](const AppColors &) { return AppColors::loss(); });
        none->setObjectName(QStringLiteral("noDepositAddress"));
        return none;
    }
    const QString asset = depositInfo()->asset;
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *qr = new QrCodeView(kQrSide);
    qr->setObjectName(QStringLiteral("depositQr"));
    qr->setText(network.address);

    auto *details = new QWidget;
    auto *lines = new QVBoxLayout(details);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    lines->addWidget(fieldCaption(QStringLiteral("DEPOSIT ADDRESS")));
    lines->addWidget(addressBox(network.address, QStringLiteral("depositAddress")));
    auto *copy = new TextButton(QStringLiteral("Copy address"), QStringLiteral("content_copy"),
                                TextButton::Style::filled);
    copy->setObjectName(QStringLiteral("copyAddressButton"));
    // The local button hides the method of the same name, so the slot needs its class name.
    connect(copy, &QAbstractButton::clicked, this, &DepositAddressCard::copy);
    lines->addWidget(copy, 0, Qt::AlignLeft);
    auto *facts = new QWidget;
    auto *chips = new FlowLayout(8, 8, facts);
    chips->addWidget(factChip(QStringLiteral("lan"), network.network, QStringLiteral("networkFact")));
    // The minimum and the memo get a chip only when the network has them; the network's own chip
    // is always there.
    if (network.minDeposit > 0)
        chips->addWidget(
            factChip(QStringLiteral("arrow_downward"),
                     QStringLiteral("Min ") + plainNumberText(network.minDeposit) + QLatin1Char(' ') + asset,
                     QStringLiteral("minimumFact")));
    if (!network.memo.isEmpty())
        chips->addWidget(factChip(QStringLiteral("sell"), QStringLiteral("Memo ") + network.memo,
                                  QStringLiteral("memoFact")));
    lines->addWidget(facts);
    // Takes up spare height so that the lines stay together at the top.
    lines->addStretch(1);

    auto *row = new SplitRow(qr, details, kDetailsBesideFrom, 20);
    row->setFirstNatural(true);
    row->setAlignments(Qt::AlignHCenter | Qt::AlignTop, Qt::AlignTop);
    column->addWidget(row);

    // A disabled network still shows its address and QR code; this text is what changes, from
    // which asset and network to use to a plain notice not to send.
    const QString warning =
        network.depositEnabled
            ? QStringLiteral("Send only ") + asset + QStringLiteral(" on the ") + network.network +
                  QStringLiteral(" network to this address — other assets may be lost.")
            : QStringLiteral("Deposits on ") + network.network +
                  QStringLiteral(
                      " are currently disabled by the exchange. Do not send funds to this address.");
    auto *note = new NoteBox(QStringLiteral("warning_amber"), AppColors::warning(), warning);
    note->setObjectName(QStringLiteral("depositWarning"));
    column->addWidget(note);
    return panel;
}

void DepositAddressCard::copy()
{
    // Without a selection it returns early, so neither the clipboard nor the toast is touched.
    const std::optional<DepositNetwork> network = selectedNetwork();
    if (!network)
        return;
    QGuiApplication::clipboard()->setText(network->address);
    AppToast::success(QStringLiteral("Deposit address copied"));
}

} // namespace talvix
