#pragma once

#include <QString>
#include <QUrl>

namespace talvix {

// Where the web service lives. The origin is fixed at build time; tests point it at their stand-in.
class ApiConfig
{
public:
    // The origin followed by "/api".
    static QString base();
    // base + "/" + number, the base path of one service (3001 ... 3010).
    static QString service(int number);
    // base with its first "http" made "ws", followed by "/3008": the support chat's socket base.
    static QString wsBase();

    // Throws std::invalid_argument for plain http to a host other than loopback.
    static void setOrigin(const QUrl &origin);
    static QUrl origin();

    // Whether the app may talk to this address: https, or plain http to this machine (localhost,
    // 127.0.0.0/8, ::1).
    static bool isSecureOrLocal(const QUrl &url);
};

} // namespace talvix
