#pragma once

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"

#include <functional>
#include <optional>
#include <utility>

namespace talvix {

class Submit;
namespace testing {
struct IntentProbe;
}

// A send that makes, moves or removes something on the web service, as a service call builds it. Nothing
// goes out until a Submit sends it, and only the Submit reads how it went: so no form can take a second send
// of the same intent while the first one's outcome is not known.
template <typename T = Accepted> class [[nodiscard]] Intent
{
public:
    using Value = T;
    using Send = std::function<QCoro::Task<ApiResult<T>>()>;

    explicit Intent(Send send) : _send(std::move(send)) {}

private:
    friend class Submit;
    friend struct testing::IntentProbe; // the service tests send one on its own

    Send _send;
};

// What looking for a send whose reply was lost found: the record it made, given as its reply would have
// given it; none when it is not there; a failure when what shows the effect could not be had.
template <typename T> using Found = ApiResult<std::optional<T>>;

// How an action looks for what it sent among what shows its effect, given when the send began, and what it
// is called in the texts that tell the user (after "your": "transfer", "order").
template <typename T> struct Reconcile
{
    QString what;
    std::function<QCoro::Task<Found<T>>(QDateTime startedAt)> find;
};

// A reconcile's search: `loading` gives what shows the effect, and `pick` the record sent among it, as T.
template <typename T, typename Records, typename Pick>
QCoro::Task<Found<T>> findIn(QCoro::Task<ApiResult<Records>> loading, Pick pick)
{
    const ApiResult<Records> records = co_await std::move(loading);
    if (!records)
        co_return records.failure();
    const std::optional<T> found = pick(records.value());
    co_return found;
}

// Whether a record stamped `time` was made after a send that began at `startedAt`, to the precision the
// record is stamped with: a time in whole seconds counts from the second the send began in. A record
// without a time is not known to be new.
inline bool madeSince(const std::optional<QDateTime> &time, const QDateTime &startedAt)
{
    if (!time)
        return false;
    if (time->time().msec() == 0)
        return time->toSecsSinceEpoch() >= startedAt.toSecsSinceEpoch();
    return *time >= startedAt;
}

} // namespace talvix
