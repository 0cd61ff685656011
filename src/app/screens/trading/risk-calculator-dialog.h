#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

#include <optional>

class QAbstractButton;

namespace talvix {

class InputField;
class TextView;

// What the risk calculator works out from its six numbers and the side.
struct RiskFigures
{
    double distance = 0;          // |entry − stop|
    double stopPct = 0;           // the distance as a share of the entry, in percent
    double riskAmount = 0;        // account × risk %
    double units = 0;             // riskAmount over the distance
    double notional = 0;          // units × entry
    std::optional<double> margin; // notional over the leverage, with a leverage
    std::optional<double> rr;     // reward over risk, with a target
    std::optional<double> profit; // at the target
    bool stopWarn = false;        // the stop on the wrong side of the entry
    bool targetWarn = false;      // the target on the wrong side
    bool valid = false;           // account, risk, entry and stop above 0, and a distance
    bool over = false;            // the margin above the account
};

// Sizes a trade from a risk budget: the account, the share of it to risk, the entry and the stop, and
// optionally a target and a leverage. Computes on the spot and sends nothing.
class RiskCalculatorDialog : public DialogPanel
{
    Q_OBJECT
public:
    // `account` and `entry` prefill their fields when above 0; `quoteAsset` follows every money amount.
    RiskCalculatorDialog(std::optional<double> account, std::optional<double> entry, QString quoteAsset,
                         QWidget *parent = nullptr);

    static RiskFigures compute(double account, double risk, double entry, double stop, double target,
                               double leverage, bool isLong);
    // A field's text, trimmed and without ",", as a number; 0 when it is none.
    static double num(const QString &text);

private:
    InputField *_field(QList<QWidget *> &row, const QString &label, const QString &suffix,
                       const QString &name);
    QWidget *_buildResults();
    void _recompute();

    QString _quoteAsset;
    bool _isLong = true;
    QAbstractButton *_long;
    QAbstractButton *_short;
    InputField *_account;
    InputField *_risk;
    InputField *_entry;
    InputField *_stop;
    InputField *_target;
    InputField *_leverage;
    QWidget *_stopHint;
    TextView *_stopHintText;
    TextView *_invalid;
    QWidget *_results;
    TextView *_size;
    TextView *_notional;
    TextView *_riskValue;
    TextView *_stopDistance;
    QWidget *_marginRow;
    TextView *_marginLabel;
    TextView *_marginValue;
    QWidget *_rrRow;
    TextView *_rrValue;
    QWidget *_profitRow;
    TextView *_profitValue;
    QWidget *_overHint;
    TextView *_overHintText;
};

// Opens the risk calculator over `context` and completes when it closes.
QCoro::Task<> showRiskCalculator(QWidget *context, std::optional<double> account, std::optional<double> entry,
                                 QString quoteAsset);

} // namespace talvix
