#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "core/detach.h"
#include "fixtures/await.h"
#include "fixtures/fakes.h"
#include "fixtures/service.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "fixtures/web-engine.h"
#include "jwt.h"
#include "screens/account/login-screen.h"
#include "screens/shell/home-shell.h"
#include "services/account/auth.service.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "state/open-url.h"
#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"
#include "widgets/form-banner.h"
#include "widgets/navigator.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace talvix {

using standin::Jwt;
using standin::Reply;
using standin::StandIn;
using Opener = testing::FakeUrlOpener;

namespace {
const QString kGooglePath = QStringLiteral("/api/3001/auth/google");

// The service's Google page sending the browser back with this fragment.
Reply backWith(const QByteArray &fragment)
{
    return Reply{.status = 302,
                 .contentType = {},
                 .headers = {{"Location", "http://127.0.0.1:53131/callback#" + fragment}}};
}

// While set, a bind to the Google port fails as where the loopback address is missing, not as on a taken
// port.
std::atomic<bool> loopbackMissing = false;

bool portIsFree()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, AuthService::kGooglePort);
}

// Each loopback answer as "<path> <status>".
QStringList answers(const Opener &opener)
{
    QStringList list;
    for (const Opener::Visit &visit : opener.visits)
        list << QStringLiteral("%1 %2").arg(visit.path).arg(visit.status);
    return list;
}

// Runs a task to its end in the background and keeps what it gave: signed in or refused (with the text of
// a sign-in that failed), timed out, or failed otherwise.
struct Outcome
{
    std::optional<bool> value;
    bool timedOut = false;
    bool failed = false;
};

QCoro::Task<> settle(QCoro::Task<ApiResult<>> task, std::shared_ptr<Outcome> outcome)
{
    const ApiResult<> signedIn = co_await std::move(task);
    const QString text = signedIn ? QString() : signedIn.failure().text;
    if (signedIn || (signedIn.failedWith(ApiFailureKind::refused) &&
                     text == QLatin1String("Google sign-in failed. Please try again.")))
        outcome->value = signedIn.ok();
    else if (signedIn.failedWith(ApiFailureKind::noReply) &&
             text == QLatin1String("Google sign-in timed out. Please try again."))
        outcome->timedOut = true;
    else
        outcome->failed = true;
}

std::shared_ptr<Outcome> startGoogleSignIn()
{
    auto outcome = std::make_shared<Outcome>();
    AuthService auth;
    detach(settle(auth.loginWithGoogle(), outcome));
    return outcome;
}

bool settled(const Outcome &outcome)
{
    return outcome.value || outcome.timedOut || outcome.failed;
}

// A browser of the test's own: a private profile and one page in it, gone with this object.
struct Browser
{
    QWebEngineProfile profile; // off the record: nothing is kept on disk
    std::unique_ptr<QWebEnginePage> page = std::make_unique<QWebEnginePage>(&profile);

    ~Browser() { page.reset(); } // a page goes before its profile

    // Waits until the page shows `words`, asking the engine for the page's text again after each answer.
    bool shows(const QString &words, int timeoutMs) const
    {
        struct Answer
        {
            bool came = true;
            QString text;
        };
        auto answer = std::make_shared<Answer>();
        return QTest::qWaitFor(
            [&] {
                if (!answer->came)
                    return false;
                if (answer->text.contains(words))
                    return true;
                answer->came = false;
                page->toPlainText([answer](const QString &text) {
                    answer->text = text;
                    answer->came = true;
                });
                return false;
            },
            timeoutMs);
    }
};
} // namespace

class GoogleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void handOver_data();
    void handOver();
    void handOverInABrowser_data();
    void handOverInABrowser();
    void refusedRequestsLeaveTheWaitOpen_data();
    void refusedRequestsLeaveTheWaitOpen();
    void secondSignInWhileWaiting();
    void timesOut();
    void portBusy();
    void browserCannotBeOpened();
    void openUrlTakesOnlyWebAddresses_data();
    void openUrlTakesOnlyWebAddresses();
    void googleButtons_data();
    void googleButtons();
    void secondClickWhileWaiting();

