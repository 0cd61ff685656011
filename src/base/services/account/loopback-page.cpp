/*
 * Runs a one-shot HTTP page on the loopback address and takes the sign-in tokens from the browser.
 * listen() must come first; from then on handleRequest() sorts the requests: /callback gets a page
 * whose script posts the address fragment back, and /tokens checks that post and stores what it
 * carried. The attempt value drawn in the constructor ties the two together. Once _handedOver is
 * set, further requests are refused, and the handedOver signal tells the owner that tokens() can
 * be read and the page closed.
 */
#include "loopback-page.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <array>
#include <stdexcept>

namespace talvix {

namespace {

// Must stay above the ready-made pages: objects at namespace scope are initialised in the order of
// their definition, and page() reads this one while kSignedInPage is being built.
const QByteArray kStyle =
    "html,body{height:100%;margin:0}"
    "body{display:flex;align-items:center;justify-content:center;background:#0D1117;color:#fff;"
    "font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,Ubuntu,Cantarell,sans-serif}"
    "main{text-align:center}h1{margin:0 0 8px}p{margin:0;color:rgba(255,255,255,.55)}"
    ".accent{color:#6C63FF}";

QByteArray page(const QByteArray &content, const QByteArray &head = {})
{
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Talvix</title>" + head +
           "<style>" + kStyle + "</style></head><body><main>" + content + "</main></body></html>";
}

const QByteArray kSignedInPage = page("<h1><span class=\"accent\">Talvix</span> — signed in!</h1>"
                                      "<p>You can close this tab and return to the app.</p>");
// This text also goes into a single-quoted string of the hand-over script, so it must hold no
// single quote, backslash or line break.
const QByteArray kFailedContent =
    "<h1>Sign-in failed</h1>"
    "<p>No tokens were received. Close this tab and try again from the app.</p>";
const QByteArray kFailedPage = page(kFailedContent);

// Takes the fragment out of the address bar and the history first, then posts it with this attempt's
// value and shows the page that comes back.
QByteArray handOverPage(const QByteArray &attempt)
{
    // A fragment such as "#access_token=A&refresh_token=B" becomes the form fields access_token
    // and refresh_token. form.set replaces an attempt field that the fragment may bring along, so
    // the value from the meta tag is the one posted.
    const QByteArray script =
        "<script>(function(){"
        "var fragment=location.hash.replace(/^#/,'');"
        "history.replaceState(null,'',location.pathname);"
        "var form=new URLSearchParams(fragment);"
        "form.set('attempt',document.querySelector('meta[name=\"talvix-attempt\"]').content);"
        "fetch('/tokens',{method:'POST',body:form,credentials:'omit',cache:'no-store'})"
        ".then(function(r){return r.text();})"
        ".then(function(html){document.open();document.write(html);document.close();})"
        ".catch(function(){document.querySelector('main').innerHTML='" +
        kFailedContent +
        "';});"
        "})();</script>";
    return page("<p>Completing sign-in&hellip;</p>" + script,
                "<meta name=\"talvix-attempt\" content=\"" + attempt + "\">");
}

void respond(QHttpServerResponder &responder, QHttpServerResponder::StatusCode status,
             const QByteArray &body = {})
{
    responder.writeStatusLine(status);
    if (!body.isEmpty()) {
        responder.writeHeader("Content-Type", "text/html; charset=utf-8");
        // The policy has to allow what handOverPage() needs: its inline script and style, and the
        // fetch to /tokens on this same origin.
        responder.writeHeader("Content-Security-Policy",
                              "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                              "connect-src 'self'; frame-ancestors 'none'");
    }
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Connection", "close");
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}

// Gives the first header of that name, or an empty value when there is none, which then fails the
// comparison in namesThisPage().
QByteArray header(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Compares in a time that does not tell how much of the value was right.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    // The early return depends on the length alone, which is the same for each value of
    // newAttempt().
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A form body as a browser encodes it (a blank as "+").
QUrlQuery formOf(const QByteArray &body)
{
    // The blank is restored before parsing, while a real plus is still written as %2B: "a+b%2Bc"
    // becomes "a%20b%2Bc" and reads as "a b+c".
    return QUrlQuery(QString::fromUtf8(body).replace(QLatin1Char('+'), QLatin1String("%20")));
}

QByteArray newAttempt()
{
    // Eight words of 32 bits from the system's generator are 32 bytes, which give 43 characters
    // without padding. The URL alphabet (letters, digits, "-" and "_") needs no escaping in the
    // meta tag or in the form.
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

LoopbackPage::LoopbackPage(quint16 port, QObject *parent)
    : QAbstractHttpServer(parent), _port(port), _attempt(newAttempt())
{}

LoopbackPage::~LoopbackPage() = default;

LoopbackPage::Bind LoopbackPage::listen()
{
    // Becomes a member only once it listens; on failure it is deleted here, so _server stays null.
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, _port)) {
        // Both values are read before the delete, as they belong to the server object.
        const QAbstractSocket::SocketError error = server->serverError();
        const QString reason = server->errorString();
        delete server;
        if (error == QAbstractSocket::AddressInUseError)
            return Bind::busy;
        throw std::runtime_error("cannot listen on the loopback page: " + reason.toStdString());
    }
    _server = server;
    bind(server);
    return Bind::listening;
}

void LoopbackPage::close()
{
    // The sockets of open connections are children of the server: they go with it.
    delete _server;
    // Reset so that a second close() deletes a null pointer, which does nothing.
    _server = nullptr;
}

bool LoopbackPage::namesThisPage(const QHttpServerRequest &request) const
{
    // The service may send the browser back to either loopback name; a browser sends the name in lower
    // case, with the port.
    const QByteArray host = header(request, "Host").toLower();
    const QByteArray port = ':' + QByteArray::number(_port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

// A missing attempt field reads as empty and fails on its length in sameSecret().
bool LoopbackPage::carriesThisAttempt(const QHttpServerRequest &request) const
{
    if (request.method() != QHttpServerRequest::Method::Post)
        return false;
    const QByteArray attempt = formOf(request.body()).queryItemValue(QStringLiteral("attempt")).toLatin1();
    return sameSecret(attempt, _attempt);
}

void LoopbackPage::takeHandOver(const QHttpServerRequest &request)
{
    const QUrlQuery form = formOf(request.body());
    const QString access = form.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    if (!access.isEmpty())
        _tokens =
            SessionTokens{access, form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded)};
    // Set even when no access token came: the attempt is used up either way, and an empty _tokens
    // tells the owner that it failed.
    _handedOver = true;
}

bool LoopbackPage::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    using Status = QHttpServerResponder::StatusCode;
    const QString path = request.url().path();
    QHttpServerResponder responder = makeResponder(request, socket);
    // This check stands before the paths, so neither a foreign host name nor a late request gets
    // the page that holds the attempt value.
    if (!namesThisPage(request) || _handedOver) {
        respond(responder, Status::Forbidden);
    } else if (path == QLatin1String("/callback")) {
        respond(responder, Status::Ok, handOverPage(_attempt));
    } else if (path != QLatin1String("/tokens")) {
        respond(responder, Status::NotFound);
    } else if (!carriesThisAttempt(request)) {
        respond(responder, Status::Forbidden);
    } else {
        takeHandOver(request);
        respond(responder, Status::Ok, _tokens ? kSignedInPage : kFailedPage);
        socket->flush(); // the page is closed right after this answer
        // Comes last, after the answer is written, because the receiver may close the page and
        // with it this connection.
        emit handedOver();
    }
    return true;
}

// The base class demands this override; handleRequest() returns true for each request, so nothing
// is left over for it.
void LoopbackPage::missingHandler(const QHttpServerRequest &, QTcpSocket *) {}

} // namespace talvix
