#include "http-client.h"

#include <QByteArrayList>
#include <QFile>
#include <QIODevice>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include "core/app-scoped.h"
#include "core/errors.h"
#include "core/in-worker.h"
#include "core/json-reader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace talvix {

namespace {

// The body of a request that must reach the service at most once. Qt re-sends a request whose connection
// closed before the reply, after rewinding its body; this body refuses to rewind, so Qt fails the call
// instead (ContentReSendError). It rewinds once for each redirect the service answers with (307, 308),
// which asks for the body again. An empty body counts too: without one, nothing stops a re-send. A long body
// is read from its file a piece at a time as it goes out.
class OnceBody : public QIODevice
{
public:
    explicit OnceBody(QByteArray bytes) : _bytes(std::move(bytes)), _size(_bytes.size())
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // The body in the file at `path`, from its start; none when it cannot be read.
    static std::unique_ptr<OnceBody> fromFile(const QString &path)
    {
        std::unique_ptr<OnceBody> body(new OnceBody(QByteArray()));
        body->_file = std::make_unique<QFile>(path);
        if (!body->_file->open(QIODevice::ReadOnly))
            return nullptr;
        body->_size = body->_file->size();
        return body;
    }

    void follow(QNetworkReply *reply)
    {
        setParent(reply);
        _reply = reply;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            _rewindable = status == 307 || status == 308;
        });
    }

    // Its file ended or failed before the length announced: the request went out incomplete.
    bool failed() const { return _failed; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return _size - _read; }
    qint64 size() const override { return _size; }
    bool reset() override
    {
        if (!_rewindable || (_file && !_file->seek(0)))
            return false;
        _rewindable = false;
        _read = 0;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (_read == _size || _failed)
            return -1; // the end, for a sequential device
        const qint64 count = qMin(maxSize, _size - _read);
        if (!_file) {
            std::copy_n(_bytes.constData() + _read, count, data);
            _read += count;
            return count;
        }
        const qint64 read = _file->read(data, count);
        if (read <= 0) {
            _failed = true;
            if (_reply) // what was sent is not the request: it must not wait for an answer
                QMetaObject::invokeMethod(_reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return -1;
        }
        _read += read;
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _bytes;
    std::unique_ptr<QFile> _file;
    qint64 _size = 0;
    qint64 _read = 0;
    bool _rewindable = false;
    bool _failed = false;
    QPointer<QNetworkReply> _reply;
};

// A reply's file and what went into it: the file is written and closed by workers, one job at a time.
struct FileSink
{
    std::unique_ptr<QFile> file;
    qint64 kept = 0;
    bool failed = false;
};

// A reply's body, taken as it arrives, a piece at a time: the network thread hands over at most a piece
// before it waits for it to be taken, so that the UI thread copies no more at once. A body whose length is
// announced goes straight into one buffer of that length; any other long body is joined in a worker. A body
// kept in a file goes there a piece at a time, and nothing of it is held.
class ArrivingBody : public QObject
{
public:
    ArrivingBody(QNetworkReply *reply, std::unique_ptr<QFile> file) : QObject(reply), _reply(reply)
    {
        // Qt hands the limit to its network thread only once the request has started there, and a request
        // with a body starts from the event loop: a limit set before that is lost, and the network thread
        // then reads a long reply off the connection as fast as it comes, all of it held until taken. Set
        // again after the start, which was posted first.
        reply->setReadBufferSize(kPiece);
        QMetaObject::invokeMethod(
            reply, [reply] { reply->setReadBufferSize(kPiece); }, Qt::QueuedConnection);
        if (file)
            _sink = std::make_shared<FileSink>(FileSink{std::move(file)});
        connect(reply, &QIODevice::readyRead, this, &ArrivingBody::take);
    }

    // The bytes that went into its file.
    qint64 kept() const { return _sink ? _sink->kept : 0; }
    // Its file could not take all of it.
    bool failed() const { return _sink && _sink->failed; }

    // The body; empty when it went into its file, which then holds all of it.
    QCoro::Task<QByteArray> all()
    {
        if (_sink) {
            co_await intoFile();
            co_return QByteArray();
        }
        take();
        if (_pieces.isEmpty())
            co_return _whole;
        QByteArrayList pieces = std::move(_pieces);
        if (pieces.size() == 1)
            co_return pieces.first();
        if (_size < kJoinedHereBelow)
            co_return pieces.join();
        auto joining = inWorker([pieces, size = _size] {
            QByteArray whole;
            whole.reserve(size + JsonValue::kRoomAfter);
            for (const QByteArray &piece : pieces)
                whole.append(piece);
            return whole;
        });
        const QByteArray whole = co_await std::move(joining);
        co_return whole;
    }

private:
    static constexpr qint64 kPiece = 256 * 1024;
    static constexpr qint64 kJoinedHereBelow = kPiece;
    static constexpr qint64 kReservedAtMost = 512 * 1024 * 1024;

    void take()
    {
        if (_sink) {
            if (!_writing || _writing->isReady())
                _writing.emplace(writePieces(_reply, _sink));
            return;
        }
        if (!_announced) {
            _announced = true;
            const qint64 length = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (length > kJoinedHereBelow && length <= kReservedAtMost)
                _whole.reserve(length + JsonValue::kRoomAfter);
        }
        while (_reply->bytesAvailable() > 0) {
            const qint64 available = _reply->bytesAvailable();
            if (_pieces.isEmpty() && _whole.capacity() - _whole.size() >= available) {
                const qsizetype had = _whole.size();
                _whole.resize(had + available);
                const qint64 read = _reply->read(_whole.data() + had, available);
                _whole.resize(had + std::max<qint64>(read, 0));
                if (read <= 0)
                    return;
                continue;
            }
            if (!_whole.isEmpty()) { // more than announced: a body Qt decompresses
                _size += _whole.size();
                _pieces << std::exchange(_whole, {});
            }
            QByteArray piece = _reply->read(available);
            if (piece.isEmpty())
                return;
            _size += piece.size();
            _pieces << std::move(piece);
        }
    }

    // The reply's bytes so far into its file, a piece at a time, each written by a worker: a slow disk then
    // never holds the UI thread (a workbook of megabytes written here took it 50 ms and more). The next piece
    // is taken once the last is written, so Qt's read buffer holds the rest back as it does without a file.
    static QCoro::Task<> writePieces(QPointer<QNetworkReply> reply, std::shared_ptr<FileSink> sink)
    {
        while (reply && !sink->failed && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(kPiece);
            if (piece.isEmpty())
                co_return;
            QCoro::Task<bool> writing =
                inWorker([file = sink->file.get(), piece] { return file->write(piece) == piece.size(); });
            const bool whole = co_await std::move(writing);
            if (!whole) {
                sink->failed = true;
                if (reply)
                    reply->abort();
                co_return;
            }
            sink->kept += piece.size();
        }
    }

    // Once the reply ended: the rest of it into its file, which is then closed.
    QCoro::Task<> intoFile()
    {
        while (!_sink->failed) {
            if (_writing && !_writing->isReady()) {
                QCoro::Task<> underWay = std::move(*_writing);
                _writing.reset();
                co_await std::move(underWay);
                continue;
            }
            if (_reply->bytesAvailable() == 0)
                break;
            _writing.emplace(writePieces(_reply, _sink));
        }
        QCoro::Task<bool> closing = inWorker([file = _sink->file.get()] {
            file->close();
            return file->error() == QFileDevice::NoError;
        });
        const bool closed = co_await std::move(closing);
        _sink->failed = _sink->failed || !closed;
    }

    QNetworkReply *_reply;
    std::shared_ptr<FileSink> _sink;       // when the body goes into a file
    std::optional<QCoro::Task<>> _writing; // what of it is being written
    bool _announced = false;
    QByteArray _whole; // the body so far, while it fits the length announced
    QByteArrayList _pieces;
    qint64 _size = 0;
};

bool atMostOnce(const QByteArray &method)
{
    return method == "POST" || method == "PATCH" || method == "DELETE";
}

// Whether the error a reply ended with is the one Qt gives a whole reply of its status (a 404 reads
// ContentNotFoundError, another origin's redirect InsecureRedirectError). Any other error after the status
// (the connection closed before the announced length or the last chunk, a body that does not decode) ended
// the reply early.
bool isStatusError(QNetworkReply::NetworkError error, int status)
{
    using E = QNetworkReply;
    if (error == E::NoError)
        return true;
    if (error == E::InsecureRedirectError || error == E::TooManyRedirectsError)
        return status >= 300 && status < 400; // a redirect not followed is the answer
    if (status < 400)
        return false;
    if (error == E::ProxyAuthenticationRequiredError)
        return status == 407;
    if (error == E::ProtocolInvalidOperationError)
        return true; // 400, 418
    const bool content =
        error >= E::ContentAccessDenied && error <= E::UnknownContentError && error != E::ContentReSendError;
    const bool server = error >= E::InternalServerError && error <= E::UnknownServerError;
    return content || server;
}

} // namespace

