#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace talvix {

// One running copy per user. The first copy listens on a local socket private to the user; a later copy
// finds it there, asks it to show its window (handing over its launcher's activation token, without which
// Wayland raises no window) and steps aside, so two copies never share one session.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);

    // In the user's runtime directory, named with the user id.
    static QString defaultSocketPath();

    // True when this copy is now the one that runs. False when another copy answered; it has been asked
    // to show its window.
    bool claim();

signals:
    // A later copy was started; `activationToken` is the one its launcher gave it, empty when none did.
    void showRequested(const QString &activationToken);

private:
    bool askRunningCopyToShow();
    void listen();

    QString _socketPath;
    QLocalServer *_server = nullptr;
};

} // namespace talvix
