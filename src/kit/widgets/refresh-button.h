#pragma once

#include <QVariantAnimation>

#include <QCoro/QCoroTask>

#include "widgets/painted-button.h"

#include <functional>

namespace talvix {

// A refresh icon that runs an asynchronous action, spins while it runs and ignores taps meanwhile.
class RefreshButton : public PaintedButton
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    RefreshButton(Action action, qreal iconSize, QWidget *parent = nullptr);

    bool isBusy() const { return _busy; }
    // What a tap runs. A failure of the action is passed on once the icon is back at rest.
    QCoro::Task<> tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Action _action;
    qreal _iconSize;
    bool _busy = false;
    QVariantAnimation _spin; // turns, 0 to 1
};

} // namespace talvix
