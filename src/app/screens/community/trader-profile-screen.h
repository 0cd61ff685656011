#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/account/user.service.h"
#include "services/exchange/exchange.service.h"
#include "services/exchange/trading-models.h"
#include "state/load.h"

#include <optional>

class QVBoxLayout;

namespace talvix {

class FollowButton;
class FormSubmit;
class PageHeader;
class TextView;

// The public profile of one trader over the last `days` days: who they are, their follow counts and rank, a
// follow button (not on one's own profile), the net result, win rate and active days, their daily results
// and recent ideas. Loads once when made, and again from "Retry"; a follow shows at once and is taken back
// when the service refuses it.
class TraderProfileScreen : public QWidget
{
    Q_OBJECT
public:
    TraderProfileScreen(QString username, int days, QWidget *parent = nullptr);

    const std::optional<TraderProfile> &profile() const { return _profile; }
    bool isBusy() const;

    QCoro::Task<> toggleFollow();

    // The profile as it is with `following` as its follow state: the follower count moves by one when the
    // state changes, and by nothing when it does not.
    static TraderProfile withFollowState(const TraderProfile &profile, bool following);
    // Profit days as a share of traded days, in percent; 0 without traded days.
    static double winRate(const TraderProfile &profile);
    // "1 follower · 3 following", "0 followers · 3 following".
    static QString followLine(const TraderProfile &profile);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _showProfile(const TraderProfile &profile);
    void _buildContent();
    QWidget *_buildHeaderCard();
    QWidget *_buildStatCards();
    QWidget *_ideasSection();
    QWidget *_ideaRow(const TraderIdea &idea);
    void _showFollowState();

    QString _username;
    int _days;
    UserService _users;
    std::optional<TraderProfile> _profile;
    Load<TraderProfile> _profileLoad{[this] { return ExchangeService().traderProfile(_username, _days); },
                                     [this](const TraderProfile &profile) { _showProfile(profile); }};
    FormSubmit *_followSend;

    PageHeader *_header = nullptr;
    QVBoxLayout *_content = nullptr;
    FollowButton *_follow = nullptr;
    TextView *_followCounts = nullptr;
};

} // namespace talvix
