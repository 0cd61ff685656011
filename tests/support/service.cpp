#include "service.h"

#include <QTest>

#include "services/account/auth.service.h"
#include "support/await.h"
#include "support/test-run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace talvix::testing {

namespace {
const QString kSignOutPath = QStringLiteral("/api/3001/auth/logout");
} // namespace

QUrl deadOrigin()
{
    // A port probed free and let go may be taken by a test running beside this one, or be picked as the
    // client's own source port (a connection to itself). A socket bound but never listening keeps the
    // port for this process, and a connection to it is refused.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("no loopback port to hold");
        return ntohs(address.sin_port);
    }();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void signIn(standin::StandIn &service)
{
    standin::AuthData &auth = service.data().auth;
    const auto tokens = auth.signIn(*auth.accountByLogin(QStringLiteral("demo")), QStringLiteral("test"));
    await(AuthService::storeSession(tokens.accessToken, tokens.refreshToken, false));
}

QList<standin::RecordedRequest> signOutsOf(const standin::StandIn &service, const QString &sessionId)
{
    QList<standin::RecordedRequest> found;
    for (const standin::RecordedRequest &request : service.requestsTo(kSignOutPath)) {
        if (request.body.toObject().value(QStringLiteral("sessionId")).toString() == sessionId)
            found << request;
    }
    return found;
}

bool signOut(standin::StandIn &service)
{
    const std::optional<QString> session = AuthService::currentSessionId();
    const qsizetype before = session ? signOutsOf(service, *session).size() : 0;
    await(AuthService::logout());
    // Generous: a loaded machine can take seconds, and a passing run never waits for the limit.
    return !session || testing::waitFor([&] { return signOutsOf(service, *session).size() > before; });
}

} // namespace talvix::testing
