#pragma once

#include <QDateTime>
#include <QList>

#include <QCoro/QCoroTask>

#include "services/account/user-models.h"
#include "services/account/user.service.h"
#include "state/load.h"
#include "widgets/dialog-panel.h"

#include <optional>

namespace talvix {

// The devices signed in to the account, the one in use marked; any of them can be signed out, this one
// included (which signs out here as well).
class SessionsDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit SessionsDialog(QWidget *parent = nullptr);

    // "Last active Mar 5, 09:07", or "Created …" for a session never active since; the year is added when
    // it is not this one (`now` is the current local time).
    static QString formatTime(const UserSession &session, const QDateTime &now);

private:
    QWidget *_buildHeader();
    void _buildContent();
    QWidget *_buildCard(const UserSession &session);
    void _load();
    QCoro::Task<> _revoke(UserSession session);

    QList<UserSession> _sessions; // a failed load leaves them, behind its error
    std::optional<QString> _revokingId;
    std::optional<QString> _currentId;
    // Draws its own states: the dialog's spinner and error boxes differ from the shared view.
    Load<QList<UserSession>> _sessionsLoad{[] { return UserService().listSessions(); },
                                           [this](const QList<UserSession> &sessions) {
                                               _sessions = sessions;
                                               _buildContent();
                                           }};
};

// Opens the sessions dialog over `view`; completes when it closes.
QCoro::Task<> showSessionsDialog(QWidget *view);

} // namespace talvix