private:
    Opener &opener() const { return *_platform->urlOpener; }
    // The sign-in screen, with the registration screen over it when `registering`.
    QWidget *openScreen(bool registering);
    QWidget *topContent() const { return _navigator->top() ? _navigator->top()->content() : nullptr; }

    std::unique_ptr<testing::FakePlatform> _platform;
    std::unique_ptr<StandIn> _service;
    std::unique_ptr<QWidget> _window;
    Navigator *_navigator = nullptr;
};

void GoogleTest::initTestCase()
{
    loadAppFonts();
    testing::keepWebEngineOffline();
    _platform = std::make_unique<testing::FakePlatform>();
    _service = std::make_unique<StandIn>();
    QVERIFY(_service->listen() != 0);
}

void GoogleTest::init()
{
    ApiConfig::setOrigin(_service->origin());
    AuthService::googleWait = 30s;
    QVERIFY(testing::signOut(*_service));
    _service->clearOverrides();
    _service->clearRequests();
    _platform->secureStore->items.clear();
    Opener &browser = opener();
    QTRY_COMPARE(browser.running, 0); // the last test's browser has all its answers
    browser.opened.clear();
    browser.visits.clear();
    browser.completes = true;
    browser.fails = false;
    browser.host.clear();
    browser.attempt = Opener::Attempt::fromPage;
}

void GoogleTest::cleanup()
{
    _window.reset();
    navigatorKey().attach(nullptr);
    // A failed check may leave a sign-in waiting: let it run out before the next test takes the port.
    AuthService::googleWait = 30s;
    QTRY_VERIFY_WITH_TIMEOUT(portIsFree(), 40000);
    // The browser's last requests may still be on their way after the app got what it waited for.
    QTRY_COMPARE(opener().running, 0);
}

void GoogleTest::handOver_data()
{
    QTest::addColumn<QByteArray>("fragment"); // empty: the stand-in's own tokens
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("pageSays");

    const QByteArray accessOnly =
        "access_token=" +
        Jwt::sign(QJsonObject{{QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + 900},
                              {QStringLiteral("session_state"), QStringLiteral("g-1")}})
            .toLatin1();
    QTest::newRow("tokens") << QByteArray() << true << QStringLiteral("signed in!");
    QTest::newRow("access token only") << accessOnly << true << QStringLiteral("signed in!");
    QTest::newRow("empty fragment") << QByteArray("-") << false << QStringLiteral("Sign-in failed");
    QTest::newRow("no access token") << QByteArray("refresh_token=r-1") << false
                                     << QStringLiteral("Sign-in failed");
    QTest::newRow("empty access token")
        << QByteArray("access_token=&refresh_token=r-1") << false << QStringLiteral("Sign-in failed");
}

// The browser comes back to the loopback page, asks for its site icon on the way, and the page posts the
// fragment to /tokens: the session is stored and remembered, or the failure page is shown.
void GoogleTest::handOver()
{
    QFETCH(QByteArray, fragment);
    QFETCH(bool, signedIn);
    QFETCH(QString, pageSays);
    if (!fragment.isEmpty())
        _service->override("GET", kGooglePath, backWith(fragment == "-" ? QByteArray() : fragment));

    const auto outcome = startGoogleSignIn();
    QTRY_VERIFY(settled(*outcome));

    QCOMPARE(outcome->value, std::optional<bool>(signedIn));
    QCOMPARE(opener().opened, QList<QUrl>{_service->origin().resolved(QUrl(kGooglePath))});
    QTRY_COMPARE(answers(opener()),
                 (QStringList{QStringLiteral("/callback 200"), QStringLiteral("/favicon.ico 404"),
                              QStringLiteral("/tokens 200")}));
    QVERIFY(QString::fromUtf8(opener().visits.last().body).contains(pageSays));
    QCOMPARE(await(AuthService::getToken()).has_value(), signedIn);
    if (signedIn) { // remembered
        const QHash<QString, QString> &stored = _platform->secureStore->items;
        QCOMPARE(stored.value(AuthService::kAccessTokenItem), *await(AuthService::getToken()));
        QCOMPARE(stored.value(AuthService::kRefreshTokenItem).isEmpty(),
                 QTest::currentDataTag() == QByteArray("access token only"));
    }
    QVERIFY(portIsFree());
}

