#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "services/support/support.service.h"
#include "widgets/form-dialog.h"

namespace talvix {

class InputField;
class TextArea;

// Opens a support ticket: a subject, one of five categories and a first message. Closes with true once the
// ticket exists.
class NewTicketDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit NewTicketDialog(QWidget *parent = nullptr);

private:
    QCoro::Task<> _submit();
    // The service made the ticket: said, and the dialog closes.
    void _created();

    SupportService _service;
    QString _category = QStringLiteral("general");

    InputField *_subject;
    TextArea *_message;
};

// Opens the dialog over `from`: true once a ticket was created.
QCoro::Task<bool> showNewTicketDialog(QWidget *from);

} // namespace talvix
