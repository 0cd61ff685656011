/*
 * Builds the form for a new support ticket and sends it. _submit() claims an attempt, checks the
 * fields and passes the form both the request and a Reconcile, which tells how to find the ticket
 * among the user's own when the outcome of the send is unknown. A ticket made now and one found on
 * reopening both end in _created(), which closes the dialog with true; the close button gives
 * false.
 */
#include "new-ticket-dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/json-reader.h"
#include "services/shared-texts.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/choice-chip.h"
#include "widgets/dialog-helpers.h"
#include "widgets/flow-layout.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/primary-button.h"
#include "widgets/text-area.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// The key goes to the service and is compared with a ticket's category; the label is only shown on
// the chip.
struct Category
{
    QString key;
    QString label;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. One key must equal the initial _category, or no chip starts out checked.
const QList<Category> &categories()
{
    static const QList<Category> all{
        {QStringLiteral("general"), QStringLiteral("General")},
        {QStringLiteral("account"), QStringLiteral("Account")},
        {QStringLiteral("billing"), QStringLiteral("Billing")},
        {QStringLiteral("technical"), QStringLiteral("Technical")},
        {QStringLiteral("exchange"), QStringLiteral("Exchange")},
    };
    return all;
}

// A ticket a send opened: new among the user's tickets, under `subject` and `category`, its first message
// `message`.
Reconcile<Ticket> ticketReconcile(QString category, QString message, QString subject)
{
    Reconcile<Ticket> reconcile;
    reconcile.what = QStringLiteral("ticket");
    // Captures copies, because the lookup can run long after this function has returned.
    reconcile.look = [=] {
        // The match is made against the texts as JsonReader::shown() gives them, each under its
        // own length limit, not against the raw input.
        const QString shownSubject = JsonReader::shown(subject, JsonReader::kLineLength);
        const QString shownMessage = JsonReader::shown(message, JsonReader::kParagraphLength);
        const auto match = [=](const Ticket &ticket) -> std::optional<Ticket> {
            // All three must agree: the same subject and category with another first message is a
            // different ticket. The empty test has to come before first(), which needs a non-empty
            // list.
            if (ticket.subject != shownSubject || ticket.category != category || ticket.messages.isEmpty() ||
                ticket.messages.first().body != shownMessage)
                return std::nullopt;
            return ticket;
        };
        const auto list = [](const TicketPage &page) { return page.data; };
        const auto key = [](const Ticket &ticket) { return ticket.id; };
        // Listed by their latest message: a page of them need not hold the newest ticket.
        return lookInPage<Ticket>(SupportService().myTickets(), Extent::part, list, key, match);
    };
    reconcile.sent = QJsonObject{{QStringLiteral("category"), category},
                                 {QStringLiteral("subject"), subject},
                                 {QStringLiteral("message"), message}};
    return reconcile;
}
} // namespace

NewTicketDialog::NewTicketDialog(QWidget *parent) : FormDialog(440, 0.9, parent)
{
    setObjectName(QStringLiteral("newTicketDialog"));
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("newTicketClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    setHeader(dialogHeader(nullptr, QStringLiteral("New ticket"), close, 17, QFont::Bold));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    TextView *errorLine = FormSubmit::errorLine(QStringLiteral("newTicketError"));
    // The form reports its errors in this line, which stands above the fields.
    form().setErrorView(errorLine);
    column->addWidget(errorLine);

    column->addWidget(fieldCaption(QStringLiteral("SUBJECT")));
    _subject = new InputField(QStringLiteral("Subject"), {}, QStringLiteral("Brief summary of the issue"));
    _subject->setDialogLook();
    _subject->edit()->setObjectName(QStringLiteral("ticketSubjectField"));
    focusWhenShown(_subject->edit());
    column->addWidget(_subject);
    column->addSpacing(8);

    column->addWidget(fieldCaption(QStringLiteral("CATEGORY")));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, 8, chips);
    // A button group is exclusive by default, so checking one chip unchecks the one before and
    // exactly one category stays chosen.
    auto *group = new QButtonGroup(this);
    for (const Category &category : categories()) {
        auto *chip = new ChoiceChip(category.label);
        chip->setObjectName(category.key + QStringLiteral("Category"));
        chip->setChecked(category.key == _category);
        group->addButton(chip);
        // The choice lives in _category, not in the chips: a click on "Billing" stores "billing",
        // and _submit() reads it from there.
        connect(chip, &QAbstractButton::clicked, this, [this, key = category.key] { _category = key; });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    column->addSpacing(8);

    column->addWidget(fieldCaption(QStringLiteral("MESSAGE")));
    _message =
        new TextArea(QStringLiteral("Message"), QStringLiteral("Describe your issue in detail…"), 5, 5);
    _message->edit()->setObjectName(QStringLiteral("ticketMessageField"));
    column->addWidget(_message);
    column->addSpacing(12);

    auto *submit = new PrimaryButton(QStringLiteral("Submit ticket"));
    submit->setObjectName(QStringLiteral("submitTicket"));
    submit->setCompact(46);
    form().setButton(submit);
    connect(submit, &QAbstractButton::clicked, this, [this] { detach(_submit()); });
    column->addWidget(submit);
    setBody(body);
    // A ticket whose outcome is not known is the user's: the dialog opened again looks for it first.
    form().setSubmit(Submit::of(QStringLiteral("tickets")));
    // Comes last, with the error line, the button and the Submit in place, since a ticket it finds
    // goes to _created() and closes the dialog.
    form().resume<Ticket>([this](const Ticket &) { _created(); });
}

void NewTicketDialog::_created()
{
    // Reached from a send and from a resumed lookup alike, so the user gets the same message in
    // both cases.
    AppToast::success(QStringLiteral("Ticket created — support will reply soon"));
    closeWith(true);
}

QCoro::Task<> NewTicketDialog::_submit()
{
    // Claimed before the fields are read; without an attempt nothing is checked or sent. The
    // attempt object lives until the coroutine ends, through the send as well.
    const SubmitAttempt go = co_await form().takes();
    if (!go)
        co_return;
    // Trimmed first, so a field of nothing but spaces counts as empty and the service gets the
    // text without outer spaces.
    const QString subject = _subject->text().trimmed();
    const QString message = _message->text().trimmed();
    if (subject.isEmpty() || message.isEmpty()) {
        form().showError(QStringLiteral("Please enter a subject and a message."));
        co_return;
    }
    // Copied before the send: a chip clicked while it runs changes neither the request nor the
    // lookup. Both must get the same three values, or the lookup would miss the ticket just made.
    const QString category = _category;
    const Reconcile<Ticket> reconcile = ticketReconcile(category, message, subject);
    const auto created = [this](const Ticket &) { _created(); };
    QCoro::Task<> creating = form().submit(_service.create(category, message, subject), reconcile, created);
    co_await std::move(creating);
}

QCoro::Task<bool> showNewTicketDialog(QWidget *from)
{
    // The answer is the value given to closeWith(): true from _created(), false from the close
    // button.
    return askDialog(from, new NewTicketDialog);
}

} // namespace talvix
