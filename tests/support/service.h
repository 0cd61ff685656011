#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include "stand-in.h"

namespace talvix::testing {

// A loopback origin where nothing listens: every request fails without a reply.
QUrl deadOrigin();

// Signs the stand-in's demo account in with tokens the stand-in issued, like a password sign-in without
// remember-me.
void signIn(standin::StandIn &service);

// The sign-out requests the stand-in received that name this session.
QList<standin::RecordedRequest> signOutsOf(const standin::StandIn &service, const QString &sessionId);

// Signs out and waits until the sign-out request, which goes out in the background, has reached the
// stand-in, so that it cannot land in a later test's request log. False when it never came.
bool signOut(standin::StandIn &service);

} // namespace talvix::testing
