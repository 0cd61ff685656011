#include "http-client.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include "core/errors.h"

#include <memory>

namespace talvix {

QNetworkAccessManager &HttpClient::manager()
{
    static auto *instance = [] {
        auto *m = new QNetworkAccessManager;
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        m->setAutoDeleteReplies(false);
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

    QNetworkReply *reply = request.body ? manager().sendCustomRequest(req, request.method, *request.body)
                                        : manager().sendCustomRequest(req, request.method);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    bool timedOut = false;
    QTimer deadline;
    if (request.deadline) {
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, reply, [&timedOut, reply] {
            timedOut = true;
            reply->abort();
        });
        deadline.start(*request.deadline);
    }

    co_await qCoro(reply).waitForFinished();

    if (timedOut)
        throw NetworkError("request timed out");
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString().toStdString());
    co_return HttpResponse{status.toInt(), reply->readAll()};
}

// Not coroutines: GCC 12 destroys a braced temporary inside a co_await expression twice.
QCoro::Task<HttpResponse> HttpClient::get(QUrl url, Headers headers,
                                          std::optional<std::chrono::milliseconds> deadline)
{
    return send({"GET", std::move(url), std::move(headers), std::nullopt, deadline});
}

QCoro::Task<HttpResponse> HttpClient::sendJson(QByteArray method, QUrl url, QJsonObject body, Headers headers,
                                               std::optional<std::chrono::milliseconds> deadline)
{
    return send({std::move(method), std::move(url), std::move(headers),
                 QJsonDocument(body).toJson(QJsonDocument::Compact), deadline});
}

} // namespace talvix
