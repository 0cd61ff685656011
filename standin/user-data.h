#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace talvix::standin {

// What the profile shows beyond the account itself.
struct DemoProfile
{
    QString firstName;
    QString lastName;
    bool emailVerified = true;
    QString avatar; // file id, empty for none
};

struct DemoLoginAttempt
{
    QDateTime at;
    bool success = true;
    QString ipAddress;
    QString userAgent;
};

// A device signed in before the stand-in started (the sessions of this run come from AuthData).
struct DemoDevice
{
    QString id;
    QString accountId;
    QString ipAddress;
    QString deviceInfo;
    QDateTime createdAt;
    QDateTime lastActiveAt;
};

struct StoredFile
{
    QString name;
    QString mimeType;
    QByteArray bytes;
};

// Profiles, login history, other devices, follows and uploaded files of the demo accounts (see AuthData).
// "demo" is shown as "Demo Trader".
struct UserData
{
    QHash<QString, DemoProfile> profiles{
        {QStringLiteral("u-1001"), {QStringLiteral("Demo"), QStringLiteral("Trader"), true, {}}},
        {QStringLiteral("u-1002"), {QStringLiteral("Second"), QStringLiteral("Factor"), true, {}}},
    };
    QHash<QString, QList<DemoLoginAttempt>> loginHistory; // newest first; seeded when the routes install
    QList<DemoDevice> devices;
    // Traders that can be followed besides the accounts themselves.
    QStringList traders{QStringLiteral("quantqueen"), QStringLiteral("luna_whale"),
                        QStringLiteral("delta_dan"), QStringLiteral("satoshi_fan"),
                        QStringLiteral("gridbot_gus")};
    QHash<QString, QStringList> following{
        {QStringLiteral("u-1001"), {QStringLiteral("quantqueen"), QStringLiteral("luna_whale")}},
    };
    QHash<QString, StoredFile> files;
};

} // namespace talvix::standin
