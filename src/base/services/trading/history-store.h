#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "services/trading/trade-history.h"
#include "state/load.h"

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace talvix {

class HistoryFlight;

// Each exchange connection's position history with its journal as last loaded, shared by every view made
// from it (the statistics card, the position history, the recap, the achievements): a long history is
// tens of megabytes that a tour of those views would otherwise download again for each. A view that asks
// while the history held is fresh (within the exchange account's reload rhythm of its answer) takes it
// without a request, and views that ask while a load is under way share that load. Loads are numbered as
// they start: an answer replaces the history held only when its load started later, and only a history
// whose journal was read too is held, so a failure is never served as fresh. What is held goes once stale
// and at sign-out, freed in a worker.
class HistoryStore : public QObject
{
    Q_OBJECT
public:
    static HistoryStore &instance();

    // How long a history serves the views that ask for it after its answer.
    static std::chrono::milliseconds freshFor();

    // One ask: the number of the load that answers it, and its answer.
    struct Ask
    {
        quint64 load = 0;
        QCoro::Task<ApiResult<TradeHistory>> answer;
    };
    // The history held while fresh, else the load under way, else a new load.
    Ask ask(const QString &connectionId);
    // A new load, whatever is held or under way: what a refresh asks for.
    Ask reload(const QString &connectionId);

    // A note the user saved (none: removed), so that a history held keeps serving the journal as it is.
    void noteSaved(const QString &connectionId, const QString &tradeId,
                   const std::optional<JournalEntry> &note);

    // An answer in hand, as an ask gives it.
    static QCoro::Task<ApiResult<TradeHistory>> answered(TradeHistory history);

    // What a kind of view made of the history of load `load` (its figures, worked out in a worker), kept
    // while that history is held: the next view of that kind shows it at once instead of working it out
    // again while it enters. Each kind of value is made one way (HistoryLoad's `make`). What was made goes
    // with the history, and when a saved note changes the journal it was made with.
    template <typename T> std::optional<T> made(const QString &connectionId, quint64 load) const
    {
        const auto found = _held.constFind(connectionId);
        if (found == _held.cend() || found->load != load || !found->history)
            return std::nullopt;
        const auto kept = found->made.find(typeid(T));
        if (kept == found->made.end())
            return std::nullopt;
        return std::any_cast<const T &>(kept->second);
    }
    template <typename T> void keepMade(const QString &connectionId, quint64 load, const T &value)
    {
        const auto found = _held.find(connectionId);
        if (found != _held.end() && found->load == load && found->history)
            found->made.insert_or_assign(typeid(T), std::any(value));
    }

signals:
    // The connection's history held now is `history`, of load `load`: a view given an older one takes it.
    void replaced(const QString &connectionId, quint64 load, const TradeHistory &history);

private:
    struct Held
    {
        quint64 load = 0; // of the history held, or of the last one held once it went
        std::optional<TradeHistory> history;
        QElapsedTimer since; // its answer
        // What views made of the history, by kind of value.
        std::unordered_map<std::type_index, std::any> made;
        std::shared_ptr<HistoryFlight> flight;
    };

    HistoryStore();
    Ask _start(const QString &connectionId);
    QCoro::Task<> _load(QString connectionId, std::shared_ptr<HistoryFlight> flight);
    void _settle(const QString &connectionId, const HistoryFlight &flight);
    void _drop(Held &held);
    static void _forgetMade(Held &held);
    void _clear();

    QHash<QString, Held> _held;
    quint64 _loads = 0;
    quint64 _session = 0; // changes at each sign-out: a load of an earlier session's is held nowhere
};

// The load of what one view makes of a connection's history: its fetch asks the store, and `make` turns the
// answer into the view's value (in a worker, where that grows with the history); a value that another view
// of its kind made of the same history is taken as it is, at once (HistoryStore::made). Once started, it
// loads again with each history of the connection that a later load brings for any view, unless it asked
// for that one itself.
template <typename T> class HistoryLoad : public Load<T>
{
public:
    using Make = std::function<QCoro::Task<ApiResult<T>>(QCoro::Task<ApiResult<TradeHistory>>)>;

    HistoryLoad(QString connectionId, Make make, typename Load<T>::Apply apply)
        : Load<T>([this] { return _fetch(); }, std::move(apply)), _connectionId(std::move(connectionId)),
          _make(std::move(make))
    {
        QObject::connect(&HistoryStore::instance(), &HistoryStore::replaced, this,
                         [this](const QString &connectionId, quint64 load, const TradeHistory &history) {
                             if (connectionId != _connectionId || _asked == 0 || load <= _asked)
                                 return;
                             _given = Given{load, history};
                             this->start();
                         });
    }

    // A load of the history anew, whatever the store holds: a refresh.
    QCoro::Task<> reload()
    {
        _anew = true;
        return this->run();
    }

private:
    // A history the store told of, taken as it is: asked for, it could be found stale already.
    struct Given
    {
        quint64 load = 0;
        TradeHistory history;
    };

    QCoro::Task<ApiResult<T>> _fetch()
    {
        HistoryStore &store = HistoryStore::instance();
        HistoryStore::Ask ask;
        if (std::optional<Given> given = std::exchange(_given, std::nullopt))
            ask = {given->load, HistoryStore::answered(std::move(given->history))};
        else if (std::exchange(_anew, false))
            ask = store.reload(_connectionId);
        else
            ask = store.ask(_connectionId);
        _asked = ask.load;
        if (std::optional<T> made = store.made<T>(_connectionId, ask.load))
            return _ready(std::move(*made));
        return _kept(_connectionId, ask.load, _make(std::move(ask.answer)));
    }

    static QCoro::Task<ApiResult<T>> _ready(T made) { co_return ApiResult<T>(std::move(made)); }

    static QCoro::Task<ApiResult<T>> _kept(QString connectionId, quint64 load,
                                           QCoro::Task<ApiResult<T>> making)
    {
        ApiResult<T> made = co_await std::move(making);
        if (made)
            HistoryStore::instance().keepMade(connectionId, load, made.value());
        co_return made;
    }

    QString _connectionId;
    Make _make;
    quint64 _asked = 0; // the load the latest fetch takes its history from; 0 before the first
    bool _anew = false;
    std::optional<Given> _given;
};

} // namespace talvix
