#pragma once

#include <QDateTime>
#include <QList>

#include <QCoro/QCoroTask>

#include "services/account/user-models.h"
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
    QCoro::Task<> _load();
    QCoro::Task<> _revoke(UserSession session);

    QList<UserSession> _sessions;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _revokingId;
    std::optional<QString> _currentId;
    quint64 _loads = 0; // the latest load started; only its answer is shown
};

// Opens the sessions dialog over `view`; completes when it closes.
QCoro::Task<> showSessionsDialog(QWidget *view);

} // namespace talvix
