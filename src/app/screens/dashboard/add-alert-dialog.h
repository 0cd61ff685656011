#pragma once

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

class InputField;
class PrimaryButton;
class TextView;

// "New Price Alert": an asset symbol, a target price in US dollars and an optional note. Checks both before
// it sends anything; closes with true once the service made the alert, and stays open with the inputs as
// typed when it refused.
class AddAlertDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit AddAlertDialog(QWidget *parent = nullptr);

    bool isSaving() const { return _saving; }

    QCoro::Task<> _save();

    // A decimal number as typed (a sign, digits with a point, an exponent); none for anything else.
    static std::optional<double> _readPrice(const QString &text);

private:
    void _refresh();

    bool _saving = false;
    std::optional<QString> _error;
    InputField *_symbol = nullptr;
    InputField *_target = nullptr;
    InputField *_note = nullptr;
    TextView *_errorText = nullptr;
    PrimaryButton *_create = nullptr;
    QWidget *_cancel = nullptr;
};

// Opens the dialog over `from`; true once an alert was made.
QCoro::Task<bool> showAddAlertDialog(QWidget *from);

} // namespace talvix