void GoogleTest::handOverInABrowser_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("withTokens");

    for (const char *host : {"127.0.0.1", "localhost"}) {
        QTest::addRow("%s, both tokens", host) << QString::fromLatin1(host) << true;
        QTest::addRow("%s, empty fragment", host) << QString::fromLatin1(host) << false;
    }
}

// The service sends the browser back to the loopback page by either loopback name; the page's own script,
// run by a browser engine, takes the fragment out of the address and hands it over: the session is stored,
// or the failure page is shown when the fragment is empty.
void GoogleTest::handOverInABrowser()
{
    QFETCH(QString, host);
    QFETCH(bool, withTokens);
    opener().completes = false; // the browser below plays the user's
    const QString access =
        Jwt::sign(QJsonObject{{QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + 900},
                              {QStringLiteral("session_state"), QStringLiteral("g-browser")}});
    const QString refresh = QStringLiteral("refresh+/= 1"); // characters that the fragment must carry safely
    QByteArray address =
        QStringLiteral("http://%1:%2/callback#").arg(host).arg(AuthService::kGooglePort).toLatin1();
    if (withTokens) // as the service writes it: each value percent-encoded
        address += "access_token=" + QUrl::toPercentEncoding(access) +
                   "&refresh_token=" + QUrl::toPercentEncoding(refresh);
    const QUrl back = QUrl::fromEncoded(address, QUrl::StrictMode);
    QVERIFY(back.isValid());

    const auto outcome = startGoogleSignIn();
    QTRY_COMPARE(opener().opened.size(), 1);
    Browser browser;
    browser.page->load(back);

    QTRY_VERIFY_WITH_TIMEOUT(settled(*outcome), 60000);
    QCOMPARE(outcome->value, std::optional<bool>(withTokens));
    QVERIFY(
        browser.shows(withTokens ? QStringLiteral("signed in!") : QStringLiteral("Sign-in failed"), 30000));
    QVERIFY(!browser.page->url().toString().contains(QLatin1String("access_token"))); // gone from the address
    if (withTokens) {
        QCOMPARE(await(AuthService::getToken()), access);
        QCOMPARE(_platform->secureStore->items.value(AuthService::kRefreshTokenItem), refresh);
    } else {
        QVERIFY(!await(AuthService::getToken()));
    }
    QVERIFY(portIsFree());
}

void GoogleTest::refusedRequestsLeaveTheWaitOpen_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<Opener::Attempt>("attempt");
    QTest::addColumn<QStringList>("refused"); // the loopback answers of the first try

    QTest::newRow("a loopback name, another port")
        << QByteArray("localhost:8080") << Opener::Attempt::fromPage
        << QStringList{QStringLiteral("/callback 403")};
    QTest::newRow("a rebound name") << QByteArray("evil.example:53131") << Opener::Attempt::fromPage
                                    << QStringList{QStringLiteral("/callback 403")};
    QTest::newRow("without the attempt's value")
        << QByteArray() << Opener::Attempt::missing
        << QStringList{QStringLiteral("/callback 200"), QStringLiteral("/favicon.ico 404"),
                       QStringLiteral("/tokens 403")};
    QTest::newRow("another attempt's value")
        << QByteArray() << Opener::Attempt::wrong
        << QStringList{QStringLiteral("/callback 200"), QStringLiteral("/favicon.ico 404"),
                       QStringLiteral("/tokens 403")};
}

