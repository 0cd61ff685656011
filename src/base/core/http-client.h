#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace talvix {

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    // The reply announced its length, so that a body cut short was told apart. Qt 6.4 may end a chunked or
    // close-delimited body that the connection cut as though it had come whole.
    bool lengthAnnounced = false;
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    // A deadline for the whole exchange, not an inactivity timer; none stands for standardDeadline.
    std::optional<std::chrono::milliseconds> deadline;
    // A reply body larger than this is not read: the call fails with NetworkError.
    std::optional<qint64> maxBytes;
    // A body too long to hold, sent from this file in place of `body`: read from its start on each send, so
    // a call that goes again sends it whole. It goes out at most once, whatever the method.
    std::optional<QString> bodyFile{};
    // The reply's body goes into this file, which must exist, as it arrives (emptied first on each send),
    // instead of into the response, whose body stays empty.
    std::optional<QString> replyFile{};
};

// Sends requests through the one app-wide network manager. Any whole HTTP reply, whatever its status, is a
// response; no reply at all throws NetworkError, and so does one cut short (shorter than it announced, a
// chunked body without its end, a network error after the status) or not whole by its deadline. Redirects are
// followed only within the same origin, so a bearer header never travels to another host. POST, PATCH and
// DELETE go out at most once: a connection lost after sending fails the call, where Qt would send the request
// again. A body or reply file that cannot be read or written throws FileError.
class HttpClient
{
public:
    static QNetworkAccessManager &manager();

    // The deadline of a request that names none: no request waits for good (tests shorten it).
    static std::chrono::milliseconds standardDeadline;

    static QCoro::Task<HttpResponse> send(HttpRequest request);

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    static QCoro::Task<HttpResponse> get(QUrl url, Headers headers = {},
                                         std::optional<std::chrono::milliseconds> deadline = {},
                                         std::optional<qint64> maxBytes = {});
    static QCoro::Task<HttpResponse> sendJson(QByteArray method, QUrl url, QJsonObject body,
                                              Headers headers = {},
                                              std::optional<std::chrono::milliseconds> deadline = {});
};

} // namespace talvix
