#include "fakes.h"

#include <QCoro/QCoroSignal>

#include <stdexcept>

#include "core/detach.h"
#include "platform/platform.h"

namespace talvix::testing {

std::optional<QVariant> FakePreferences::value(const QString &key) const
{
    const auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    if (!available || !items.contains(key))
        co_return std::nullopt;
    co_return items.value(key);
}

QCoro::Task<bool> FakeSecureStore::write(QString key, QString value)
{
    if (!available)
        co_return false;
    items.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FakeSecureStore::remove(QString key)
{
    items.remove(key);
    co_return available;
}

QCoro::Task<> FakeWindowManager::record(QString call)
{
    calls << call;
    if (hold == call)
        co_await qCoro(this, &FakeWindowManager::released);
}

void FakeWindowManager::release()
{
    hold.clear();
    emit released();
}

QCoro::Task<> FakeWindowManager::ensureInitialized()
{
    return record(QStringLiteral("ensureInitialized"));
}

QCoro::Task<> FakeWindowManager::waitUntilReadyToShow(WindowOptions options,
                                                      std::function<QCoro::Task<>()> ready)
{
    this->options = options;
    const QString call = QStringLiteral("waitUntilReadyToShow");
    co_await record(call);
    if (ready)
        detach(ready()); // started, not awaited
}

QCoro::Task<> FakeWindowManager::setPreventClose(bool prevent)
{
    preventClose = prevent;
    return record(QStringLiteral("setPreventClose"));
}

QCoro::Task<bool> FakeWindowManager::isPreventClose()
{
    co_return preventClose;
}

QCoro::Task<bool> FakeWindowManager::isMinimized()
{
    co_return false;
}

QCoro::Task<> FakeWindowManager::restore()
{
    return record(QStringLiteral("restore"));
}

QCoro::Task<> FakeWindowManager::show()
{
    return record(QStringLiteral("show"));
}

QCoro::Task<> FakeWindowManager::focus()
{
    return record(QStringLiteral("focus"));
}

void FakeWindowManager::setRootView(QWidget *root)
{
    calls << QStringLiteral("setRootView");
    this->root = root;
}

QCoro::Task<QStringList> FakeLocalAuthenticator::availableBiometrics()
{
    co_return QStringList(kinds);
}

QCoro::Task<bool> FakeLocalAuthenticator::authenticate(QString reason)
{
    reasons << reason;
    if (hold)
        co_await qCoro(this, &FakeLocalAuthenticator::released);
    co_return confirm;
}

QCoro::Task<> FakeDesktopNotifications::setup(QString appName)
{
    setups << appName;
    co_return;
}

QCoro::Task<> FakeDesktopNotifications::show(QString title, QString body)
{
    if (fails)
        throw std::runtime_error("no notification server");
    banners << title + QStringLiteral(": ") + body;
    co_return;
}

FakePlatform::FakePlatform()
{
    Platform::registerLocalAuthenticator(authenticator);
    Platform::registerDesktopNotifications(notifications);
    Platform::registerScreenInfo(screens);
    Platform::registerPreferences(preferences);
    Platform::registerSecureStore(secureStore);
    Platform::registerMenuBarItem(menuBar);
    Platform::registerWindowManager(windows);
}

} // namespace talvix::testing
