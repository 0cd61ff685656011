#pragma once

#include <QCoro/QCoroTask>

#include "widgets/form-dialog.h"
#include "widgets/submit-gate.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;

// "New Price Alert": an asset symbol, a target price in US dollars and an optional note. Checks both before
// it sends anything; closes with true once the service made the alert, and stays open with the inputs as
// typed when it refused. After a send without a reply, `reloadAlerts` shows whether the alert was made
// before another goes out.
class AddAlertDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit AddAlertDialog(SubmitGate::Reload reloadAlerts, QWidget *parent = nullptr);

    bool isSaving() const { return _gate->isBusy(); }

private:
    QCoro::Task<> _save();
    void _showBusy(bool busy);

    // A decimal number as typed (a sign, digits with a point, an exponent); none for anything else.
    static std::optional<double> _readPrice(const QString &text);

    SubmitGate *_gate;
    InputField *_symbol = nullptr;
    InputField *_target = nullptr;
    InputField *_note = nullptr;
    PrimaryButton *_create = nullptr;
    QWidget *_cancel = nullptr;
};

// Opens the dialog over `from`, which shows the alerts through `reloadAlerts`; true once an alert was made.
QCoro::Task<bool> showAddAlertDialog(QWidget *from, SubmitGate::Reload reloadAlerts);

} // namespace talvix
