/*
 * Stands in for the platform's services in tests, keeping state in memory and recording calls for
 * a test to read. FakePlatform registers the fakes with Platform, and a test steers them through
 * fields such as `available`, `fails` and `hold`. A held call is recorded first and then waits for
 * a `released` signal, so a test can look at the moment in between. FakeUrlOpener goes further: it
 * plays the browser's part in a sign-in over real HTTP requests.
 */
#include "fakes.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

#include "core/detach.h"
#include "platform/platform.h"
#include "services/account/auth.service.h"

#include <stdexcept>

namespace talvix::testing {

std::optional<QVariant> FakePreferences::value(const QString &key) const
{
    const auto it = values.find(key);
    // A missing key gives nullopt, which keeps it apart from a key stored with an invalid
    // QVariant.
    if (it == values.end())
        return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key)
{
    // An unavailable store and a missing key look the same to the caller.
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
    // The item goes even while the store is unavailable; only the result tells the difference.
    items.remove(key);
    co_return available;
}

QCoro::Task<> FakeWindowManager::record(QString call)
{
    // Logged before the wait, so a test can see that a held call has arrived.
    calls << call;
    if (hold == call)
        co_await qCoro(this, &FakeWindowManager::released);
}

void FakeWindowManager::release()
{
    // Cleared before the signal, so that the same call made again by resumed code is not held a
    // second time.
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
    // While this call is held, `ready` has not started yet.
    co_await record(call);
    if (ready)
        detach(ready()); // started, not awaited
}

QCoro::Task<> FakeWindowManager::setPreventClose(bool prevent)
{
    // Set outside any coroutine, so the flag changes at once even when the recorded call is held.
    preventClose = prevent;
    return record(QStringLiteral("setPreventClose"));
}

// This query and isMinimized() are not recorded, so `calls` lists only requests to do something.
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
    // Goes straight into the same list, in order with the other calls, but cannot be held.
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
    // Read after the wait, so a test can still choose the outcome while the prompt is pending.
    co_return confirm;
}

FakeUrlOpener::FakeUrlOpener() = default;
FakeUrlOpener::~FakeUrlOpener() = default;

QCoro::Task<> FakeUrlOpener::open(QUrl url)
{
    // The address is kept even when opening fails. The visit below is detached, so the caller gets
    // control back before it has finished.
    opened << url;
    if (fails)
        throw std::runtime_error("no browser could be started");
    if (completes)
        detach(visit(url));
    co_return;
}

// Makes one request, a POST when `form` is given, even an empty one, and a GET otherwise. Without
// an HTTP response the status is 0, which ends browse() at its next check.
QCoro::Task<FakeUrlOpener::Visit> FakeUrlOpener::load(QUrl address, std::optional<QByteArray> form)
{
    if (!_network)
        _network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(address);
    // Redirects are not followed, so that browse() sees the 302 and its Location itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The port alone decides whether a request counts as loopback; only those get the `host`
    // override and an entry in `visits`.
    const bool loopback = address.port() == AuthService::kGooglePort;
    if (loopback && !host.isEmpty())
        request.setRawHeader("Host", host);
    QNetworkReply *reply = nullptr;
    if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = _network->post(request, *form);
    } else {
        reply = _network->get(request);
    }
    co_await qCoro(reply).waitForFinished();
    Visit answer{address.path(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->readAll()};
    if (!loopback) // the service's answer: where it sends the browser
        answer.body = reply->rawHeader("Location");
    reply->deleteLater();
    if (loopback)
        visits << answer;
    co_return answer;
}

QCoro::Task<> FakeUrlOpener::visit(QUrl url)
{
    // Above zero while a detached visit is under way, since open() does not wait for it.
    ++running;
    co_await browse(url);
    --running;
}

// Follows the service's redirect to the callback page, asks for the icon, then posts the tokens as
// the page's script would. An unexpected status at either of the first two requests ends the
// visit.
QCoro::Task<> FakeUrlOpener::browse(QUrl url)
{
    const Visit service = co_await load(url, std::nullopt);
    const QUrl back = QUrl::fromEncoded(service.body);
    if (service.status != 302 || !back.isValid())
        co_return;
    // A browser does not send the fragment to a server, so it is split off here and posted later.
    // Full encoding keeps its escapes valid in a form body.
    const QByteArray fragment = back.fragment(QUrl::FullyEncoded).toLatin1();
    QUrl callback = back;
    callback.setFragment(QString());
    const Visit handOver = co_await load(callback, std::nullopt);
    if (handOver.status != 200)
        co_return;
    QUrl icon = callback; // as browsers do for every page
    icon.setPath(QStringLiteral("/favicon.ico"));
    co_await load(icon, std::nullopt);

    static const QRegularExpression kAttempt(
        QStringLiteral(R"re(name="talvix-attempt" content="([^"]*)")re"));
    // Without a match the capture is empty, which is why the change below checks for that before
    // touching the first character.
    QByteArray value = kAttempt.match(QString::fromUtf8(handOver.body)).captured(1).toLatin1();
    // For example "a7f" becomes "x7f" and "x7f" becomes "y7f", so the value differs but keeps its
    // length.
    if (attempt == Attempt::wrong && !value.isEmpty())
        value[0] = value[0] == 'x' ? 'y' : 'x'; // one character off
    QByteArray form = fragment;
    // A fragment "a=1" with the value "x7f" gives "a=1&attempt=x7f"; an empty fragment gives
    // "attempt=x7f" with no leading separator.
    if (attempt != Attempt::missing)
        form += (form.isEmpty() ? "" : "&") + QByteArray("attempt=") + value;
    QUrl tokens = callback;
    tokens.setPath(QStringLiteral("/tokens"));
    co_await load(tokens, form);
}

QCoro::Task<std::optional<QString>> FakeImageChooser::chooseImage(QString prompt)
{
    // Kept before the failure check, so a failed choice still shows its prompt.
    prompts << prompt;
    if (fails)
        throw std::runtime_error("no file chooser here");
    co_return path;
}

QCoro::Task<> FakeDesktopNotifications::setup(QString appName)
{
    setups << appName;
    co_return;
}

QCoro::Task<> FakeDesktopNotifications::show(QString title, QString body)
{
    // Fails before recording, so `banners` holds only what was shown.
    if (fails)
        throw std::runtime_error("no notification server");
    banners << title + QStringLiteral(": ") + body;
    co_return;
}

// Construct it before the code under test asks Platform for a service.
FakePlatform::FakePlatform()
{
    Platform::registerLocalAuthenticator(authenticator);
    Platform::registerDesktopNotifications(notifications);
    Platform::registerScreenInfo(screens);
    Platform::registerPreferences(preferences);
    Platform::registerSecureStore(secureStore);
    Platform::registerMenuBarItem(menuBar);
    Platform::registerWindowManager(windows);
    Platform::registerUrlOpener(urlOpener);
    Platform::registerImageChooser(imageChooser);
}

} // namespace talvix::testing
