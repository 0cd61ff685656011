#pragma once

#include <QCoro/QCoroTask>

#include "services/account/user-models.h"
#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

// The signed-in user's profile: the photo (which can be changed), the name, the address and whether it is
// confirmed, and signing out.
class ProfileDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit ProfileDialog(QWidget *parent = nullptr);

private:
    QWidget *_buildHeader();
    // Shows what the state calls for: the spinner, "Retry", or the profile.
    void _buildContent();
    QWidget *_buildProfile(const UserProfile &profile);
    void _close();
    QCoro::Task<> _load();
    QCoro::Task<> _changePhoto();

    std::optional<UserProfile> _profile;
    bool _loading = true;
    bool _uploading = false;
    std::optional<QString> _error;
    QWidget *_header = nullptr;
};

} // namespace talvix
