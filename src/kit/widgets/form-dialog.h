#pragma once

#include <QVariant>

#include "widgets/dialog-panel.h"
#include "widgets/form-submit.h"

namespace talvix {

// An in-window dialog holding one form: the form's send (which takes the panel's size again as its error
// comes and goes) and the close of the dialog's route.
class FormDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit FormDialog(int maxWidth, qreal maxHeightShare = 1.0, QWidget *parent = nullptr);

    FormSubmit &form() { return *_form; }

protected:
    // Closes the route the dialog stands on, giving `result` to whoever opened it.
    void closeWith(const QVariant &result);

private:
    FormSubmit *_form;
};

} // namespace talvix
