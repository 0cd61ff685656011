#pragma once

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

namespace talvix {

class Navigator;

// A question before an action that cannot be undone: a title, a line of text, "Cancel" and the action in
// red.
class ConfirmDialog : public DialogPanel
{
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &text, const QString &action,
                  QWidget *parent = nullptr);
};

// Asks over `view`'s navigator; true only when the action was chosen ("Cancel" and a click outside give
// false).
QCoro::Task<bool> confirmAction(QWidget *view, QString title, QString text, QString action);
// The same over `navigator` itself (the root one); false without one.
QCoro::Task<bool> confirmOn(Navigator *navigator, QString title, QString text, QString action);

} // namespace talvix
