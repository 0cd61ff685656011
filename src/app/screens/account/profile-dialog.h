#pragma once

#include <QCoro/QCoroTask>

#include "services/account/user.service.h"
#include "state/load.h"
#include "widgets/form-dialog.h"

#include <optional>

namespace talvix {

// The signed-in user's profile: the photo (which can be changed), the name, the address and whether it is
// confirmed, and signing out.
class ProfileDialog : public FormDialog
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
    void _load();
    // Without a reply, the profile shown before stays.
    void _loadFailed(const ApiFailure &failure);
    QCoro::Task<> _changePhoto();

    UserService _users;
    std::optional<UserProfile> _profile;
    Load<UserProfile> _profileLoad{[this] { return _users.fetchMe(); },
                                   [this](const UserProfile &profile) {
                                       _profile = profile;
                                       _buildContent();
                                   }};
    std::optional<QString> _error;
    QWidget *_header = nullptr;
};

} // namespace talvix