std::chrono::milliseconds HttpClient::standardDeadline{30000};

QNetworkAccessManager &HttpClient::manager()
{
    static auto *instance = [] {
        auto *m = new QNetworkAccessManager;
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        m->setAutoDeleteReplies(false);
        // Never deleted: a call still waiting for its reply then stays waiting, never resumed into what went
        // with the application. Its worker thread must not outlive the application, though: left running, it
        // may handle a socket's event after the application object is gone, which crashes the exit. Clearing
        // the connection cache ends that thread.
        endWithApplication([] { manager().clearConnectionCache(); });
        return m;
    }();
    return *instance;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    std::unique_ptr<QFile> replyFile;
    if (request.replyFile) {
        replyFile = std::make_unique<QFile>(*request.replyFile);
        // Never made anew: a file its owner removed meanwhile is not left behind.
        if (!replyFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly |
                             QIODevice::Unbuffered))
            throw FileError("the reply's file cannot be written: " + replyFile->errorString().toStdString());
    }

    QNetworkReply *reply = nullptr;
    OnceBody *sentOnce = nullptr;
    if (atMostOnce(request.method) || request.bodyFile) {
        std::unique_ptr<OnceBody> body =
            request.bodyFile ? OnceBody::fromFile(*request.bodyFile)
                             : std::make_unique<OnceBody>(request.body.value_or(QByteArray()));
        if (!body)
            throw FileError("the request's body cannot be read");
        // Not buffered by Qt, whose own copy could be rewound.
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        req.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        reply = manager().sendCustomRequest(req, request.method, body.get());
        sentOnce = body.release();
        sentOnce->follow(reply);
    } else if (request.body) {
        reply = manager().sendCustomRequest(req, request.method, *request.body);
    } else {
        reply = manager().sendCustomRequest(req, request.method);
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(request.deadline.value_or(standardDeadline));

    bool tooLarge = false;
    if (request.maxBytes) {
        // Stops as soon as the announced or the received size passes the cap, before the body is kept.
        const qint64 cap = *request.maxBytes;
        const auto check = [&tooLarge, reply, cap](qint64 received, qint64 total) {
            if (!tooLarge && (received > cap || total > cap)) {
                tooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
    }

    auto *body = new ArrivingBody(reply, std::move(replyFile));
    co_await qCoro(reply).waitForFinished();
    deadline.stop();

    if (sentOnce && sentOnce->failed())
        throw FileError("the request's body could not be read whole");
    if (body->failed())
        throw FileError("the reply could not be written into its file");
    if (timedOut)
        throw NetworkError("request timed out");
    if (tooLarge)
        throw NetworkError("reply larger than " + std::to_string(*request.maxBytes) + " bytes");
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString().toStdString());
    // After a redirect followed, Qt may leave an error of the connection it left on a reply that came whole.
    if (reply->url() == request.url && !isStatusError(reply->error(), status.toInt()))
        throw NetworkError("reply cut short: " + reply->errorString().toStdString());
    auto reading = body->all();
    const QByteArray whole = co_await std::move(reading);
    if (body->failed())
        throw FileError("the reply could not be written into its file");
    // Qt ends a reply whose connection closes with the data still unread without an error: the length it
    // announced tells (none is left once Qt decompressed the body).
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 received = request.replyFile ? body->kept() : whole.size();
    if (announced.isValid() && received < announced.toLongLong() && status.toInt() != 204 &&
        status.toInt() != 304)
        throw NetworkError("reply cut short: " + std::to_string(received) + " of " +
                           std::to_string(announced.toLongLong()) + " bytes");
    co_return HttpResponse{status.toInt(), whole, announced.isValid()};
}

// Not coroutines: GCC 12 destroys a braced temporary inside a co_await expression twice.
QCoro::Task<HttpResponse> HttpClient::get(QUrl url, Headers headers,
                                          std::optional<std::chrono::milliseconds> deadline,
                                          std::optional<qint64> maxBytes)
{
    return send({"GET", std::move(url), std::move(headers), std::nullopt, deadline, maxBytes});
}

QCoro::Task<HttpResponse> HttpClient::sendJson(QByteArray method, QUrl url, QJsonObject body, Headers headers,
                                               std::optional<std::chrono::milliseconds> deadline)
{
    return send({std::move(method), std::move(url), std::move(headers),
                 QJsonDocument(body).toJson(QJsonDocument::Compact), deadline, std::nullopt});
}

} // namespace talvix
