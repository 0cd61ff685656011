#pragma once

#include <QByteArray>
#include <QDialog>

#include <QCoro/QCoroTask>

#include <functional>

namespace talvix {

class InputField;
class PrimaryButton;
class TextView;

// The in-app stand-in for the system's owner check: asks the desktop user for their own password in a
// small window, titled with what it is asked for, that blocks the main window until it is answered. A wrong
// password keeps it open, saying so, for another try.
class OwnerPasswordPrompt : public QDialog
{
    Q_OBJECT
public:
    // Checks a password, which it takes over (its one copy).
    using Check = std::function<QCoro::Task<bool>(QByteArray password)>;

    OwnerPasswordPrompt(const QString &reason, const QString &userName, Check check,
                        QWidget *parent = nullptr);

    // True once `check` took a password; false when the user cancels. The window is modal to the app's main
    // window when there is one.
    static QCoro::Task<bool> ask(QString reason, QString userName, Check check);

    // Empties the field, so the password does not stay in the widget after the check.
    void clear();

private:
    QCoro::Task<> _confirm();

    Check _check;
    InputField *_password;
    PrimaryButton *_confirmButton;
    TextView *_error;
    bool _checking = false;
};

} // namespace talvix
