#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "core/json-reader.h"
#include "fixtures/await.h"
#include "fixtures/json-reader-of.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "hub-tests.h"
#include "services/hub/hub.service.h"
#include "services/shared-texts.h"
#include "stand-in.h"
#include "state/api-config.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::Reply;

namespace {
// Expected both when a reply misses the deadline and when the service cannot be reached.
const QString kNetworkError = QStringLiteral("Network error. Please try again.");

// A valid idea whose fields can be replaced or extended: idea({{"upvotes", 3}}) keeps the id and
// title and reads as "i-1 3/1".
QJsonObject idea(QJsonObject fields = {})
{
    QJsonObject json{{"id", "i-1"}, {"title", "Dark mode"}, {"upvotes", 2}, {"downvotes", 1}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), it.value());
    return json;
}

// Takes any JSON value, so that a test can put null or an object where the list belongs while the
// other paging fields stay valid.
Reply page(QJsonValue items)
{
    return Reply::json(QJsonObject{{"items", items}, {"total", 1}, {"page", 1}, {"pages", 1}});
}

// "n ideas: title, …" or the error text.
QString outcome(const ApiResult<IdeaPage> &result)
{
    if (!result)
        return result.failure().text;
    QStringList titles;
    for (const Idea &each : result->items)
        titles << each.title;
    // An empty page gives "0 ideas: " with the blank at the end, as the expected texts in
    // listReplies_data have it.
    return QStringLiteral("%1 ideas: %2").arg(result->items.size()).arg(titles.join(", "));
}

// A successful idea reads as id, up-votes and down-votes, such as "i-1 2/1"; a failure gives the
// text meant for the user.
QString outcome(const ApiResult<Idea> &result)
{
    if (!result)
        return result.failure().text;
    return QStringLiteral("%1 %2/%3").arg(result->id).arg(result->upvotes).arg(result->downvotes);
}
} // namespace

class HubServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    // Needs at least one recorded request, so it is called only after a call that is known to have
    // gone out.
    standin::RecordedRequest last() const { return _service.requests().last(); }

