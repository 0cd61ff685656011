#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>

#include "services/account/auth-models.h"

#include <optional>

class QTcpServer;

namespace talvix {

// The small web page on the loopback address that takes the tokens of a Google sign-in from the browser.
// The browser comes back to /callback with the tokens in the address fragment, which never reaches a
// server; the page served there posts the fragment to /tokens together with a random value of this
// attempt, so that no token stands in an address and no other page or process can hand over tokens.
// Requests that name a host other than 127.0.0.1 or localhost on this port are refused, which keeps out
// pages that rebind a name of their own to the loopback address. One hand-over per attempt.
class LoopbackPage : public QAbstractHttpServer
{
    Q_OBJECT
public:
    enum class Bind
    {
        listening,
        busy, // the port is taken, for instance by another sign-in
    };

    explicit LoopbackPage(quint16 port, QObject *parent = nullptr);
    ~LoopbackPage() override;

    // Throws std::runtime_error on a failure other than a taken port.
    Bind listen();
    // Stops listening at once and drops the connections still open; the port is free afterwards.
    void close();

    bool isHandedOver() const { return _handedOver; }
    // What the hand-over brought: none when it carried no access token.
    const std::optional<SessionTokens> &tokens() const { return _tokens; }

signals:
    void handedOver();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    bool namesThisPage(const QHttpServerRequest &request) const;
    bool carriesThisAttempt(const QHttpServerRequest &request) const;
    void takeHandOver(const QHttpServerRequest &request);

    quint16 _port;
    QByteArray _attempt;
    QTcpServer *_server = nullptr;
    bool _handedOver = false;
    std::optional<SessionTokens> _tokens;
};

} // namespace talvix
