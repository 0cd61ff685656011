#pragma once

#include <QtGlobal>

#include "stand-in.h"
#include "support/fakes.h"

namespace talvix::testing {

// What a test against the stand-in starts from, as the base of its test class: the platform's fakes
// registered, the stand-in listening on loopback and the app's requests going to it. It ends signed out,
// the sign-out request received.
class ServiceFixture
{
protected:
    ServiceFixture();
    ~ServiceFixture();

    // Signs the stand-in's demo account in, like a password sign-in without remember-me.
    void signIn();
    // Signs out and waits until the sign-out request has reached the stand-in; false when it never came.
    bool signOut();

    // How most tests start: the stand-in answering as it does by itself, the demo account signed in, the
    // request log empty.
    void signInAfresh();
    // How most tests end: requests going to the stand-in again and signed out, as signOut().
    bool tearDown();

    // Where the app's requests go: nowhere that answers (a refused connection), a server of the test's own
    // on a loopback port, or the stand-in.
    void reachNobody();
    void reachPort(quint16 port);
    void reachStandIn();

    // A fresh set of fakes registered in place of the ones before, for a test that starts from an empty
    // platform (no preferences stored, nothing shown, nothing opened).
    void renewPlatform();

    FakePlatform _platform;
    standin::StandIn _service;
};

} // namespace talvix::testing
