/*
 * Keeps handlers in one process-wide table keyed by channel name, so channel objects made with the
 * same name share one handler.
 */
#include "method-channel.h"

#include <QHash>

namespace talvix {

namespace {
QHash<QString, MethodChannel::Handler> &handlers()
{
    static QHash<QString, MethodChannel::Handler> table;
    return table;
}
} // namespace

void MethodChannel::setMethodCallHandler(Handler handler) const
{
    if (handler)
        handlers().insert(_name, std::move(handler));
    else
        handlers().remove(_name);
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Works on a copy, so a handler that replaces or removes itself while running stays alive
    // until it returns.
    const auto handler = handlers().value(_name);
    if (!handler)
        throw NotImplementedError(QStringLiteral("no handler for %1").arg(_name).toStdString());
    co_return handler(method, arguments);
}

} // namespace talvix
