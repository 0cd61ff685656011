#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "services/exchange/exchange-models.h"
#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

class InputField;

// Sets a new take-profit, stop-loss or both on one open position: checks them against the side and the
// current price, sends them, and closes with true once the service took them.
class TpSlEditor : public FormDialog
{
    Q_OBJECT
public:
    TpSlEditor(QString connectionId, ExchangePosition position, QWidget *parent = nullptr);

    // The mark price, else the entry price.
    static double ref(const ExchangePosition &position);
    // The first rule the values break, in order: the take-profit, the stop-loss, neither given. A value of
    // 0 counts as not given.
    static std::optional<QString> validate(std::optional<double> tp, std::optional<double> sl, bool isLong,
                                           double ref);
    QCoro::Task<> save();

private:
    InputField *_priceField(const QString &label, const QColor &colour, const QString &name, double value);

    QString _connectionId;
    ExchangePosition _position;
    InputField *_tp;
    InputField *_sl;
};

// Opens the editor over `context`: true when new targets were saved, false when it was cancelled or
// dismissed.
QCoro::Task<bool> showTpSlEditor(QWidget *context, QString connectionId, ExchangePosition position);

} // namespace talvix
