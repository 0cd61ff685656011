#pragma once

#include <QList>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "services/markets/market-models.h"
#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

class InputField;

// "New Price Alert": an asset symbol, a target price in US dollars and an optional note. Checks both before
// it sends anything; closes with true once the service made the alert, and stays open with the inputs as
// typed when it refused. An alert whose reply was lost is one among the user's alerts that was not there
// before it; one whose outcome is not known is the user's, so the dialog opened again looks for it first.
class AddAlertDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit AddAlertDialog(QWidget *parent = nullptr);

private:
    QCoro::Task<> _save();

    // A decimal number as typed (a sign, digits with a point, an exponent); none for anything else.
    static std::optional<double> _readPrice(const QString &text);

    InputField *_symbol = nullptr;
    InputField *_target = nullptr;
    InputField *_note = nullptr;
};

// Opens the dialog over `from`; true once an alert was made.
QCoro::Task<bool> showAddAlertDialog(QWidget *from);

} // namespace talvix
