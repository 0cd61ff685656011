#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

namespace talvix {

class PrimaryButton;
class Submit;
class TextView;

// The full-window cover while the app is locked. Asks the owner as soon as it is first drawn, and again on
// "Unlock"; one check at a time.
class LockScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LockScreen(QWidget *parent = nullptr);

    bool isBusy() const;
    bool hasFailed() const { return _failed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _tryUnlock();
    void _refresh();

    Submit *_attempts; // one check at a time
    bool _failed = false;
    bool _askedOnce = false;
    TextView *_message;
    PrimaryButton *_unlock;
};

} // namespace talvix
