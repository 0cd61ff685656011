#pragma once

#include <QCoro/QCoroTask>

#include "services/shell/export.service.h"
#include "widgets/painted-button.h"

#include <functional>

namespace talvix {

class ProgressRing;

// The download icon that runs a table's export: a spinner while it runs (taps do nothing then), and a
// toast with the saved file's name or the error. A button closed meanwhile shows nothing; the export
// itself goes on.
class ExportButton : public PaintedButton
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<ExportResult>()>;

    ExportButton(Action action, int size, QWidget *parent = nullptr);

    // What it exports, for screen readers where a screen has several: "Export Holdings to Excel".
    void setSubject(const QString &subject);

    bool isBusy() const { return _busy; }
    // What a tap runs. A failure of the action is passed on once the button is at rest again.
    QCoro::Task<> tap();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setBusy(bool busy);

    Action _action;
    int _size;
    bool _busy = false;
    bool _hovered = false;
    ProgressRing *_spinner;
};

} // namespace talvix
