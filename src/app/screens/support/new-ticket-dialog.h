#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "services/support/support.service.h"
#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;
class TextArea;
class TextView;

// Opens a support ticket: a subject, one of five categories and a first message. Closes with true once the
// ticket exists.
class NewTicketDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit NewTicketDialog(QWidget *parent = nullptr);

private:
    void _refresh();
    QCoro::Task<> _submit();

    SupportService _service;
    QString _category = QStringLiteral("general");
    bool _submitting = false;
    std::optional<QString> _error;

    InputField *_subject;
    TextArea *_message;
    TextView *_errorText;
    PrimaryButton *_submitButton;
};

// Opens the dialog over `from`: true once a ticket was created.
QCoro::Task<bool> showNewTicketDialog(QWidget *from);

} // namespace talvix
