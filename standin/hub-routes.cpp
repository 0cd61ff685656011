// The idea hub: the board's ideas with search, sorting and the user's own, posting, editing, deleting and
// voting. Demo data is described with HubData (hub-data.h).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "routes.h"
#include "service-clock.h"
#include "stand-in.h"

#include <algorithm>

namespace talvix::standin {

namespace {
const QString kIdeas = QStringLiteral("/api/3010/hub/ideas");

// The idea as one account sees it: hasUpvoted, hasDownvoted and isMine depend on accountId, the
// rest is the same for everyone.
QJsonObject ideaJson(const DemoBoardIdea &idea, const QString &accountId)
{
    QJsonObject json{
        {QStringLiteral("id"), idea.id},
        {QStringLiteral("userId"), idea.userId},
        {QStringLiteral("username"), idea.username},
        {QStringLiteral("title"), idea.title},
        {QStringLiteral("description"), idea.description},
        {QStringLiteral("category"), idea.category},
        {QStringLiteral("status"), idea.status},
        {QStringLiteral("upvotes"), idea.upvotes},
        {QStringLiteral("downvotes"), idea.downvotes},
        {QStringLiteral("hasUpvoted"), idea.upvoters.contains(accountId)},
        {QStringLiteral("hasDownvoted"), idea.downvoters.contains(accountId)},
        {QStringLiteral("isMine"), idea.userId == accountId},
        {QStringLiteral("createdAt"), idea.createdAt.toString(Qt::ISODateWithMs)},
    };
    // An empty text goes out as JSON null, with the key still present, so a client can tell "none"
    // without testing for an empty string.
    json.insert(QStringLiteral("imageToken"), idea.imageToken.isEmpty() ? QJsonValue() : idea.imageToken);
    json.insert(QStringLiteral("assetSymbol"), idea.assetSymbol.isEmpty() ? QJsonValue() : idea.assetSymbol);
    return json;
}

QString field(const RecordedRequest &request, const QString &name)
{
    // A missing key, a null and a value that is not a string all come out as an empty text.
    // Because of the trimming, a title made of spaces counts as empty too.
    return request.body.toObject().value(name).toString().trimmed();
}

// The texts a new or edited idea must have; none when it has them.
std::optional<Reply> refused(const QString &title, const QString &description)
{
    // Both texts are checked before answering, so a request that lacks both gets two messages in
    // one reply.
    QJsonArray problems;
    if (title.isEmpty())
        problems.append(QStringLiteral("title should not be empty"));
    if (description.isEmpty())
        problems.append(QStringLiteral("description should not be empty"));
    if (problems.isEmpty())
        return std::nullopt;
    // Built by hand because message is an array here, not a single text.
    return Reply{.status = 400,
                 .body = QJsonDocument(QJsonObject{{QStringLiteral("message"), problems}}).toJson()};
}

void installList(StandIn &standIn)
{
    // The handler keeps this reference after the function returns, so the hub must outlive the
    // installed routes.
    HubData &hub = standIn.data().hub;
    standIn.authed("GET", kIdeas, [&hub](const RecordedRequest &request, DemoAccount &account) {
        const QString search = request.formValue(QStringLiteral("q"));
        // Only the exact text "true" narrows the list to the account's own ideas; the search below
        // applies on top of it.
        const bool mine = request.query.queryItemValue(QStringLiteral("mine")) == QLatin1String("true");
        // Pointers spare copying the ideas while filtering and sorting. They hold because the
        // handler does not change the board's list.
        QList<const DemoBoardIdea *> found;
        for (const DemoBoardIdea &idea : hub.ideas) {
            if (mine && idea.userId != account.id)
                continue;
            if (!search.isEmpty() && !idea.title.contains(search, Qt::CaseInsensitive) &&
                !idea.description.contains(search, Qt::CaseInsensitive))
                continue;
            found << &idea;
        }
        // Sorting by votes is the default: a missing or unknown sort value counts as top, and only
        // "new" switches to pure date order.
        const bool top = request.query.queryItemValue(QStringLiteral("sort")) != QLatin1String("new");
        // Top order compares upvotes minus downvotes, so 48 - 2 = 46 comes before 41 - 3 = 38.
        // Equal scores fall back to the newer idea first, and ideas with the same time keep their
        // board order because the sort is stable.
        std::stable_sort(found.begin(), found.end(), [top](const DemoBoardIdea *a, const DemoBoardIdea *b) {
            if (top && a->upvotes - a->downvotes != b->upvotes - b->downvotes)
                return a->upvotes - a->downvotes > b->upvotes - b->downvotes;
            return a->createdAt > b->createdAt;
        });
        // A missing or unreadable number reads as 0, so the limit becomes 1 and the page below
        // becomes 1. Limits above 100 are cut to 100.
        const int limit = std::clamp(request.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 100);
        const int page = std::max(1, request.query.queryItemValue(QStringLiteral("page")).toInt());
        QJsonArray items;
        // Page 3 with a limit of 5 starts at offset 10, so 12 matches leave two items. The offset
        // is widened before multiplying because a huge page number times the limit can exceed an
        // int. A page past the end gives an empty list.
        for (const DemoBoardIdea *idea : found.mid(qsizetype(page - 1) * limit, limit))
            items.append(ideaJson(*idea, account.id));
        // The total counts the matches before paging. Pages are rounded up: 12 matches at 5 a page
        // give (12 + 4) / 5 = 3, and no matches give 0.
        return Reply::json(QJsonObject{{QStringLiteral("items"), items},
                                       {QStringLiteral("total"), int(found.size())},
                                       {QStringLiteral("page"), page},
                                       {QStringLiteral("pages"), int(found.size() + limit - 1) / limit}});
    });
}

// Each handler finishes its checks before it changes anything, so a refused request leaves the
// board as it was. The handlers share data by reference, which must outlive them.
void installChanges(StandIn &standIn)
{
    DemoData &data = standIn.data();
    standIn.authed("POST", kIdeas, [&data](const RecordedRequest &request, DemoAccount &account) {
        const QString title = field(request, QStringLiteral("title"));
        const QString description = field(request, QStringLiteral("description"));
        if (const std::optional<Reply> refusal = refused(title, description))
            return *refusal;
        const QString image = field(request, QStringLiteral("imageToken"));
        // An idea may go without a screenshot, but a token that is given must name a file already
        // in the store.
        if (!image.isEmpty() && !data.user.files.contains(image))
            return Reply::message(400, QStringLiteral("The screenshot was not found."));
        DemoBoardIdea idea;
        // The number is taken only after the checks, so refused posts use none up. Deleted ideas
        // do not give theirs back, which keeps ids unique.
        idea.id = QStringLiteral("idea-%1").arg(data.hub.nextId++);
        idea.userId = account.id;
        idea.username = account.username;
        idea.title = title;
        idea.description = description;
        idea.category = field(request, QStringLiteral("category"));
        idea.imageToken = image;
        idea.assetSymbol = field(request, QStringLiteral("assetSymbol"));
        idea.createdAt = ServiceClock::now();
        // Added at the front, so of two ideas with the same creation time the later one is listed
        // first by the stable sort. Status and vote counts keep their defaults: open, with no
        // votes.
        data.hub.ideas.prepend(idea);
        return Reply::json(ideaJson(idea, account.id), 201);
    });
    standIn.authed("PATCH", kIdeas + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       DemoBoardIdea *idea = data.hub.find(request.param(QStringLiteral("id")));
                       if (!idea)
                           return Reply::message(404, QStringLiteral("Idea not found."));
                       // Ownership is checked after existence, so an unknown id gives 404 and
                       // another user's idea gives 403.
                       if (idea->userId != account.id)
                           return Reply::message(403, QStringLiteral("You can only edit your own ideas."));
                       const QString title = field(request, QStringLiteral("title"));
                       const QString description = field(request, QStringLiteral("description"));
                       if (const std::optional<Reply> refusal = refused(title, description))
                           return *refusal;
                       const QJsonObject body = request.body.toObject();
                       const QString image = field(request, QStringLiteral("imageToken"));
                       if (!image.isEmpty() && !data.user.files.contains(image))
                           return Reply::message(400, QStringLiteral("The screenshot was not found."));
                       idea->title = title;
                       idea->description = description;
                       // The body is asked for the key because field() returns an empty text both
                       // for a missing key and for an empty one. A missing key keeps the current
                       // screenshot, while an empty or null value clears it; the coin below works
                       // the same way. Title and description have no such choice and must come
                       // with each edit.
                       if (body.contains(QStringLiteral("imageToken")))
                           idea->imageToken = image;
                       if (body.contains(QStringLiteral("assetSymbol")))
                           idea->assetSymbol = field(request, QStringLiteral("assetSymbol"));
                       return Reply::json(ideaJson(*idea, account.id));
                   });
    standIn.authed("DELETE", kIdeas + QStringLiteral("/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const QString id = request.param(QStringLiteral("id"));
                       const DemoBoardIdea *idea = data.hub.find(id);
                       if (!idea)
                           return Reply::message(404, QStringLiteral("Idea not found."));
                       if (idea->userId != account.id)
                           return Reply::message(403, QStringLiteral("You can only delete your own ideas."));
                       // This destroys the idea that the pointer above refers to, so the pointer
                       // must not be used from here on.
                       data.hub.ideas.removeIf([&id](const DemoBoardIdea &each) { return each.id == id; });
                       return Reply::json(QJsonObject{{QStringLiteral("deleted"), true}});
                   });
    // Registers the two vote routes with one handler body. The direction is captured by value
    // because the loop variable is gone when a request arrives.
    for (const bool up : {true, false}) {
        const QString path = kIdeas + (up ? QStringLiteral("/:id/upvote") : QStringLiteral("/:id/downvote"));
        standIn.authed("POST", path, [&data, up](const RecordedRequest &request, DemoAccount &account) {
            DemoBoardIdea *idea = data.hub.find(request.param(QStringLiteral("id")));
            if (!idea)
                return Reply::message(404, QStringLiteral("Idea not found."));
            // Posting the same vote twice withdraws it, and the answer is 201 in both cases. The
            // reply is built after the change, so it carries the new counts and flags.
            data.hub.toggleVote(*idea, account.id, up);
            return Reply::json(ideaJson(*idea, account.id), 201);
        });
    }
}
} // namespace

void installHubRoutes(StandIn &standIn)
{
    // The seeded ideas already carry these file ids, so the files are stored before the routes
    // that hand the ids out are installed.
    seedIdeaScreenshots(standIn.data().user);
    installList(standIn);
    installChanges(standIn);
}

} // namespace talvix::standin