// A request that names another host, or a hand-over without this attempt's value, is refused and the
// wait goes on: the browser's proper hand-over still signs in.
void GoogleTest::refusedRequestsLeaveTheWaitOpen()
{
    QFETCH(QByteArray, host);
    QFETCH(Opener::Attempt, attempt);
    QFETCH(QStringList, refused);
    opener().host = host;
    opener().attempt = attempt;

    const auto outcome = startGoogleSignIn();
    QTRY_COMPARE(answers(opener()), refused);
    QTest::qWait(50);
    QVERIFY(!settled(*outcome));
    QVERIFY(!await(AuthService::getToken()));

    opener().host.clear();
    opener().attempt = Opener::Attempt::fromPage;
    opener().visits.clear();
    detach(opener().visit(opener().opened.first()));
    QTRY_VERIFY(settled(*outcome));
    QCOMPARE(outcome->value, std::optional<bool>(true));
    QTRY_COMPARE(answers(opener()).last(), QStringLiteral("/tokens 200"));
    QVERIFY(await(AuthService::getToken()));
}

// A second sign-in while the first waits for the browser fails at once and leaves the first alone.
void GoogleTest::secondSignInWhileWaiting()
{
    opener().completes = false;
    const auto first = startGoogleSignIn();
    QTRY_COMPARE(opener().opened.size(), 1);

    AuthService auth;
    QCOMPARE(await(auth.loginWithGoogle()).error(),
             QStringLiteral("Google sign-in failed. Please try again."));
    QCOMPARE(opener().opened.size(), 1);
    QVERIFY(!settled(*first));

    detach(opener().visit(opener().opened.first()));
    QTRY_VERIFY(settled(*first));
    QCOMPARE(first->value, std::optional<bool>(true));
}

// Without a hand-over in time the sign-in times out and gives the port back: a late browser finds
// nothing listening.
void GoogleTest::timesOut()
{
    AuthService::googleWait = 200ms;
    opener().completes = false;
    const auto outcome = startGoogleSignIn();
    QTRY_VERIFY(settled(*outcome));
    QVERIFY(outcome->timedOut);
    QVERIFY(portIsFree());

    detach(opener().visit(opener().opened.first()));
    QTRY_COMPARE(answers(opener()), QStringList{QStringLiteral("/callback 0")});
    QVERIFY(!await(AuthService::getToken()));
}

void GoogleTest::portBusy()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, AuthService::kGooglePort));

    AuthService auth;
    QCOMPARE(await(auth.loginWithGoogle()).error(),
             QStringLiteral("Google sign-in failed. Please try again."));
    QVERIFY(opener().opened.isEmpty());
}

void GoogleTest::browserCannotBeOpened()
{
    opener().fails = true;
    const auto outcome = startGoogleSignIn();
    QTRY_VERIFY(settled(*outcome));
    QVERIFY(outcome->failed);
    QVERIFY(portIsFree());
}

void GoogleTest::openUrlTakesOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << QStringLiteral("https://t.me/talvix_bot?start=abc") << true;
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8787/api/3001/auth/google") << true;
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.com/") << true;
    QTest::newRow("a file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("a script") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("another scheme") << QStringLiteral("ftp://example.com/") << false;
    QTest::newRow("an option") << QStringLiteral("--version") << false;
    QTest::newRow("no host") << QStringLiteral("https:///path") << false;
    QTest::newRow("empty") << QString() << false;
}

void GoogleTest::openUrlTakesOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    opener().completes = false;

    bool refused = false;
    try {
        await(openUrl(address));
    } catch (const std::invalid_argument &) {
        refused = true;
    }

    QCOMPARE(refused, !opened);
    QCOMPARE(opener().opened.size(), opened ? 1 : 0);
}

QWidget *GoogleTest::openScreen(bool registering)
{
    _window = std::make_unique<QWidget>();
    _window->setPalette(AppColors::darkTheme());
    _window->resize(1400, 900);
    _navigator = new Navigator(_window.get());
    _navigator->resize(_window->size());
    navigatorKey().attach(_navigator);
    detach(_navigator->push(new PageRoute(new LoginScreen)));
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get()))
        return nullptr;
    if (registering)
        QTest::mouseClick(_window->findChild<QAbstractButton *>(QStringLiteral("createAccountLink")),
                          Qt::LeftButton);
    return topContent();
}

