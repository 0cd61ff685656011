#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/json-reader.h"
#include "services/support/support-models.h"

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QWebSocket;

namespace talvix {

// One frame of the support chat: its event name and payload.
struct ChatEvent
{
    QString event;
    JsonValue data; // an object, or missing

    // A text frame holding a JSON object whose `data`, when present, is an object; none for any other.
    static std::optional<ChatEvent> decode(const QString &frame);
};

// What a frame of the chat tells, read through the strict readers: a message of a ticket with the status it
// left the ticket in, a ticket's new status, or someone typing.
struct ChatNews
{
    enum class Kind
    {
        message,
        status,
        typing,
    };

    Kind kind = Kind::status;
    std::optional<QString> ticketId;      // a message's
    std::optional<TicketMessage> message; // a message's
    std::optional<TicketStatus> status;   // a message's or a status's, when it names one
    std::optional<QString> from;          // who is typing

    // None for an event of another name, and for a message that is no object or cannot be read.
    static std::optional<ChatNews> read(const ChatEvent &event);
};

// The live chat of one support ticket: a WebSocket to the service's chat, authenticated by the user's token
// in its address and subscribed to the ticket. Hands every frame to `onEvent`, sends the user's messages
// and typing notices, and after a drop or a failed attempt tries again after 2, 4, 8, 16 and then every
// 30 s, until it is disposed (at the latest when it is deleted).
class TicketChatConnection : public QObject
{
    Q_OBJECT
public:
    using EventHandler = std::function<void(const ChatEvent &)>;

    TicketChatConnection(EventHandler onEvent, QString ticketId, QObject *parent = nullptr);
    ~TicketChatConnection() override;

    // Each gives whether the frame was handed to an open socket; without one it is dropped.
    bool sendMessage(const QString &body);
    bool sendTyping();
    bool isConnected() const { return _connected; }
    // Ends the connection for good: no events, no reconnects.
    void dispose();

    // The wait before reconnect number `attempt` (from 0) since the last successful open.
    static std::chrono::milliseconds reconnectDelay(int attempt);
    // The first wait, doubled per attempt, and the longest: 2 s and 30 s (tests shorten them).
    static std::chrono::milliseconds firstDelay;
    static std::chrono::milliseconds longestDelay;

    // `text` with the value of every `token=` replaced, for the log.
    static QString redacted(QString text);

signals:
    void connectedChanged(bool connected);

private:
    QCoro::Task<> _connect();
    void _opened(QWebSocket *socket);
    void _ended(QWebSocket *socket, const QString &failure);
    void _scheduleReconnect();
    void _setConnected(bool connected);
    bool _send(const QString &event, QJsonObject data);

    EventHandler _onEvent;
    QString _ticketId;
    bool _connected = false;
    QPointer<QWebSocket> _socket; // opening or open
    bool _open = false;           // _socket finished its handshake
    bool _disposed = false;
    int _attempt = 0;
    QTimer *_reconnectTimer; // "chatReconnectTimer"
};

} // namespace talvix
