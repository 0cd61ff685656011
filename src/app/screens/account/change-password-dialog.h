#pragma once

#include <QCoro/QCoroTask>

#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

class FormBanner;
class InputField;
class PrimaryButton;

// Changes the password of the signed-in account; closes with true once the service took the new one.
class ChangePasswordDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget *parent = nullptr);

private:
    // The first rule the three fields break, as the text to show; none when they may be sent.
    static std::optional<QString> _validate(const QString &current, const QString &next,
                                            const QString &confirmation);
    QCoro::Task<> _submit();
    void _setError(const std::optional<QString> &error);

    bool _busy = false;
    InputField *_current = nullptr;
    InputField *_new = nullptr;
    InputField *_confirmation = nullptr;
    FormBanner *_error = nullptr;
    PrimaryButton *_update = nullptr;
};

} // namespace talvix
