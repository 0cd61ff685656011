/*
 * Reads ideas and pages of ideas from JSON and turns their category and status into enums, wire
 * texts and labels. The way back from text to enum compares against wire(), so each spelling is
 * written once and a change there alters what is recognized too. IdeaPage::read runs Idea::read on
 * each object of the list, and Idea::read must know whose idea it is before it reads the title and
 * description.
 */
#include "hub-models.h"

#include "core/json-reader.h"
#include "services/account/user.service.h"

namespace talvix {

namespace {
// Feature is missing from the loop because it is the fallback: "bug" gives bug, while "Bug", an
// empty or an unknown text gives feature. A new category must join the loop, or it reads as
// feature.
IdeaCategory categoryOf(const QString &text)
{
    for (const IdeaCategory category : {IdeaCategory::improvement, IdeaCategory::bug, IdeaCategory::other}) {
        if (text == wire(category))
            return category;
    }
    return IdeaCategory::feature;
}

// Works like categoryOf with open as the fallback: "in_progress" gives inProgress, a status the
// app does not know gives open.
IdeaStatus statusOf(const QString &text)
{
    for (const IdeaStatus status :
         {IdeaStatus::planned, IdeaStatus::inProgress, IdeaStatus::done, IdeaStatus::declined}) {
        if (text == wire(status))
            return status;
    }
    return IdeaStatus::open;
}

// Asks for the key first, since anyAsText gives a plain QString and could not tell an absent
// member from an empty one.
std::optional<QString> optionalAnyText(const JsonReader &json, const QString &key)
{
    if (!json.has(key))
        return std::nullopt;
    return json.anyAsText(key);
}
} // namespace

QString wire(IdeaCategory category)
{
    // Without a default label, compilers can warn when a new enumerator has no case.
    switch (category) {
    case IdeaCategory::feature:
        return QStringLiteral("feature");
    case IdeaCategory::improvement:
        return QStringLiteral("improvement");
    case IdeaCategory::bug:
        return QStringLiteral("bug");
    case IdeaCategory::other:
        return QStringLiteral("other");
    }
    // Reached only by a value that names no enumerator, such as one cast from an int.
    return {};
}

// statusOf matches replies against these texts, so they must stay as the service spells them,
// underscore included.
QString wire(IdeaStatus status)
{
    switch (status) {
    case IdeaStatus::open:
        return QStringLiteral("open");
    case IdeaStatus::planned:
        return QStringLiteral("planned");
    case IdeaStatus::inProgress:
        return QStringLiteral("in_progress");
    case IdeaStatus::done:
        return QStringLiteral("done");
    case IdeaStatus::declined:
        return QStringLiteral("declined");
    }
    return {};
}

// For display only: "In progress" here is "in_progress" on the wire, and statusOf would not
// recognize the label.
QString label(IdeaStatus status)
{
    switch (status) {
    case IdeaStatus::open:
        return QStringLiteral("Open");
    case IdeaStatus::planned:
        return QStringLiteral("Planned");
    case IdeaStatus::inProgress:
        return QStringLiteral("In progress");
    case IdeaStatus::done:
        return QStringLiteral("Done");
    case IdeaStatus::declined:
        return QStringLiteral("Declined");
    }
    return {};
}

// An empty token counts as no screenshot, like an absent one.
std::optional<QUrl> Idea::imageUrl() const
{
    if (!imageToken || imageToken->isEmpty())
        return std::nullopt;
    return UserService::avatarUrl(*imageToken);
}

// Takes the new totals, not differences: to go from 3 upvotes to 4, pass 4. This idea stays
// unchanged.
Idea Idea::copyWith(int upvotes, int downvotes, bool hasUpvoted, bool hasDownvoted) const
{
    Idea copy = *this;
    copy.upvotes = upvotes;
    copy.downvotes = downvotes;
    copy.hasUpvoted = hasUpvoted;
    copy.hasDownvoted = hasDownvoted;
    return copy;
}

Idea Idea::read(const JsonReader &json)
{
    Idea idea;
    idea.id = json.anyAsText(QStringLiteral("id"));
    idea.userId = json.anyAsText(QStringLiteral("userId"));
    idea.username = json.anyAsLine(QStringLiteral("username"));
    // Must come before the title and description: the lambda below looks at isMine when called,
    // and while it is still false the user's own text would be limited too and saved back that
    // way.
    idea.isMine = json.flag(QStringLiteral("isMine"));
    // The user's own idea is edited and saved back, so it stays whole; another's is only shown.
    const auto shown = [&idea](const QString &text, qsizetype length) {
        return idea.isMine ? text : JsonReader::shown(text, length);
    };
    idea.title = shown(json.anyAsText(QStringLiteral("title")), JsonReader::kLineLength);
    idea.description = shown(json.anyAsText(QStringLiteral("description")), JsonReader::kParagraphLength);
    idea.category = categoryOf(json.anyAsText(QStringLiteral("category")));
    idea.status = statusOf(json.anyAsText(QStringLiteral("status")));
    idea.upvotes = int(json.integer(QStringLiteral("upvotes")));
    idea.downvotes = int(json.integer(QStringLiteral("downvotes")));
    idea.hasUpvoted = json.flag(QStringLiteral("hasUpvoted"));
    idea.hasDownvoted = json.flag(QStringLiteral("hasDownvoted"));
    idea.imageToken = optionalAnyText(json, QStringLiteral("imageToken"));
    idea.assetSymbol = optionalAnyText(json, QStringLiteral("assetSymbol"));
    if (idea.assetSymbol)
        idea.assetSymbol = JsonReader::shown(*idea.assetSymbol, JsonReader::kLineLength);
    idea.createdAt = json.localTime(QStringLiteral("createdAt"));
    return idea;
}

IdeaPage IdeaPage::read(const JsonReader &json)
{
    // Read only to refuse a page whose counts are no numbers.
    json.integer(QStringLiteral("total"));
    json.integer(QStringLiteral("page"));
    // A reply without "pages" counts as one page, as the member default does.
    return {json.objectListLenient(QStringLiteral("items"), Idea::read),
            int(json.integer(QStringLiteral("pages"), 1))};
}

} // namespace talvix
