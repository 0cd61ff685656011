#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "core/value-or-error.h"
#include "services/hub/hub-models.h"

#include <chrono>
#include <optional>

namespace talvix {

// The client of the idea hub: the board's ideas, posting, editing, deleting and voting. Holds no state.
// Calls go out with the user's token when there is one and without it otherwise; they never end the
// session, never throw and write nothing to the log: each gives its value or the text to show.
class HubService
{
public:
    // The first 20 ideas by `sort` ("top" or "new"), matching `search` when it is not blank, only the
    // user's own when `mine`.
    QCoro::Task<ValueOrError<IdeaPage>> list(QString sort, QString search, bool mine);
    // An empty image token or coin is left out.
    QCoro::Task<ValueOrError<Idea>> create(QString title, QString description,
                                           std::optional<QString> imageToken,
                                           std::optional<QString> assetSymbol);
    // An image token or coin that is given replaces the idea's, "" clears it; one not given stays.
    QCoro::Task<ValueOrError<Idea>> update(QString id, QString title, QString description,
                                           std::optional<QString> imageToken,
                                           std::optional<QString> assetSymbol);
    // None when deleted, else the text to show.
    QCoro::Task<std::optional<QString>> remove(QString id);
    // The idea as the service has it after switching the user's vote.
    QCoro::Task<ValueOrError<Idea>> toggleUpvote(QString id);
    QCoro::Task<ValueOrError<Idea>> toggleDownvote(QString id);

    // The deadline of every request: 12 s (tests shorten it).
    static std::chrono::milliseconds timeout;
};

} // namespace talvix
