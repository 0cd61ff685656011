#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace talvix::standin {

struct UserData;

// One idea of the feedback board. The counts include votes of people outside the demo accounts; the sets
// hold the demo accounts' own votes.
struct DemoBoardIdea
{
    QString id;
    QString userId;
    QString username;
    QString title;
    QString description;
    QString category = QStringLiteral("feature");
    QString status = QStringLiteral("open"); // open, planned, in_progress, done or declined
    int upvotes = 0;
    int downvotes = 0;
    QSet<QString> upvoters;
    QSet<QString> downvoters;
    QString imageToken; // a file id, empty for none
    QString assetSymbol;
    QDateTime createdAt;
};

// The feedback board: a dozen ideas by several traders, two of them by "demo", some with screenshots (files
// made when the routes install) and coins, with votes, a few of them by "demo".
struct HubData
{
    QList<DemoBoardIdea> ideas;
    int nextId = 1;

    HubData();

    DemoBoardIdea *find(const QString &id);
    // Switches the account's vote of one kind and withdraws its vote of the other.
    void toggleVote(DemoBoardIdea &idea, const QString &accountId, bool up);
};

// Draws the seeded ideas' screenshots into the file store.
void seedIdeaScreenshots(UserData &user);

} // namespace talvix::standin
