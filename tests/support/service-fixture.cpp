#include "service-fixture.h"

#include <QUrl>

#include "services/account/auth.service.h"
#include "state/api-config.h"
#include "support/service.h"

namespace talvix::testing {

ServiceFixture::ServiceFixture()
{
    if (_service.listen() == 0)
        qFatal("the stand-in cannot listen on loopback");
    reachStandIn();
}

ServiceFixture::~ServiceFixture()
{
    // The next test object of the executable starts signed out, with no handler of this one's.
    tearDown();
    AuthService::setOnSessionExpired({});
}

void ServiceFixture::signIn()
{
    testing::signIn(_service);
}

bool ServiceFixture::signOut()
{
    return testing::signOut(_service);
}

void ServiceFixture::signInAfresh()
{
    _service.clearOverrides();
    signIn();
    // Cleared last, so the log holds nothing from the sign-in.
    _service.clearRequests();
}

bool ServiceFixture::tearDown()
{
    // The origin comes first, or a sign-out after reachNobody() would never arrive.
    reachStandIn();
    return signOut();
}

void ServiceFixture::reachNobody()
{
    ApiConfig::setOrigin(deadOrigin());
}

void ServiceFixture::reachPort(quint16 port)
{
    ApiConfig::setOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
}

void ServiceFixture::reachStandIn()
{
    ApiConfig::setOrigin(_service.origin());
}

void ServiceFixture::renewPlatform()
{
    _platform = FakePlatform();
}

} // namespace talvix::testing
