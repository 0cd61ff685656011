/*
 * Answers requests for a connection's trade history from memory where it can, and otherwise by a
 * download that callers share. A call to ask or reload ends in a ready answer or in a
 * HistoryFlight; _load fills the flight, passes it to _settle and then signals the waiting
 * coroutines. _settle decides by load number and session number whether the answer is kept, and a
 * kept history is dropped by timer, by replacement or at sign-out.
 */
#include "history-store.h"

#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include "core/app-scoped.h"
#include "core/detach.h"
#include "core/in-worker.h"
#include "services/exchange/exchange-account.h"
#include "state/session.h"

namespace talvix {

// One load of a connection's history; every view that asks while it runs waits for its answer.
class HistoryFlight : public QObject
{
    Q_OBJECT
public:
    quint64 load = 0;
    quint64 session = 0; // the one it was started in
    std::optional<ApiResult<TradeHistory>> answer;

signals:
    void finished();
};

namespace {
QCoro::Task<ApiResult<TradeHistory>> answerOf(std::shared_ptr<HistoryFlight> flight)
{
    // The answer is checked before waiting because finished is emitted once: a caller that began
    // waiting after it would hang.
    if (!flight->answer)
        co_await qCoro(flight.get(), &HistoryFlight::finished);
    // A copy: QCoro 0.8 moves from an lvalue given to co_return, and every waiter reads the same answer.
    co_return ApiResult<TradeHistory>(*flight->answer);
}
} // namespace

QCoro::Task<ApiResult<TradeHistory>> HistoryStore::answered(TradeHistory history)
{
    co_return ApiResult<TradeHistory>(std::move(history));
}

HistoryStore &HistoryStore::instance()
{
    static AppScoped<HistoryStore> store([] { return new HistoryStore; });
    return store.get();
}

HistoryStore::HistoryStore()
{
    connect(&Session::instance(), &Session::signedOut, this, &HistoryStore::_clear);
}

std::chrono::milliseconds HistoryStore::freshFor()
{
    return ExchangeAccount::reloadInterval;
}

HistoryStore::Ask HistoryStore::ask(const QString &connectionId)
{
    Held &held = _held[connectionId];
    if (held.history && held.since.isValid() && held.since.elapsed() < freshFor().count())
        return {held.load, answered(*held.history)};
    if (held.flight)
        return {held.flight->load, answerOf(held.flight)};
    return _start(connectionId);
}

HistoryStore::Ask HistoryStore::reload(const QString &connectionId)
{
    return _start(connectionId);
}

HistoryStore::Ask HistoryStore::_start(const QString &connectionId)
{
    auto flight = std::make_shared<HistoryFlight>();
    flight->load = ++_loads;
    flight->session = _session;
    _held[connectionId].flight = flight;
    detach(_load(connectionId, flight));
    return {flight->load, answerOf(flight)};
}

QCoro::Task<> HistoryStore::_load(QString connectionId, std::shared_ptr<HistoryFlight> flight)
{
    const QPointer<HistoryStore> self(this);
    auto loading = TradeHistory::load(connectionId);
    flight->answer.emplace(co_await std::move(loading));
    // Settled before the waiters wake, so that a value they make of this answer finds its history
    // already held and can be kept with it.
    if (self)
        self->_settle(connectionId, *flight);
    emit flight->finished();
}

void HistoryStore::_settle(const QString &connectionId, const HistoryFlight &flight)
{
    const auto found = _held.find(connectionId);
    if (found == _held.end() || flight.session != _session)
        return; // signed out meanwhile
    Held &held = *found;
    // A reload may have put a newer flight here, which later asks must still be able to join, so a
    // flight clears only itself.
    if (held.flight.get() == &flight)
        held.flight.reset();
    const ApiResult<TradeHistory> &answer = *flight.answer;
    // If loads 4 and 5 run together and 5 answers first, held.load is 5 and the late answer of 4
    // is not kept, though its own waiters still receive it.
    if (!answer || !answer->journal || flight.load < held.load)
        return;
    _drop(held);
    held.load = flight.load;
    held.history = answer.value();
    held.since.start();
    // The load number ties the timer to one history: when 8 has replaced 7, the timer of 7 finds 8
    // and leaves it alone. _drop keeps held.load, so an older load is still turned away after the
    // history went.
    QTimer::singleShot(freshFor(), this, [this, connectionId, load = flight.load] {
        const auto stale = _held.find(connectionId);
        if (stale != _held.end() && stale->load == load)
            _drop(*stale);
    });
    emit replaced(connectionId, flight.load, *held.history);
}

void HistoryStore::_drop(Held &held)
{
    _forgetMade(held);
    if (held.history)
        releaseInWorker(*std::exchange(held.history, std::nullopt));
}

void HistoryStore::_forgetMade(Held &held)
{
    if (!held.made.empty())
        releaseInWorker(std::exchange(held.made, {}));
}

void HistoryStore::noteSaved(const QString &connectionId, const QString &tradeId,
                             const std::optional<JournalEntry> &note)
{
    const auto found = _held.find(connectionId);
    if (found == _held.end() || !found->history || !found->history->journal)
        return;
    _forgetMade(*found);
    JournalService::Journal &journal = *found->history->journal;
    if (note)
        journal.insert(tradeId, *note);
    else
        journal.remove(tradeId);
}

void HistoryStore::_clear()
{
    // Clearing the hash is not enough: the next session may create an entry for the same
    // connection, and only this number tells _settle that a load began before the sign-out.
    ++_session;
    for (Held &held : _held)
        _drop(held);
    _held.clear();
}

} // namespace talvix

#include "history-store.moc"
