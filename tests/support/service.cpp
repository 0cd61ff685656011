#include "service.h"

#include <QTcpServer>
#include <QTest>

#include "services/account/auth.service.h"
#include "support/await.h"

namespace talvix::testing {

namespace {
const QString kSignOutPath = QStringLiteral("/api/3001/auth/logout");
} // namespace

QUrl deadOrigin()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void signIn(standin::StandIn &service)
{
    standin::AuthData &auth = service.data().auth;
    const auto tokens = auth.signIn(*auth.accountByLogin(QStringLiteral("demo")), QStringLiteral("test"));
    await(AuthService::_storeSession(tokens.accessToken, tokens.refreshToken, false));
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
    return !session || QTest::qWaitFor([&] { return signOutsOf(service, *session).size() > before; }, 5000);
}

} // namespace talvix::testing
