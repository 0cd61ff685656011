#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "services/account/user.service.h"
#include "state/load.h"
#include "widgets/dialog-panel.h"

namespace talvix {

// The traders the user follows, in the service's order, each with "Unfollow"; a row opens the trader's
// profile (after the dialog closes). A row leaves the list only once the service confirms the unfollow.
class FollowingDialog : public DialogPanel
{
    Q_OBJECT
public:
    explicit FollowingDialog(QWidget *parent = nullptr);

    const QList<FollowedTrader> &traders() const { return _traders; }
    bool isBusy(const QString &username) const { return _busy.contains(username); }

    QCoro::Task<> unfollow(QString username);

private:
    void _load();
    void _showTraders(const QList<FollowedTrader> &traders);
    void _buildBody();
    QWidget *_traderRow(const FollowedTrader &trader);
    void _openProfile(const QString &username);

    UserService _users;
    QList<FollowedTrader> _traders;
    QSet<QString> _busy; // usernames whose unfollow is under way
    // Draws its states itself: the dialog's own look, and its own text for any failure.
    Load<QList<FollowedTrader>> _following{
        [this] { return _users.listFollowing(); },
        [this](const QList<FollowedTrader> &traders) { _showTraders(traders); }};
};

// Opens the following dialog over `view`; completes when it closes.
QCoro::Task<> showFollowingDialog(QWidget *view);

} // namespace talvix