void GoogleTest::googleButtons_data()
{
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("error"); // empty: the home shell is the only page

    for (const bool registering : {false, true}) {
        const char *screen = registering ? "registration" : "sign-in";
        const auto row = [&](const char *outcome, const char *error) {
            QTest::addRow("%s, %s", screen, outcome)
                << registering << QString::fromLatin1(outcome) << QString::fromUtf8(error);
        };
        row("signed in", "");
        row("no tokens", "Google sign-in failed. Please try again.");
        row("port busy", "Google sign-in failed. Please try again.");
        row("no loopback address", "Connection error. Check your server.");
        row("timed out", "Google sign-in timed out. Please try again.");
        row("no browser", "Connection error. Check your server.");
    }
}

// The Google button of either signed-out screen: a sign-in leaves the home shell as the only page; a
// failure shows its text with the button ready again.
void GoogleTest::googleButtons()
{
    QFETCH(bool, registering);
    QFETCH(QString, outcome);
    QFETCH(QString, error);
    QTcpServer other;
    if (outcome == QLatin1String("no tokens"))
        _service->override("GET", kGooglePath, backWith({}));
    if (outcome == QLatin1String("port busy"))
        QVERIFY(other.listen(QHostAddress::LocalHost, AuthService::kGooglePort));
    if (outcome == QLatin1String("timed out")) {
        AuthService::googleWait = 200ms;
        opener().completes = false;
    }
    opener().fails = outcome == QLatin1String("no browser");
    QWidget *screen = openScreen(registering);
    QVERIFY(screen);

    loopbackMissing = outcome == QLatin1String("no loopback address");
    QTest::mouseClick(screen->findChild<QAbstractButton *>(QStringLiteral("googleButton")), Qt::LeftButton);
    loopbackMissing = false;

    if (error.isEmpty()) {
        QTRY_VERIFY(qobject_cast<HomeShell *>(topContent()));
        QCOMPARE(_navigator->routes().size(), 1);
        return;
    }
    auto *banner = screen->findChild<FormBanner *>(QStringLiteral("errorBanner"));
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->text(), error);
    QCOMPARE(topContent(), screen);
    QCOMPARE(screen->findChild<QAbstractButton *>(QStringLiteral("googleButton"))->accessibleDescription(),
             QString());
}

// While the browser is out, the button shows it waits and further clicks open nothing more.
void GoogleTest::secondClickWhileWaiting()
{
    opener().completes = false;
    QWidget *screen = openScreen(false);
    QVERIFY(screen);
    auto *google = screen->findChild<QAbstractButton *>(QStringLiteral("googleButton"));

    QTest::mouseClick(google, Qt::LeftButton);
    QTRY_COMPARE(opener().opened.size(), 1);
    QTest::mouseClick(google, Qt::LeftButton);
    QCOMPARE(google->accessibleDescription(), QStringLiteral("Waiting…"));
    testing::saveShot(_window.get(), QStringLiteral("login-google-waiting"));
    QTest::qWait(50);
    QCOMPARE(opener().opened.size(), 1);

    detach(opener().visit(opener().opened.first()));
    QTRY_VERIFY(qobject_cast<HomeShell *>(topContent()));
}

} // namespace talvix

TALVIX_TEST(talvix::GoogleTest);
#include "google-test.moc"

// This program's bind(), which Qt's sockets call in place of the C library's: it fails as `loopbackMissing`
// says.
extern "C" int bind(int socket, const sockaddr *address, socklen_t length) noexcept
{
    using Bind = int (*)(int, const sockaddr *, socklen_t);
    static const auto next = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
    if (talvix::loopbackMissing && address->sa_family == AF_INET &&
        ntohs(reinterpret_cast<const sockaddr_in *>(address)->sin_port) == talvix::AuthService::kGooglePort) {
        errno = EADDRNOTAVAIL;
        return -1;
    }
    return next(socket, address, length);
}
