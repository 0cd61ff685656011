#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/detach.h"
#include "core/intent.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvix {

// How a send ended, for whoever made it.
template <typename T> struct Settled
{
    enum class How
    {
        done,      // the service did it: it answered, or the send was found after its reply was lost
        refused,   // the service answered that it did nothing (a 4xx, or signed out)
        notSent,   // its reply was lost, and it is not among what shows the effect
        unsettled, // its reply was lost, and what shows the effect could not be had either
    };
    How how = How::refused;
    std::optional<T> value; // done: the reply's value, or the record found
    bool replyLost = false; // done: found after its reply was lost
    // What the form says: the refusal's text, that it did not go through, that its outcome is not known
    // yet, or, done after a lost reply, the note that says so.
    QString text;

    bool isDone() const { return how == How::done; }
};

template <typename T> using OnSettled = std::function<void(const Settled<T> &)>;

// One intent, one record: the one way an action that makes, moves or removes something reaches the service.
// At most one send is on its way, busy from the first click until its outcome is known. A send without a
// reply, past its deadline, answered with a 5xx or with an accepted reply that cannot be read may have been
// done all the same: its outcome is unknown, and instead of taking another send the action's Reconcile looks
// for it among what shows the effect. Found, it counts as done; not found, the user may send again; when that
// cannot be told either, an attempt (the form's Retry) looks again, and never sends.
class Submit : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        idle,
        sending,
        reconciling,
        unsettled, // the reply was lost and reconciling could not tell
    };

    explicit Submit(QObject *parent = nullptr);
    ~Submit() override;

    // The Submit of `key` (a wallet's sends, a connection's withdrawals), which outlives the forms that use
    // it until the session ends: a form opened again finds a send whose outcome is still unknown.
    static Submit &of(const QString &key);

    State state() const { return _state; }
    bool isBusy() const { return _state == State::sending || _state == State::reconciling; }
    bool isUnsettled() const { return _state == State::unsettled; }

    // Whether an attempt (a click, an Enter) may go on to check its form and send: not while a send is on
    // its way or being reconciled, nor within a double-click's time of the send before or of an attempt
    // refused since (the second click of a double-click, the rest of a burst). While the outcome is
    // unsettled, an attempt reconciles again instead.
    bool takes();

    // Sends `intent` unless a send is under way or unsettled; `onSettled` hears how it ended while
    // `receiver` is there.
    template <typename T>
    QCoro::Task<> send(Intent<T> intent, Reconcile<T> reconcile, QObject *receiver,
                       std::type_identity_t<OnSettled<T>> onSettled);
    // Runs `work`, which makes no record (a file saved, a platform switch, an unlock, a ticket closed),
    // unless a send or other work is under way: busy meanwhile, so an attempt in the meantime does nothing.
    // `work` returns its task and is no coroutine itself.
    QCoro::Task<> run(std::function<QCoro::Task<>()> work);
    // A form opened again: its clicks are its own, and of a send whose outcome is not known `onSettled`
    // hears from now on, an unsettled one reconciled at once.
    template <typename T> void resume(QObject *receiver, OnSettled<T> onSettled);

    // "Your transfer did not go through. You can send it again."
    static QString notSentText(const QString &what);
    // "It is not known yet whether your transfer went through."
    static QString unsettledText(const QString &what);
    // "The service's answer was lost, but your transfer went through."
    static QString replyLostText(const QString &what);
    // `message` followed by `note`, either alone when the other is empty.
    static QString noted(const QString &message, const QString &note);

signals:
    void stateChanged();

private:
    // The send under way or unsettled: how to look for it, and who hears how it ended.
    struct Pending
    {
        virtual ~Pending() = default;
        virtual QCoro::Task<> reconcile(Submit &submit) = 0;
    };
    template <typename T> struct PendingOf;

    void _setState(State state);
    // A failure after which the service may have done the work all the same.
    static bool _mayHaveBeenDone(const ApiFailure &failure);

    State _state = State::idle;
    QElapsedTimer _lastAttempt;
    std::unique_ptr<Pending> _pending;
};

template <typename T> struct Submit::PendingOf : Pending
{
    Reconcile<T> lookup;
    QDateTime startedAt;
    QPointer<QObject> receiver;
    OnSettled<T> onSettled;

    void settle(const Settled<T> &settled) const
    {
        const OnSettled<T> call = onSettled; // the call may end what holds this
        if (receiver)
            call(settled);
    }

    QCoro::Task<> reconcile(Submit &submit) override
    {
        const QPointer<Submit> self(&submit);
        submit._setState(State::reconciling);
        QCoro::Task<Found<T>> finding = lookup.find(startedAt);
        const Found<T> found = co_await std::move(finding);
        if (!self)
            co_return; // this went with it
        Settled<T> settled;
        if (!found) {
            settled.how = Settled<T>::How::unsettled;
            settled.text = unsettledText(lookup.what);
            submit._setState(State::unsettled);
            settle(settled);
            co_return;
        }
        const std::unique_ptr<Pending> ended = std::move(submit._pending); // holds this to the end
        if (found.value()) {
            settled.how = Settled<T>::How::done;
            settled.value = *found.value();
            settled.replyLost = true;
            settled.text = replyLostText(lookup.what);
        } else {
            settled.how = Settled<T>::How::notSent;
            settled.text = notSentText(lookup.what);
        }
        submit._setState(State::idle);
        settle(settled);
    }
};

template <typename T>
QCoro::Task<> Submit::send(Intent<T> intent, Reconcile<T> reconcile, QObject *receiver,
                           std::type_identity_t<OnSettled<T>> onSettled)
{
    if (_state != State::idle)
        co_return;
    const QPointer<Submit> self(this);
    auto pending = std::make_unique<PendingOf<T>>();
    pending->lookup = std::move(reconcile);
    pending->startedAt = QDateTime::currentDateTimeUtc();
    pending->receiver = receiver;
    pending->onSettled = std::move(onSettled);
    PendingOf<T> *sending = pending.get();
    _pending = std::move(pending);
    _lastAttempt.start();
    _setState(State::sending);
    QCoro::Task<ApiResult<T>> replying = intent._send();
    const ApiResult<T> result = co_await std::move(replying);
    if (!self)
        co_return;
    if (!result && _mayHaveBeenDone(result.failure())) {
        co_await _pending->reconcile(*this);
        co_return;
    }
    const std::unique_ptr<Pending> ended = std::move(_pending);
    Settled<T> settled;
    if (result) {
        settled.how = Settled<T>::How::done;
        settled.value = result.value();
    } else {
        settled.text = result.failure().text;
    }
    _setState(State::idle);
    sending->settle(settled);
}

template <typename T> void Submit::resume(QObject *receiver, OnSettled<T> onSettled)
{
    _lastAttempt.invalidate(); // the form opened again makes clicks of its own
    auto *pending = dynamic_cast<PendingOf<T> *>(_pending.get());
    if (!pending)
        return;
    pending->receiver = receiver;
    pending->onSettled = std::move(onSettled);
    if (_state == State::unsettled)
        detach(pending->reconcile(*this));
}

} // namespace talvix