private slots:
    void init()
    {
        _service.data().hub = standin::HubData();
        // The timeout is static and listReplies shortens it; without this reset the short deadline
        // would carry over into later tests.
        HubService::timeout = 12s;
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    void listQuery_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("query");
        QTest::newRow("top") << "top"
                             << "" << false << "sort=top&page=1&limit=20";
        QTest::newRow("new, mine") << "new"
                                   << "" << true << "sort=new&page=1&limit=20&mine=true";
        // The outer blanks go, inner ones become plus signs, and the ampersand is sent as %26
        // because a bare one would begin a new parameter.
        QTest::newRow("search trimmed")
            << "top"
            << "  dark mode & more " << false << "sort=top&page=1&limit=20&q=dark+mode+%26+more";
        // A search of blanks leaves q out altogether instead of sending it empty.
        QTest::newRow("blank search") << "top"
                                      << "   " << true << "sort=top&page=1&limit=20&mine=true";
    }

    void listQuery()
    {
        QFETCH(QString, sort);
        QFETCH(QString, search);
        QFETCH(bool, mine);
        // The temporary service lives until the end of the full expression, and so for as long as
        // await needs it.
        QVERIFY(await(HubService().list(sort, search, mine)).ok());
        const standin::RecordedRequest request = last();
        QCOMPARE(request.path, kIdeasPath);
        // Even in this decoded form QUrlQuery leaves %26 and the plus signs as they were sent, so
        // the row can tell an encoded ampersand from a separator.
        QTEST(request.query.toString(QUrl::PrettyDecoded), "query");
        QVERIFY(request.header("Authorization").startsWith("Bearer "));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void listReplies_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        // The 7 is not an object and is skipped; the two ideas around it are kept in order.
        QTest::newRow("ideas") << page(QJsonArray{idea(), 7, idea({{"title", "Alerts"}})})
                               << "2 ideas: Dark mode, Alerts";
        // A missing or null list counts as an empty page, whereas a value of another type in its
        // place fails the load.
        QTest::newRow("items missing") << Reply::json(QJsonObject{}) << "0 ideas: ";
        QTest::newRow("items null") << page(QJsonValue()) << "0 ideas: ";
        QTest::newRow("items not a list") << page(QJsonObject{}) << kUnexpectedResponseText;
        QTest::newRow("data null") << Reply::json(QJsonValue()) << kUnexpectedResponseText;
        QTest::newRow("pages a text")
            << Reply::json(QJsonObject{{"items", QJsonArray()}, {"pages", "1"}}) << kUnexpectedResponseText;
        // One idea with a badly typed count fails the whole page, unlike the 7 above, which is
        // merely left out.
        QTest::newRow("upvotes a text")
            << page(QJsonArray{idea({{"upvotes", "3"}})}) << kUnexpectedResponseText;
        QTest::newRow("not JSON") << Reply{.body = "{"} << kUnexpectedResponseText;
        // The body is a valid page, yet the load fails: a list has to come with status 200, not
        // 201.
        QTest::newRow("created") << Reply::json(QJsonObject{{"items", QJsonArray()}}, 201)
                                 << "Could not load ideas.";
        // Several messages are joined with line breaks into a single text.
        QTest::newRow("message list")
            << Reply{.status = 400, .body = R"({"message":["q too long","sort invalid"]})"}
            << "q too long\nsort invalid";
        // An empty message is passed on as it is; the call's own text steps in only when the reply
        // has no readable message, as with the HTML below.
        QTest::newRow("empty message") << Reply{.status = 400, .body = R"({"message":""})"} << "";
        QTest::newRow("HTML error") << Reply{.status = 500,
                                             .body = "<html>oops</html>",
                                             .contentType = "text/html"}
                                    << "Could not load ideas.";
        QTest::newRow("past the deadline")
            << Reply{.body = R"({"data":{"items":[]}})", .delay = 400ms} << kNetworkError;
    }

    void listReplies()
    {
        QFETCH(Reply, reply);
        // Short enough for the 400 ms reply to miss it. It holds for every row, so the undelayed
        // replies have to arrive within it too.
        HubService::timeout = 150ms;
        _service.override("GET", kIdeasPath, reply);
        QTEST(outcome(await(HubService().list("top", "", false))), "outcome");
    }

    void listWithoutReply()
    {
        // With nobody to answer, a load and a delete must both end in the same network text and
        // not wait forever.
        reachNobody();
        QCOMPARE(outcome(await(HubService().list("top", "", false))), kNetworkError);
        QCOMPARE(await(HubService().remove("idea-1")).error(), std::optional<QString>(kNetworkError));
    }

    void ideaReads()
    {
        // Mixes good values with odd ones to pin down how forgiving the reader is. The number 42
        // becomes the text "42", the unknown category falls back to feature, 3.9 is cut to 3 and
        // null counts as 0. Flags are strict: the text "true" and the number 1 both read as false.
        const QJsonObject json{{"id", 42},
                               {"userId", "u-7"},
                               {"username", "luna"},
                               {"title", "Alerts"},
                               {"description", "More of them"},
                               {"category", "wishlist"},
                               {"status", "in_progress"},
                               {"upvotes", 3.9},
                               {"downvotes", QJsonValue()},
                               {"hasUpvoted", "true"},
                               {"hasDownvoted", true},
                               {"isMine", 1},
                               {"imageToken", ""},
                               {"assetSymbol", "BTC"},
                               {"createdAt", "2026-03-05T09:07:00Z"}};
        const Idea read = Idea::read(testing::readerOf(json));
        QCOMPARE(read.id, QString("42"));
        QCOMPARE(read.category, IdeaCategory::feature);
        QCOMPARE(read.status, IdeaStatus::inProgress);
        QCOMPARE(label(read.status), QString("In progress"));
        QCOMPARE(read.upvotes, 3);
        QCOMPARE(read.downvotes, 0);
        QVERIFY(!read.hasUpvoted);
        QVERIFY(read.hasDownvoted);
        QVERIFY(!read.isMine);
        // An empty token is kept as an empty text, different from a missing one, but it gives no
        // image address.
        QCOMPARE(read.imageToken, std::optional<QString>(""));
        QVERIFY(!read.imageUrl());
        QCOMPARE(read.assetSymbol, std::optional<QString>("BTC"));
        QCOMPARE(read.createdAt->toUTC(), QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC));

        // Almost everything is missing here: the status falls back to open, the id is empty, and
        // the unreadable date "soon" gives no creation time instead of an error.
        const Idea bare =
            Idea::read(testing::readerOf(QJsonObject{{"imageToken", "f/1"}, {"createdAt", "soon"}}));
        QCOMPARE(bare.status, IdeaStatus::open);
        QCOMPARE(bare.id, QString());
        QVERIFY(!bare.assetSymbol);
        QVERIFY(!bare.createdAt);
        // The slash in the token travels as %2F, so "f/1" remains a single path segment.
        QCOMPARE(bare.imageUrl()->toString(), _service.origin().toString() + "/api/3002/file/download/f%2F1");

        // Replaces the two counts and the two flags, the part of an idea that a vote changes; the
        // title check stands for the fields carried over.
        const Idea voted = read.copyWith(9, 8, true, false);
        QCOMPARE(voted.upvotes, 9);
        QCOMPARE(voted.downvotes, 8);
        QVERIFY(voted.hasUpvoted && !voted.hasDownvoted);
        QCOMPARE(voted.title, read.title);
    }

    // Another's idea is only shown, cut to what a screen shows; the user's own is edited and saved back, so
    // it stays whole.
    void longIdeaTexts_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::newRow("another's") << false;
        QTest::newRow("mine") << true;
    }

    void longIdeaTexts()
    {
        QFETCH(bool, mine);
        // One character over the limit is the shortest text that has to be cut.
        const QString title(JsonReader::kLineLength + 1, QLatin1Char('t'));
        const QString description(JsonReader::kParagraphLength + 1, QLatin1Char('d'));
        const Idea read = Idea::read(testing::readerOf(QJsonObject{
            {"title", title}, {"description", description}, {"username", title}, {"isMine", mine}}));
        QCOMPARE(read.title, mine ? title : JsonReader::shown(title, JsonReader::kLineLength));
        QCOMPARE(read.description,
                 mine ? description : JsonReader::shown(description, JsonReader::kParagraphLength));
        // The name is cut in both rows, even on the user's own idea, because it is not among the
        // texts that are edited and saved back.
        QCOMPARE(read.username.size(), JsonReader::kLineLength);
    }

    // The bodies of a post and a save: what is left out, what clears.
    void writeBodies_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<std::optional<QString>>("image");
        QTest::addColumn<std::optional<QString>>("coin");
        QTest::addColumn<QJsonObject>("body");
        // A post always carries the category and leaves out an empty image or coin. A save has no
        // category and tells two cases apart: no value leaves the field out, so it stays
        // unchanged, while an empty text is sent and clears it.
        const QJsonObject base{{"title", "Dark mode"}, {"description", "For the trade panel"}};
        QJsonObject created = base;
        created.insert("category", "feature");
        QJsonObject createdWithBoth = created;
        createdWithBoth.insert("imageToken", "f-1");
        createdWithBoth.insert("assetSymbol", "ETH");
        QJsonObject cleared = base;
        cleared.insert("assetSymbol", "");
        QJsonObject clearedImage = base;
        clearedImage.insert("imageToken", "");
        QTest::newRow("post, empty extras")
            << false << std::optional<QString>("") << std::optional<QString>("") << created;
        QTest::newRow("post, none") << false << std::optional<QString>() << std::optional<QString>()
                                    << created;
        QTest::newRow("post, both") << false << std::optional<QString>("f-1") << std::optional<QString>("ETH")
                                    << createdWithBoth;
        // The same empty coin that a post drops is sent here as "assetSymbol": "", since the saved
        // idea may already have one.
        QTest::newRow("save, coin cleared")
            << true << std::optional<QString>() << std::optional<QString>("") << cleared;
        QTest::newRow("save, image cleared")
            << true << std::optional<QString>("") << std::optional<QString>() << clearedImage;
        QTest::newRow("save, unchanged")
            << true << std::optional<QString>() << std::optional<QString>() << base;
    }

    void writeBodies()
    {
        QFETCH(bool, editing);
        QFETCH(std::optional<QString>, image);
        QFETCH(std::optional<QString>, coin);
        // The reply is the same idea for every row, so the result only shows that the call
        // succeeded; what differs between rows is the request checked below.
        _service.override(editing ? "PATCH" : "POST", editing ? kIdeasPath + "/:id" : kIdeasPath,
                          Reply::json(idea(), 201));
        const ApiResult<Idea> result =
            editing ? await(HubService().update("idea-4", "Dark mode", "For the trade panel", image, coin))
                    : await(HubService().create("Dark mode", "For the trade panel", image, coin));
        QCOMPARE(outcome(result), QString("i-1 2/1"));
        const standin::RecordedRequest request = last();
        QCOMPARE(request.path, editing ? kIdeasPath + "/idea-4" : kIdeasPath);
        QTEST(request.body.toObject(), "body");
    }

    // Post, save, votes and delete with each kind of reply.
    // Post, save, votes and delete with each kind of reply: what the user reads, and whether the service may
    // have done it all the same (a reply without an idea in it, or none at all).
    void ideaReplies_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("outcome");
        // Kinds are stored as plain numbers so that -1, which stands for no failure, fits into the
        // same column.
        QTest::addColumn<int>("kind"); // -1: a value
        const int refused = int(ApiFailureKind::refused);
        const int wrongShape = int(ApiFailureKind::wrongShape);
        QTest::newRow("post 201") << "post" << Reply::json(idea(), 201) << "i-1 2/1" << -1;
        // The status says created but the data holds no idea, so this is a wrong shape and not a
        // refusal: the post may have gone through.
        QTest::newRow("post, data a list")
            << "post" << Reply::json(QJsonArray(), 201) << "Could not post your idea." << wrongShape;
        QTest::newRow("post refused") << "post" << Reply::message(400, "Too short") << "Too short" << refused;
        QTest::newRow("save, not JSON")
            << "save" << Reply{.body = "ok"} << kUnexpectedResponseText << wrongShape;
        // The body is not readable as a message, so the call's own text is shown.
        QTest::newRow("save refused")
            << "save" << Reply{.status = 403, .body = "<html>"} << "Could not save your changes." << refused;
        QTest::newRow("up 200") << "up" << Reply::json(idea({{"upvotes", 3}})) << "i-1 3/1" << -1;
        // The reply's message is shown even though the status is a success, but the result is
        // still a failure because no idea came with it.
        QTest::newRow("up, no data") << "up" << Reply{.status = 201, .body = R"({"message":"voted"})"}
                                     << "voted" << wrongShape;
        QTest::newRow("down refused")
            << "down" << Reply{.status = 500, .body = "{}"} << "Could not update your vote." << refused;
        // Here the data is an object, but a list where a count belongs makes the idea unreadable,
        // which gives the general text instead of the one for votes.
        QTest::newRow("down, unreadable idea")
            << "down" << Reply::json(idea({{"downvotes", QJsonArray()}}), 201) << kUnexpectedResponseText
            << wrongShape;
        // A delete needs no data in its reply; null with status 201 is already a success.
        QTest::newRow("delete 201") << "delete" << Reply::json(QJsonValue(), 201) << "deleted" << -1;
        QTest::newRow("delete refused")
            << "delete" << Reply{.status = 404, .body = "{}"} << "Could not delete your idea." << refused;
        QTest::newRow("delete, message")
            << "delete" << Reply::message(403, "Not yours") << "Not yours" << refused;
    }

    void ideaReplies()
    {
        QFETCH(QString, call);
        QFETCH(Reply, reply);
        HubService service;
        // A delete is handled apart because its result holds no value, so there is no idea for
        // outcome() to describe; "deleted" stands for success.
        if (call == "delete") {
            _service.override("DELETE", kIdeasPath + "/:id", reply);
            const ApiResult<> removed = await(service.remove("idea-1"));
            QTEST(removed.error().value_or("deleted"), "outcome");
            QTEST(removed ? -1 : int(removed.failure().kind), "kind");
            return;
        }
        // Says which request to answer for each call name. A new name needs an entry here and a
        // branch in the chain below, whose last branch takes whatever is left as a down-vote.
        const QHash<QString, QPair<QByteArray, QString>> routes{
            {"post", {"POST", kIdeasPath}},
            {"save", {"PATCH", kIdeasPath + "/:id"}},
            {"up", {"POST", kIdeasPath + "/:id/upvote"}},
            {"down", {"POST", kIdeasPath + "/:id/downvote"}},
        };
        _service.override(routes[call].first, routes[call].second, reply);
        const ApiResult<Idea> result =
            call == "post"   ? await(service.create("Title", "A description", {}, {}))
            : call == "save" ? await(service.update("idea-1", "Title", "A description", {}, {}))
            : call == "up"   ? await(service.toggleUpvote("idea-1"))
                             : await(service.toggleDownvote("idea-1"));
        QTEST(outcome(result), "outcome");
        QTEST(result ? -1 : int(result.failure().kind), "kind");
        // A vote is told by its path alone, so the request must have no body at all.
        if (call == "up" || call == "down")
            QVERIFY(last().rawBody.isEmpty());
    }

    // Against the demo board: votes switch and withdraw the other kind; ids travel as one segment.
    void votesOnTheBoard()
    {
        HubService service;
        // The demo idea starts at 27/1. The up-vote makes it 28/1, and the down-vote then takes
        // that vote back and adds its own, giving 27/2.
        const ApiResult<Idea> up = await(service.toggleUpvote("idea-3"));
        QCOMPARE(outcome(up), QString("idea-3 28/1"));
        QVERIFY(up->hasUpvoted);
        const ApiResult<Idea> down = await(service.toggleDownvote("idea-3"));
        QCOMPARE(outcome(down), QString("idea-3 27/2"));
        QVERIFY(!down->hasUpvoted && down->hasDownvoted);
        QCOMPARE(outcome(await(service.toggleUpvote("a/b"))), QString("Idea not found."));
        QCOMPARE(last().path, kIdeasPath + "/a/b/upvote"); // decoded by the stand-in, sent as a%2Fb
        // Clears the record first, so that the empty list at the end proves the two calls with an
        // empty id failed without sending anything.
        _service.clearRequests();
        QCOMPARE(outcome(await(service.toggleUpvote(""))), QString("Could not update your vote."));
        QCOMPARE(await(service.remove("")).error(), std::optional<QString>("Could not delete your idea."));
        QVERIFY(_service.requests().isEmpty());
    }

    // Signed out, the board's calls still go out, only without the bearer header.
    void signedOutStillSends()
    {
        QVERIFY(signOut());
        // Signing out may send requests of its own; clearing the record leaves only the board's.
        _service.clearRequests();
        _service.override("GET", kIdeasPath, page(QJsonArray{idea()}));
        QCOMPARE(outcome(await(HubService().list("new", "", false))), QString("1 ideas: Dark mode"));
        // A header that was not sent reads as an empty byte array.
        QCOMPARE(last().header("Authorization"), QByteArray());
        QCOMPARE(last().header("Content-Type"), QByteArray("application/json"));
        _service.clearOverrides();
        QCOMPARE(outcome(await(HubService().toggleUpvote("idea-1"))), QString("Unauthorized"));
        QCOMPARE(last().header("Authorization"), QByteArray());
        signIn(); // for cleanup's sign-out
    }
};

} // namespace talvix

// Stands outside the namespace and so names the class in full. The .moc include after it brings in
// the code moc generates for the Q_OBJECT class above.
TALVIX_TEST(talvix::HubServiceTest);

#include "hub-service-test.moc"
