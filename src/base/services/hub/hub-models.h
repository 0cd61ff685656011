#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvix {

class JsonReader;

// The kind of an idea. Read from every idea; new ideas are posted as features.
enum class IdeaCategory
{
    feature,
    improvement,
    bug,
    other,
};

// Where the service has got with an idea; the app never sends it.
enum class IdeaStatus
{
    open,
    planned,
    inProgress,
    done,
    declined,
};

QString wire(IdeaCategory category);
QString wire(IdeaStatus status);
// "Open", "Planned", "In progress", "Done", "Declined".
QString label(IdeaStatus status);

// One idea of the feedback board, with the signed-in user's votes on it.
struct Idea
{
    QString id;
    QString userId;
    QString username;
    QString title;
    QString description;
    IdeaCategory category = IdeaCategory::feature;
    IdeaStatus status = IdeaStatus::open;
    int upvotes = 0;
    int downvotes = 0;
    bool hasUpvoted = false;
    bool hasDownvoted = false;
    bool isMine = false; // the user may edit and delete it
    std::optional<QString> imageToken;
    std::optional<QString> assetSymbol; // the coin it is about
    std::optional<QDateTime> createdAt; // local time

    // The screenshot's download address; none without a screenshot.
    std::optional<QUrl> imageUrl() const;
    // The same idea with other votes.
    Idea copyWith(int upvotes, int downvotes, bool hasUpvoted, bool hasDownvoted) const;

    // A vote count that is present and no JSON number throws JsonTypeError.
    static Idea read(const JsonReader &json);
};

// The ideas of one page, in the service's order, and how many pages there are.
struct IdeaPage
{
    QList<Idea> items;
    int pages = 1;

    // A missing `items` is an empty page; items that are no objects are skipped. `items` of another type,
    // or a `total`, `page` or `pages` that is no number, throws JsonTypeError.
    static IdeaPage read(const JsonReader &json);
};

} // namespace talvix
