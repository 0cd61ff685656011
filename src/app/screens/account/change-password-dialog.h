#pragma once

#include <QCoro/QCoroTask>

#include "services/account/user.service.h"
#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

class InputField;

// Changes the password of the signed-in account; closes with true once the service took the new one.
class ChangePasswordDialog : public FormDialog
{
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget *parent = nullptr);

private:
    // The first rule the three fields break, as the text to show; none when they may be sent.
    static std::optional<QString> _validate(const QString &current, const QString &next,
                                            const QString &confirmation);
    QCoro::Task<> _submit();

    UserService _users;
    InputField *_current = nullptr;
    InputField *_new = nullptr;
    InputField *_confirmation = nullptr;
};

} // namespace talvix
