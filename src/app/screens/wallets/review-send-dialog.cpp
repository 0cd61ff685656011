/*
 * Lays out what is about to be sent and asks for a final yes. The dialog sends nothing itself:
 * "Confirm & send" pops its route with true, "Cancel" with false, and the caller acts on the
 * answer.
 */
#include "review-send-dialog.h"

#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/dialog-helpers.h"
#include "widgets/navigator.h"
#include "widgets/note-box.h"
#include "widgets/primary-button.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"

namespace talvix {

// Everything from `review` is copied into the widgets' texts here, so the struct need not outlive
// the constructor.
ReviewSendDialog::ReviewSendDialog(const ReviewSend &review, QWidget *parent) : DialogPanel(400, 1.0, parent)
{
    setObjectName(QStringLiteral("reviewSendDialog"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogHeading(QStringLiteral("Confirm withdrawal")));
    column->addSpacing(18);
    // Shows the amount exactly as typed, followed by the symbol: "0.10" and "ETH" read "0.10 ETH",
    // without rounding or reformatting.
    column->addWidget(reviewRow(QStringLiteral("Amount"),
                                review.amountText + QLatin1Char(' ') + review.symbol,
                                QStringLiteral("reviewAmount")));
    column->addSpacing(10);
    column->addWidget(reviewRow(QStringLiteral("Network"), review.network, QStringLiteral("reviewNetwork")));
    column->addSpacing(18);
    column->addWidget(fieldCaption(QStringLiteral("TO ADDRESS")));
    column->addSpacing(8);
    column->addWidget(addressBox(review.address, QStringLiteral("reviewAddress")));
    column->addSpacing(16);
    // Whether the address is new changes only the wording; icon, colour and the confirm button are
    // the same in both cases.
    auto *warning =
        new NoteBox(QStringLiteral("warning_amber"), AppColors::warning(),
                    review.isNewAddress
                        ? QStringLiteral("First time sending to this address. Check every character — crypto "
                                         "transfers are irreversible.")
                        : QStringLiteral("This transfer is irreversible. Confirm the address is correct."));
    warning->setObjectName(QStringLiteral("reviewWarning"));
    column->addWidget(warning);
    column->addSpacing(20);

    auto *confirm = new PrimaryButton(QStringLiteral("Confirm & send"));
    confirm->setObjectName(QStringLiteral("reviewConfirm"));
    // Confirming just closes the dialog with true; outside a navigator the tap has no effect.
    connect(confirm, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this), true);
    });
    auto *buttons = cancelAndConfirm(this, confirm, QStringLiteral("reviewCancel"));
    column->addLayout(buttons);
    setBody(body);
}

// The attempt is only passed on to askDialog() and plays no part in what the dialog shows.
QCoro::Task<bool> showReviewSendDialog(QWidget *dialog, ReviewSend review, const SubmitAttempt &attempt)
{
    return askDialog(dialog, new ReviewSendDialog(review), attempt);
}

} // namespace talvix
