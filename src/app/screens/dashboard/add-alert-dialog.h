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
// typed when it refused. `known` are the alerts shown when it opened: one that its reply lost is the one
// among the alerts that is not one of them.
class AddAlertDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit AddAlertDialog(QList<PriceAlert> known = {}, QWidget *parent = nullptr);

private:
    QCoro::Task<> _save();

    // A decimal number as typed (a sign, digits with a point, an exponent); none for anything else.
    static std::optional<double> _readPrice(const QString &text);

    QStringList _known;
    InputField *_symbol = nullptr;
    InputField *_target = nullptr;
    InputField *_note = nullptr;
};

// Opens the dialog over `from`, which shows the `known` alerts; true once an alert was made.
QCoro::Task<bool> showAddAlertDialog(QWidget *from, QList<PriceAlert> known);

} // namespace talvix
