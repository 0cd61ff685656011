#include "single-instance.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace talvix {

namespace {
// A later copy's request: this line, then the launcher's activation token on one of its own when there is
// one. The request is read once the later copy has hung up.
const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kTokenPrefix = QByteArrayLiteral("token ");
constexpr int kTimeoutMs = 2000;
constexpr qint64 kLongestRequest = 4096;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), _socketPath(std::move(socketPath))
{}

QString SingleInstance::defaultSocketPath()
{
    // $XDG_RUNTIME_DIR, or a directory Qt makes for this user alone; the user id keeps users apart even
    // in the shared temporary directory.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/talvix-%1.socket").arg(::getuid());
}

bool SingleInstance::claim()
{
    // Two copies started together take turns here, so neither mistakes the other's new socket for one
    // left behind by a crash. A holder that hangs does not keep this copy from starting.
    QLockFile turn(_socketPath + QStringLiteral(".lock"));
    turn.tryLock(kTimeoutMs);
    if (askRunningCopyToShow())
        return false;
    listen();
    return true;
}

bool SingleInstance::askRunningCopyToShow()
{
    QLocalSocket socket;
    socket.connectToServer(_socketPath);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    QByteArray request = kShow;
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty() && !token.contains('\n'))
        request += kTokenPrefix + token + '\n';
    socket.write(request);
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::listen()
{
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the path, so a socket file still there was left by a copy that crashed.
    if (!_server->listen(_socketPath) &&
        !(QLocalServer::removeServer(_socketPath) && _server->listen(_socketPath))) {
        qWarning().noquote() << "❌ Could not listen for later copies:" << _server->errorString();
        return;
    }
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = _server->nextPendingConnection()) {
            peer->setReadBufferSize(kLongestRequest);
            connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
                peer->deleteLater();
                const QList<QByteArray> lines = peer->readAll().split('\n');
                if (lines.value(0) + '\n' != kShow)
                    return;
                const QByteArray token = lines.value(1);
                emit showRequested(token.startsWith(kTokenPrefix)
                                       ? QString::fromUtf8(token.mid(kTokenPrefix.size()))
                                       : QString());
            });
        }
    });
}

} // namespace talvix
