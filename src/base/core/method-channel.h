#pragma once

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

namespace talvix {

// A failure reported by the side that answers a channel.
class ChannelError : public std::runtime_error
{
public:
    ChannelError(QString code, const QString &message)
        : std::runtime_error(message.toStdString()), code(std::move(code))
    {}
    QString code;
};

// The answering side does not know the method, or nobody answers the channel.
class NotImplementedError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A named channel between the App and the program that hosts it. The host installs a handler; the App
// invokes methods by name. The handler answers on the UI thread before the call returns.
class MethodChannel
{
public:
    // Throws ChannelError or NotImplementedError to report a failure.
    using Handler = std::function<QVariant(const QString &method, const QVariant &arguments)>;

    static constexpr auto kApp = "talvix/app";
    static constexpr auto kLaunchAtLogin = "talvix/launch-at-login";

    explicit MethodChannel(QString name) : _name(std::move(name)) {}

    void setMethodCallHandler(Handler handler) const;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QString _name;
};

} // namespace talvix
