/*
 * Keeps one chat socket going for a ticket and turns its text frames into events. `_connect`
 * fetches a token and opens a socket, `_opened` subscribes to the ticket, and `_ended` leads
 * through `_scheduleReconnect` and the timer back to `_connect`. `_socket` names the current
 * socket, and end or open signals from another one are ignored; `_open` decides whether frames may
 * be sent. Frames pass `ChatEvent::decode` on their way to the handler, which can read them
 * further with `ChatNews::read`. `dispose` breaks the cycle for good.
 */
#include "ticket-chat-connection.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "core/detach.h"
#include "core/errors.h"
#include "core/json-reader.h"
#include "services/account/auth.service.h"
#include "state/api-config.h"

#include <algorithm>

namespace talvix {

std::chrono::milliseconds TicketChatConnection::firstDelay{2000};
std::chrono::milliseconds TicketChatConnection::longestDelay{30000};

namespace {
const QString kTicketId = QStringLiteral("ticketId");

void logConnectFailure(const QString &failure)
{
    qWarning().noquote() << "❌ Chat connect failed:" << TicketChatConnection::redacted(failure);
}
} // namespace

std::optional<ChatEvent> ChatEvent::decode(const QString &frame)
{
    const JsonValue whole = JsonValue::parse(frame.toUtf8());
    if (!whole.isObject())
        return std::nullopt;
    const JsonReader object = whole.toObject();
    const JsonValue event = object.value(QStringLiteral("event"));
    const JsonValue data = object.value(QStringLiteral("data"));
    // A frame without `data` passes, so {"event":"typing"} decodes, while
    // {"event":"typing","data":[]} gives none.
    if (data.type() != JsonValue::Type::missing && !data.isObject())
        return std::nullopt;
    // A missing name becomes an empty one, which ChatNews::read turns down like an unknown event.
    return ChatEvent{event.type() == JsonValue::Type::missing ? QString() : event.toText(), data};
}

std::optional<ChatNews> ChatNews::read(const ChatEvent &event)
{
    const JsonReader data = event.data.toObject();
    const auto textOf = [&data](const char *key) -> std::optional<QString> {
        const JsonValue value = data.value(QLatin1String(key));
        if (!value.isPresent())
            return std::nullopt;
        return value.toText();
    };
    const std::optional<QString> status = textOf("status");
    ChatNews news;
    // An absent status stays none instead of becoming open, so a message that names no status
    // leaves the ticket's as it was.
    news.status = status ? std::optional<TicketStatus>(ticketStatusOf(*status)) : std::nullopt;
    if (event.event == QLatin1String("message")) {
        const JsonValue message = data.value(QStringLiteral("message"));
        if (!message.isObject())
            return std::nullopt;
        news.kind = Kind::message;
        news.ticketId = textOf("ticketId");
        try {
            news.message = TicketMessage::read(message.toObject());
        } catch (const JsonTypeError &) {
            return std::nullopt; // a message that cannot be read is left out
        }
        return news;
    }
    // `kind` starts as status, so nothing more has to be set.
    if (event.event == QLatin1String("status"))
        return news;
    if (event.event == QLatin1String("typing")) {
        news.kind = Kind::typing;
        news.from = textOf("from");
        return news;
    }
    return std::nullopt;
}

TicketChatConnection::TicketChatConnection(EventHandler onEvent, QString ticketId, QObject *parent)
    : QObject(parent), _onEvent(std::move(onEvent)), _ticketId(std::move(ticketId)),
      _reconnectTimer(new QTimer(this))
{
    _reconnectTimer->setObjectName(QStringLiteral("chatReconnectTimer"));
    _reconnectTimer->setSingleShot(true);
    connect(_reconnectTimer, &QTimer::timeout, this, [this] { detach(_connect()); });
    // Comes last because an attempt that fails starts the timer, which must exist and be connected
    // by then.
    detach(_connect());
}

TicketChatConnection::~TicketChatConnection()
{
    // Cuts the socket's signals before QObject deletes its children, so none reaches a
    // half-destroyed object.
    dispose();
}

// Attempt 3 gives 2000 × 8 = 16000 ms; attempt 4 gives 32000, cut to 30000. With the shift held at
// 20 the product stays at 2,097,152,000 ms, however long the service is away.
std::chrono::milliseconds TicketChatConnection::reconnectDelay(int attempt)
{
    // Doubling stops well before an overflow could: 2^5 already passes the longest wait.
    const std::chrono::milliseconds delay = firstDelay * (qint64(1) << std::min(attempt, 20));
    return std::min(delay, longestDelay);
}

QString TicketChatConnection::redacted(QString text)
{
    // The value ends at `&`, `#` or white space, so in `/chat?token=abc&x=1` only `abc` is
    // replaced. The address carries the token percent-encoded, so none of these characters can cut
    // it short.
    static const QRegularExpression token(QStringLiteral("(token=)[^&#\\s]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    return text.replace(token, QStringLiteral("\\1<redacted>"));
}

QCoro::Task<> TicketChatConnection::_connect()
{
    if (_disposed)
        co_return;
    // The object may be deleted while the token is fetched. The pointer is then null and must be
    // tested before `_disposed`, which is a member.
    QPointer self(this);
    const std::optional<QString> token = co_await AuthService::getValidToken();
    if (!self || _disposed)
        co_return;
    if (!token || token->isEmpty()) {
        logConnectFailure(QStringLiteral("No session"));
        // Being signed out counts as a failed attempt: the waits grow, and a later attempt asks
        // for a token again.
        _scheduleReconnect();
        co_return;
    }
    // The service takes the token only in the address; it never reaches a log line unredacted.
    const QUrl address(ApiConfig::wsBase() + QStringLiteral("/chat?token=") +
                       QString::fromLatin1(QUrl::toPercentEncoding(*token)));
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before `open`, because `_opened` and `_ended` ignore a socket that is not the current
    // one.
    _socket = socket;
    _open = false;
    connect(socket, &QWebSocket::connected, this, [this, socket] { _opened(socket); });
    connect(socket, &QWebSocket::disconnected, this,
            [this, socket] { _ended(socket, socket->errorString()); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) { _ended(socket, socket->errorString()); });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &frame) {
        const std::optional<ChatEvent> event = ChatEvent::decode(frame);
        // A frame that does not decode is dropped and the socket stays up.
        if (!event || !_onEvent)
            return;
        try {
            _onEvent(*event);
        } catch (const std::exception &) {
            // A failing handler must not end the chat.
        }
    });
    socket->open(address);
}

void TicketChatConnection::_opened(QWebSocket *socket)
{
    if (socket != _socket)
        return;
    _open = true;
    // The next drop starts again from the shortest wait.
    _attempt = 0;
    _setConnected(true);
    // Needed after every open, since a new socket carries no subscription. Listeners of
    // connectedChanged may have run just before, so `_send` checks the socket anew.
    _send(QStringLiteral("subscribe"), QJsonObject{{kTicketId, _ticketId}});
}

// The first of a socket's end signals: one drop schedules one reconnect.
void TicketChatConnection::_ended(QWebSocket *socket, const QString &failure)
{
    if (socket != _socket)
        return;
    // Read before it is cleared: it tells a failed attempt, which is logged, from the drop of a
    // working chat.
    const bool wasOpen = _open;
    _socket = nullptr;
    _open = false;
    socket->disconnect(this);
    // Deleted later because this runs inside one of the socket's own signals.
    socket->deleteLater();
    if (!wasOpen)
        logConnectFailure(failure);
    _scheduleReconnect();
}

void TicketChatConnection::_scheduleReconnect()
{
    if (_disposed)
        return;
    _setConnected(false);
    // Takes the count before it is raised, so the first wait is that of attempt 0.
    const std::chrono::milliseconds delay = reconnectDelay(_attempt);
    ++_attempt;
    _reconnectTimer->start(delay);
}

void TicketChatConnection::_setConnected(bool connected)
{
    // Failed attempts in a row tell listeners nothing new, and a first attempt that fails emits
    // nothing.
    if (connected == _connected)
        return;
    _connected = connected;
    emit connectedChanged(connected);
}

bool TicketChatConnection::sendMessage(const QString &body)
{
    return _send(QStringLiteral("message"),
                 QJsonObject{{kTicketId, _ticketId}, {QStringLiteral("body"), body}});
}

bool TicketChatConnection::sendTyping()
{
    return _send(QStringLiteral("typing"), QJsonObject{{kTicketId, _ticketId}});
}

bool TicketChatConnection::_send(const QString &event, QJsonObject data)
{
    if (!_socket || !_open)
        return false;
    const QJsonObject frame{{QStringLiteral("event"), event}, {QStringLiteral("data"), data}};
    const QString text = QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
    // The socket counts bytes, so the text is measured in UTF-8: "é" is one QChar but two bytes.
    // True means the socket took the frame, not that the service has it.
    if (_socket->sendTextMessage(text) < text.toUtf8().size()) {
        qWarning().noquote() << "❌ Chat send failed:" << redacted(_socket->errorString());
        return false;
    }
    return true;
}

void TicketChatConnection::dispose()
{
    if (_disposed)
        return;
    // Set first, so a `_connect` still waiting for its token stops when it resumes.
    _disposed = true;
    _reconnectTimer->stop();
    if (QWebSocket *socket = _socket) {
        _socket = nullptr;
        // Comes before closing, or the end signal would reach `_ended`.
        socket->disconnect(this);
        if (_open)
            socket->close();
        else
            socket->abort(); // still in its handshake
        socket->deleteLater();
    }
    _open = false;
}

} // namespace talvix
