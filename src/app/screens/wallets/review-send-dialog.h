#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

namespace talvix {

class SubmitAttempt;

// What a withdrawal is about to send, for the review.
struct ReviewSend
{
    QString address;
    QString amountText; // as typed
    bool isNewAddress = false;
    QString network;
    QString symbol;
};

// The last look at a withdrawal: amount, network and the whole address, with a warning that is stronger
// for an address never sent to before.
class ReviewSendDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit ReviewSendDialog(const ReviewSend &review, QWidget *parent = nullptr);
};

// Opens the review over `dialog` for the send's `attempt`; true on "Confirm & send", false otherwise.
QCoro::Task<bool> showReviewSendDialog(QWidget *dialog, ReviewSend review, const SubmitAttempt &attempt);

} // namespace talvix
