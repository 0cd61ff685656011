#include "new-ticket-dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDebug>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "screens/account/login-screen.h"
#include "screens/shell/dialog-helpers.h"
#include "services/shared-texts.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/choice-chip.h"
#include "widgets/flow-layout.h"
#include "widgets/form-focus.h"
#include "widgets/icon-button.h"
#include "widgets/input-field.h"
#include "widgets/navigator.h"
#include "widgets/primary-button.h"
#include "widgets/text-area.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
struct Category
{
    QString key;
    QString label;
};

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
} // namespace

NewTicketDialog::NewTicketDialog(QWidget *parent) : DialogPanel(440, 0.9, parent)
{
    setObjectName(QStringLiteral("newTicketDialog"));
    auto *close = new IconButton(QStringLiteral("close"), 20, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("newTicketClose"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->popRoute(Navigator::routeOf(this));
    });
    setHeader(dialogHeader(nullptr, QStringLiteral("New ticket"), close, 17, QFont::Bold));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _errorText = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 4);
    _errorText->setObjectName(QStringLiteral("newTicketError"));
    setAccessibleRole(_errorText, QAccessible::AlertMessage);
    column->addWidget(_errorText);

    column->addWidget(LoginScreen::_fieldLabel(QStringLiteral("SUBJECT")));
    _subject = new InputField(QStringLiteral("Subject"), {}, QStringLiteral("Brief summary of the issue"));
    _subject->setDialogLook();
    _subject->edit()->setObjectName(QStringLiteral("ticketSubjectField"));
    focusWhenShown(_subject->edit());
    column->addWidget(_subject);
    column->addSpacing(8);

    column->addWidget(LoginScreen::_fieldLabel(QStringLiteral("CATEGORY")));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, 8, chips);
    auto *group = new QButtonGroup(this);
    for (const Category &category : categories()) {
        auto *chip = new ChoiceChip(category.label);
        chip->setObjectName(category.key + QStringLiteral("Category"));
        chip->setChecked(category.key == _category);
        group->addButton(chip);
        connect(chip, &QAbstractButton::clicked, this, [this, key = category.key] { _category = key; });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    column->addSpacing(8);

    column->addWidget(LoginScreen::_fieldLabel(QStringLiteral("MESSAGE")));
    _message =
        new TextArea(QStringLiteral("Message"), QStringLiteral("Describe your issue in detail…"), 5, 5);
    _message->edit()->setObjectName(QStringLiteral("ticketMessageField"));
    column->addWidget(_message);
    column->addSpacing(12);

    _submitButton = new PrimaryButton(QStringLiteral("Submit ticket"));
    _submitButton->setObjectName(QStringLiteral("submitTicket"));
    _submitButton->setCompact(46);
    connect(_submitButton, &QAbstractButton::clicked, this, [this] { detach(_submit()); });
    column->addWidget(_submitButton);
    setBody(body);
    _refresh();
}

void NewTicketDialog::_refresh()
{
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    _errorText->setContentsMargins(0, 0, 0, _error ? 6 : 0);
    if (_error && isVisible())
        AccessibleAlerts::announce(_errorText, *_error);
    _submitButton->setBusy(_submitting);
    refit();
}

QCoro::Task<> NewTicketDialog::_submit()
{
    if (_submitting)
        co_return;
    const QString subject = _subject->text().trimmed();
    const QString message = _message->text().trimmed();
    if (subject.isEmpty() || message.isEmpty()) {
        _error = QStringLiteral("Please enter a subject and a message.");
        _refresh();
        co_return;
    }
    QPointer self(this);
    _submitting = true;
    _error.reset();
    _refresh();
    const QString category = _category;
    try {
        // Started outside the co_await: GCC 12 mishandles the temporaries of its arguments.
        QCoro::Task<ValueOrError<Ticket>> creating = _service.create(category, message, subject);
        const ValueOrError<Ticket> created = co_await std::move(creating);
        if (!self)
            co_return;
        if (created.value) {
            AppToast::success(QStringLiteral("Ticket created — support will reply soon"));
            if (Navigator *navigator = Navigator::of(this))
                navigator->popRoute(Navigator::routeOf(this), true);
            co_return;
        }
        _error = created.error;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Create ticket error:" << e.what();
        if (!self)
            co_return;
        _error = kConnectionErrorText;
    }
    _submitting = false;
    _refresh();
}

QCoro::Task<bool> showNewTicketDialog(QWidget *from)
{
    return askDialog(from, new NewTicketDialog);
}

} // namespace talvix
