// The HTTP client's handling of a reply, fed hostile bytes. A loopback server answers every request with
// the input after its first byte, as is (status line, headers, body, chunks, cut anywhere), and closes the
// connection; the first byte picks how the request goes out (a GET, or a POST sent at most once; with or
// without a cap on the body). The client gives a response or throws NetworkError; anything else (another
// exception, a crash, a sanitizer's report) is a fault.

#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include "core/errors.h"
#include "core/http-client.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace talvix {
namespace {

// Answers each request, once its head has arrived, with the same bytes, then closes.
class RawServer
{
public:
    RawServer()
    {
        _server.listen(QHostAddress::LocalHost);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/fuzz").arg(_server.serverPort())); }
    void setAnswer(QByteArray answer) { _answer = std::move(answer); }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            _heads[socket] += socket->readAll();
            if (!_heads[socket].contains("\r\n\r\n"))
                return;
            _heads.remove(socket);
            socket->write(_answer);
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QObject::destroyed, &_server, [this, socket] { _heads.remove(socket); });
    }

    QTcpServer _server;
    QByteArray _answer;
    QHash<QTcpSocket *, QByteArray> _heads;
};

RawServer *server = nullptr;

struct Outcome
{
    std::exception_ptr error;
};

// Never throws, so that waiting for it always ends (QCoro::waitFor does not return from a task that throws).
QCoro::Task<Outcome> exchange(HttpRequest request)
{
    try {
        co_await HttpClient::send(std::move(request));
    } catch (const NetworkError &) {
        // No reply: the failure the client may give.
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

} // namespace
} // namespace talvix

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Messages of the client about failed replies would drown the fuzzer's own.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    new QCoreApplication(*argc, *argv);
    talvix::server = new talvix::RawServer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    using namespace std::chrono_literals;
    talvix::server->setAnswer(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    talvix::HttpRequest request;
    request.url = talvix::server->url();
    if (data[0] & 1) {
        request.method = "POST";
        request.body = QByteArray("{}");
    }
    if (data[0] & 2)
        request.maxBytes = 64;
    // As every call of the app has one; a loopback answer that ends in a close never reaches it.
    request.deadline = 10s;
    const talvix::Outcome outcome = QCoro::waitFor(talvix::exchange(std::move(request)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return 0;
}
