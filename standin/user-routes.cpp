// The signed-in user's own resources: profile, login history, device sessions, password, avatar files
// and follows. Demo data is described with UserData (user-data.h).

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "routes.h"
#include "stand-in.h"

#include <algorithm>

namespace talvix::standin {

namespace {
const QString kUser = QStringLiteral("/api/3001/user");
const QString kFile = QStringLiteral("/api/3002/file");
// 5 MiB, or 5242880 bytes, compared with the decoded bytes and not with the longer base64 text.
constexpr qsizetype kMaxUpload = 5 * 1024 * 1024;

// Converting to UTC first makes the text end in "Z", whatever time zone the given value carries.
QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A body that is not an object, a missing name and a value that is not a string all come back as
// an empty string, so callers check for that instead of for errors.
QString field(const RecordedRequest &request, const QString &name)
{
    return request.body.toObject().value(name).toString();
}

// A month and a half of sign-ins of the demo account, one in seven refused.
void seedLoginHistory(UserData &user)
{
    // Addresses and agents are both picked by the entry's index modulo three, so an address stays
    // paired with the same agent. Keep the two lists the same length to preserve that.
    const QStringList addresses{QStringLiteral("203.0.113.24"), QStringLiteral("198.51.100.7"),
                                QStringLiteral("192.0.2.145")};
    const QStringList agents{
        QStringLiteral("Talvix/1.0 (Macintosh; macOS 14.4)"),
        QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) Safari/605.1.15"),
        QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Firefox/124.0"),
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The entries are appended, so seeding the same data twice would double the history, whereas
    // the device list below is replaced.
    QList<DemoLoginAttempt> &history = user.loginHistory[QStringLiteral("u-1001")];
    // Entry i lies (i + 1) * 26 hours back: the first 26 hours ago, the last 1144 hours, nearly 48
    // days. The refused ones are 3, 10, 17, 24, 31 and 38.
    for (int i = 0; i < 44; ++i)
        history.append({now.addSecs(-qint64(i + 1) * 26 * 3600), i % 7 != 3,
                        addresses.at(i % addresses.size()), agents.at(i % agents.size())});
    user.devices = {
        {QStringLiteral("dev-7f3a"), QStringLiteral("u-1001"), QStringLiteral("203.0.113.24"),
         QStringLiteral("MacBook Pro · Talvix 1.0"), now.addDays(-12), now.addSecs(-2 * 3600)},
        {QStringLiteral("dev-91c4"), QStringLiteral("u-1001"), QStringLiteral("198.51.100.7"),
         QStringLiteral("iPhone 15 · Safari"), now.addDays(-30), now.addDays(-3)},
    };
}

// An empty avatar is sent as JSON null rather than as an empty string, so a client can tell "none"
// from a file id.
QJsonObject profileJson(const DemoAccount &account, const DemoProfile &profile)
{
    return {
        {QStringLiteral("id"), account.id},
        {QStringLiteral("username"), account.username},
        {QStringLiteral("email"), account.email},
        {QStringLiteral("firstName"), profile.firstName},
        {QStringLiteral("lastName"), profile.lastName},
        {QStringLiteral("emailVerified"), profile.emailVerified},
        {QStringLiteral("avatar"), profile.avatar.isEmpty() ? QJsonValue() : QJsonValue(profile.avatar)},
    };
}

void installProfile(StandIn &standIn)
{
    DemoData &data = standIn.data();
    standIn.authed("GET", kUser + QStringLiteral("/me"),
                   [&data](const RecordedRequest &, DemoAccount &account) {
                       // value() yields a default profile for an account that has none and stores
                       // nothing, so reading does not add entries.
                       return Reply::json(profileJson(account, data.user.profiles.value(account.id)));
                   });
    standIn.authed("POST", kUser + QStringLiteral("/me/set-avatar"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       // The token is the id that the upload route returned. A missing token reads
                       // as empty, which matches no stored id and ends in the 404.
                       const QString fileId = field(request, QStringLiteral("avatarToken"));
                       if (!data.user.files.contains(fileId))
                           return Reply::message(404, QStringLiteral("File not found"));
                       // Taken by reference after the file check: an unknown file leaves the
                       // profiles untouched, and an account without a profile gets one here.
                       DemoProfile &profile = data.user.profiles[account.id];
                       profile.avatar = fileId;
                       return Reply::json(profileJson(account, profile));
                   });
    standIn.authed(
        "POST", kUser + QStringLiteral("/me/change-password"),
        [](const RecordedRequest &request, DemoAccount &account) {
            // The checks run in a fixed order, and the first that fails decides the reply: wrong
            // current password, then too short, then unchanged. The password is written after the
            // last of them.
            const QString current = field(request, QStringLiteral("currentPassword"));
            const QString next = field(request, QStringLiteral("newPassword"));
            if (current != account.password)
                return Reply::message(400, QStringLiteral("Current password is incorrect"));
            // Seven characters are refused and eight pass, although the message speaks of "longer
            // than or equal to".
            if (next.size() < 8)
                return Reply{
                    // Here "message" is an array of texts, so the body is built by hand instead of
                    // through Reply::message.
                    400,
                    QJsonDocument(QJsonObject{{QStringLiteral("message"),
                                               QJsonArray{QStringLiteral("newPassword must be longer "
                                                                         "than or equal to 8 characters")}}})
                        .toJson(QJsonDocument::Compact)};
            if (next == current)
                return Reply::message(400,
                                      QStringLiteral("The new password must differ from the current one"));
            // The account is passed by reference, so this assignment changes the caller's object
            // and not a local copy.
            account.password = next;
            return Reply::message(200, QStringLiteral("Password changed"));
        });
}

// The log is put together on each request from the stored attempts and the sessions of this run,
// then sorted and cut into pages. Nothing is written back.
void installHistory(StandIn &standIn)
{
    DemoData &data = standIn.data();
    standIn.authed(
        "GET", kUser + QStringLiteral("/me/login-logs"),
        [&data](const RecordedRequest &request, DemoAccount &account) {
            // This is a copy, so the sessions appended below do not pile up in the stored history
            // from one request to the next.
            QList<DemoLoginAttempt> attempts = data.user.loginHistory.value(account.id);
            for (const DemoSession &session : std::as_const(data.auth.sessions)) {
                // Revoked sessions are kept in the log, since the sign-in did take place; the
                // session list further down leaves them out.
                if (session.accountId == account.id)
                    attempts.append({session.started, true, QStringLiteral("127.0.0.1"), session.userAgent});
            }
            // The sessions were appended behind the stored attempts, so the list has to be sorted
            // again, newest first, before a page is cut from it.
            std::sort(attempts.begin(), attempts.end(),
                      [](const auto &a, const auto &b) { return a.at > b.at; });
            // A missing or non-numeric limit reads as 0 and is raised to 1, while 500 is lowered
            // to 100. The lower bound also keeps the division for the page count from dividing by
            // zero.
            const int limit =
                std::clamp(request.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 100);
            const int page = qMax(1, request.query.queryItemValue(QStringLiteral("page")).toInt());
            QJsonArray rows;
            // Page 2 with a limit of 20 starts at index 20. A page past the end gives no rows but
            // still the right totals. Widening before the multiplication keeps a huge page number
            // from overflowing an int.
            for (qsizetype i = qsizetype(page - 1) * limit; i < attempts.size() && rows.size() < limit; ++i) {
                const DemoLoginAttempt &attempt = attempts.at(i);
                rows.append(QJsonObject{{QStringLiteral("loginAt"), isoTime(attempt.at)},
                                        {QStringLiteral("success"), attempt.success},
                                        {QStringLiteral("ipAddress"), attempt.ipAddress},
                                        {QStringLiteral("userAgent"), attempt.userAgent}});
            }
            // Division rounded up: 44 attempts at 20 a page give (44 + 19) / 20 = 3. An empty
            // history still counts as one page.
            const qsizetype pages = qMax<qsizetype>(1, (attempts.size() + limit - 1) / limit);
            return Reply::json(QJsonObject{{QStringLiteral("data"), rows},
                                           {QStringLiteral("total"), attempts.size()},
                                           {QStringLiteral("page"), page},
                                           {QStringLiteral("pages"), pages}});
        });
}

// Two sources make up the list: the sessions of this run and the seeded devices. Both give their
// id as "sessionId", so the DELETE route has to look in both.
void installSessions(StandIn &standIn)
{
    DemoData &data = standIn.data();
    standIn.authed(
        "GET", kUser + QStringLiteral("/me/sessions"),
        [&data](const RecordedRequest &, DemoAccount &account) {
            QJsonArray sessions;
            for (const DemoSession &session : std::as_const(data.auth.sessions)) {
                // Revoked sessions stay in AuthData with a flag, so they have to be filtered out
                // here.
                if (session.accountId != account.id || session.revoked)
                    continue;
                sessions.append(QJsonObject{
                    {QStringLiteral("sessionId"), session.id},
                    {QStringLiteral("ipAddress"), QStringLiteral("127.0.0.1")},
                    {QStringLiteral("deviceInfo"),
                     session.userAgent.isEmpty() ? QStringLiteral("Talvix desktop") : session.userAgent},
                    {QStringLiteral("createdAt"), isoTime(session.started)},
                    {QStringLiteral("lastActiveAt"), isoTime(QDateTime::currentDateTimeUtc())}});
            }
            for (const DemoDevice &device : std::as_const(data.user.devices)) {
                if (device.accountId == account.id)
                    sessions.append(
                        QJsonObject{{QStringLiteral("sessionId"), device.id},
                                    {QStringLiteral("ipAddress"), device.ipAddress},
                                    {QStringLiteral("deviceInfo"), device.deviceInfo},
                                    {QStringLiteral("createdAt"), isoTime(device.createdAt)},
                                    {QStringLiteral("lastActiveAt"), isoTime(device.lastActiveAt)}});
            }
            return Reply::json(QJsonObject{{QStringLiteral("sessions"), sessions}});
        });
    standIn.authed("DELETE", kUser + QStringLiteral("/me/sessions/:id"),
                   [&data](const RecordedRequest &request, DemoAccount &account) {
                       const QString id = request.param(QStringLiteral("id"));
                       // A session of another account, or one already revoked, is not accepted
                       // here. It falls through to the devices and normally ends in the same 404
                       // as an unknown id.
                       DemoSession *session = data.auth.session(id);
                       if (session && session->accountId == account.id && !session->revoked) {
                           session->revoked = true; // its tokens stop working at once
                           return Reply::message(200, QStringLiteral("Session revoked"));
                       }
                       // Devices carry no revoked flag, so signing one out erases its entry.
                       // Matching the account as well keeps one user from removing another's
                       // device.
                       const auto removed = data.user.devices.removeIf([&](const DemoDevice &device) {
                           return device.id == id && device.accountId == account.id;
                       });
                       if (removed > 0)
                           return Reply::message(200, QStringLiteral("Session revoked"));
                       return Reply::message(404, QStringLiteral("Session not found"));
                   });
}

void installFollows(StandIn &standIn)
{
    DemoData &data = standIn.data();
    // This lambda is a local of the function, so the handlers below capture a copy of it; a
    // reference would dangle once installFollows returns. The data it refers to lives on in the
    // StandIn.
    const auto known = [&data](const QString &username) {
        return data.user.traders.contains(username) || data.auth.accountByLogin(username);
    };
    standIn.authed("POST", kUser + QStringLiteral("/follow/:username"),
                   [&data, known](const RecordedRequest &request, DemoAccount &account) {
                       const QString username = request.param(QStringLiteral("username"));
                       if (!known(username))
                           return Reply::message(404, QStringLiteral("User not found"));
                       if (username == account.username)
                           return Reply::message(400, QStringLiteral("You cannot follow yourself"));
                       // operator[] creates the list on the first follow. The contains check keeps
                       // names unique, and following someone twice still answers 201.
                       QStringList &following = data.user.following[account.id];
                       if (!following.contains(username))
                           following.append(username);
                       return Reply::message(201, QStringLiteral("Followed"));
                   });
    standIn.authed("DELETE", kUser + QStringLiteral("/follow/:username"),
                   [&data, known](const RecordedRequest &request, DemoAccount &account) {
                       const QString username = request.param(QStringLiteral("username"));
                       if (!known(username))
                           return Reply::message(404, QStringLiteral("User not found"));
                       // Unfollowing a known name that is not on the list changes nothing and
                       // still answers 200.
                       data.user.following[account.id].removeAll(username);
                       return Reply::message(200, QStringLiteral("Unfollowed"));
                   });
    standIn.authed("GET", kUser + QStringLiteral("/me/following"),
                   [&data](const RecordedRequest &, DemoAccount &account) {
                       QJsonArray traders;
                       // The order of the list is the order in which the names were followed.
                       for (const QString &username : data.user.following.value(account.id)) {
                           QString avatar;
                           // An account's profile avatar is the first choice, but an exchange
                           // trader with the same username overrides it, even with an empty one. A
                           // name found in neither place gets an empty text.
                           if (const DemoAccount *followed = data.auth.accountByLogin(username))
                               avatar = data.user.profiles.value(followed->id).avatar;
                           for (const DemoTrader &trader : std::as_const(data.exchange.traders)) {
                               if (trader.username == username)
                                   avatar = trader.avatar;
                           }
                           traders.append(QJsonObject{{QStringLiteral("username"), username},
                                                      {QStringLiteral("avatar"), avatar}});
                       }
                       return Reply::json(traders);
                   });
}

// Both routes are registered with route() instead of authed(), so their handlers receive no
// account and the stored files are keyed by id alone.
void installFiles(StandIn &standIn)
{
    UserData &user = standIn.data().user;
    standIn.route("POST", kFile + QStringLiteral("/upload-file"), [&user](const RecordedRequest &request) {
        const QString mimeType = field(request, QStringLiteral("mimeType"));
        // The file arrives as base64 text inside the JSON body. Decoding skips characters outside
        // the alphabet instead of failing, so text without usable data ends up as "empty" below.
        const QByteArray bytes = QByteArray::fromBase64(field(request, QStringLiteral("data")).toLatin1());
        if (!mimeType.startsWith(QLatin1String("image/")))
            return Reply::message(400, QStringLiteral("Only images can be uploaded"));
        if (bytes.isEmpty())
            return Reply::message(400, QStringLiteral("The file is empty"));
        // A file of exactly 5242880 bytes still passes.
        if (bytes.size() > kMaxUpload)
            return Reply::message(413, QStringLiteral("The file is larger than 5 MB"));
        // Without braces the id fits straight into the download path and can be sent back as
        // avatarToken.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        user.files.insert(id, {field(request, QStringLiteral("originalName")), mimeType, bytes});
        return Reply::json(id, 201);
    });
    standIn.route("GET", kFile + QStringLiteral("/download/:id"), [&user](const RecordedRequest &request) {
        // constFind neither inserts an entry for an unknown id nor copies the file's bytes.
        const auto file = user.files.constFind(request.param(QStringLiteral("id")));
        if (file == user.files.cend())
            return Reply::message(404, QStringLiteral("File not found"));
        return Reply{.status = 200, .body = file->bytes, .contentType = file->mimeType.toLatin1()};
    });
}
} // namespace

void installUserRoutes(StandIn &standIn)
{
    // Must run once per StandIn, because the history is appended to. The install calls after it
    // just register handlers, which read the data when a request comes in.
    seedLoginHistory(standIn.data().user);
    installProfile(standIn);
    installHistory(standIn);
    installSessions(standIn);
    installFollows(standIn);
    installFiles(standIn);
}

} // namespace talvix::standin
