#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

namespace talvix {

class PrimaryButton;
class Submit;
class TextView;

// The full-window cover while the app is locked, read as one page named "Talvix is locked". Asks the owner as
// soon as it is first drawn, and again on "Unlock"; one check at a time. It keeps the window's keyboard: on
// "Unlock" between checks, on the cover itself while one runs.
class LockScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LockScreen(QWidget *parent = nullptr);

    bool isBusy() const;
    bool hasFailed() const { return _failed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QCoro::Task<> _tryUnlock();
    void _refresh();
    void _showBusy();

    Submit *_attempts; // one check at a time
    bool _failed = false;
    bool _askedOnce = false;
    TextView *_message;
    PrimaryButton *_unlock;
};

} // namespace talvix
