#pragma once

#include <QDialog>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

class InputField;

// The in-app stand-in for the system's owner check: asks the desktop user for their own password in a
// small window that blocks the main window until it is answered.
class OwnerPasswordPrompt : public QDialog
{
    Q_OBJECT
public:
    OwnerPasswordPrompt(const QString &reason, const QString &userName, QWidget *parent = nullptr);

    // None when the user cancels. The window is modal to the app's main window when there is one.
    static QCoro::Task<std::optional<QString>> ask(QString reason, QString userName);

    QString password() const;
    // Empties the field, so the password does not stay in the widget after the check.
    void clear();

private:
    InputField *_password;
};

} // namespace talvix
