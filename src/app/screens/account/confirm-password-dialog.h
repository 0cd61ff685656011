#pragma once

#include <QCoro/QCoroTask>

#include "services/account/user.service.h"
#include "state/load.h"
#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

class InputField;

// Asks for the account password before unlocking by the device owner's check is turned on, and proves it
// by signing in again with it (remembered). Closes with true once confirmed, false on "Cancel".
class ConfirmPasswordDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit ConfirmPasswordDialog(QWidget *parent = nullptr);

private:
    QCoro::Task<> _confirm();

    UserService _users;
    std::optional<QString> _username;
    // A failure shows only when the user confirms without the name.
    Load<UserProfile> _profile{[this] { return _users.fetchMe(); },
                               [this](const UserProfile &profile) { _username = profile.username; }};
    InputField *_password = nullptr;
};

} // namespace talvix
