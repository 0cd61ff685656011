#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "core/intent.h"
#include "core/value-or-error.h"
#include "services/hub/hub-models.h"

#include <chrono>
#include <optional>

namespace talvix {

// The client of the idea hub: the board's ideas, posting, editing, deleting and voting. Holds no state.
// Calls go out with the user's token when there is one and without it otherwise and never end the session;
// each gives an ApiResult, throws nothing.
class HubService
{
public:
    // The first 20 ideas by `sort` ("top" or "new"), matching `search` when it is not blank, only the
    // user's own when `mine`; or the 20 of a later `page`.
    QCoro::Task<ApiResult<IdeaPage>> list(QString sort, QString search, bool mine, int page = 1);
    // An empty image token or coin is left out. The calls that give an idea read an accepted reply without
    // one as the wrong shape, with the service's message for its text. Posting and saving are intents, which
    // a Submit sends.
    Intent<Idea> create(QString title, QString description, std::optional<QString> imageToken,
                        std::optional<QString> assetSymbol);
    // An image token or coin that is given replaces the idea's, "" clears it; one not given stays.
    Intent<Idea> update(QString id, QString title, QString description, std::optional<QString> imageToken,
                        std::optional<QString> assetSymbol);
    QCoro::Task<ApiResult<>> remove(QString id);
    // The idea as the service has it after switching the user's vote.
    QCoro::Task<ApiResult<Idea>> toggleUpvote(QString id);
    QCoro::Task<ApiResult<Idea>> toggleDownvote(QString id);

    // The deadline of every request: 12 s (tests shorten it).
    static std::chrono::milliseconds timeout;
};

} // namespace talvix
