/*
 * Builds the question and reports the answer through the navigator: "Delete" pops the dialog's
 * route with true, "Cancel" with false, and askDialog() turns that result into the bool of the
 * returned task.
 */
#include "delete-wallet-dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/dialog-helpers.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

// The wallet is only read while the texts are built, so the dialog keeps no reference to it.
DeleteWalletDialog::DeleteWalletDialog(const Wallet &wallet, QWidget *parent) : DialogPanel(380, 1.0, parent)
{
    setObjectName(QStringLiteral("deleteWalletDialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogHeading(QStringLiteral("Delete wallet?")));
    column->addSpacing(10);
    // A missing label and an empty one both fall back to the short address. The label is
    // dereferenced only after it proved to hold text.
    const QString name = wallet.label.value_or(QString()).isEmpty() ? wallet.shortAddress() : *wallet.label;
    auto *text = new TextView(
        QStringLiteral("\"%1\" and all of its stored transactions will be removed. This cannot be undone.")
            .arg(name),
        TextView::font(14), [](const AppColors &c) { return c.text(0.7); }, 6);
    text->setObjectName(QStringLiteral("deleteText"));
    column->addWidget(text);
    column->addSpacing(22);

    auto *confirm = new PrimaryButton(QStringLiteral("Delete"));
    confirm->setObjectName(QStringLiteral("deleteConfirm"));
    confirm->setFill(AppColors::loss());
    // Only the answer leaves the dialog here; nothing is deleted. Outside a navigator the tap does
    // nothing.
    connect(confirm, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), true);
    });
    auto *buttons = cancelAndConfirm(this, confirm, QStringLiteral("deleteCancel"));
    column->addLayout(buttons);
    setBody(body);
}

QCoro::Task<bool> showDeleteWalletDialog(QWidget *screen, Wallet wallet)
{
    return askDialog(screen, new DeleteWalletDialog(wallet));
}

} // namespace talvix
