/*
 * Asks the launch-at-login channel whether the app opens at login, and changes that setting. Both
 * the query and the change first run the one-time set-up, which gives the channel this
 * executable's path. A change is followed by a fresh query, so the caller gets the state the
 * channel reports and not the value it asked for.
 */
#include "auto-launch.service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QVariantMap>

#include "core/method-channel.h"

namespace talvix {

namespace {
const MethodChannel &channel()
{
    static const MethodChannel instance(QString::fromLatin1(MethodChannel::kLaunchAtLogin));
    return instance;
}

bool &setUp()
{
    static bool done = false;
    return done;
}

QCoro::Task<bool> askEnabled()
{
    const QVariant answer = co_await channel().invokeMethod(QStringLiteral("isEnabled"));
    // A reply of another type, such as an empty one, counts as off and is not converted.
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}
} // namespace

QCoro::Task<> AutoLaunchService::ensureSetup()
{
    if (setUp())
        co_return;
    // Marked before the await, so a caller arriving while the set-up is still running does not
    // send it a second time.
    setUp() = true;
    const QVariantMap arguments{{QStringLiteral("appPath"), QCoreApplication::applicationFilePath()}};
    try {
        co_await channel().invokeMethod(QStringLiteral("setup"), arguments);
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Launch at login set-up error:" << e.what();
    }
}

QCoro::Task<bool> AutoLaunchService::enabled()
{
    co_await ensureSetup();
    try {
        const bool on = co_await askEnabled();
        co_return on;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Launch at login error:" << e.what();
    }
    co_return false;
}

QCoro::Task<bool> AutoLaunchService::setEnabled(bool wanted)
{
    co_await ensureSetup();
    try {
        const QVariantMap arguments{{QStringLiteral("enabled"), wanted}};
        co_await channel().invokeMethod(QStringLiteral("setEnabled"), arguments);
        const bool on = co_await askEnabled();
        co_return on;
    } catch (const std::exception &e) {
        qWarning().noquote() << "❌ Launch at login error:" << e.what();
    }
    co_return false;
}

} // namespace talvix
