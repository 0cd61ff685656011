#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "core/detach.h"
#include "core/intent.h"

#include <algorithm>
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
        done,      // the service did it: it answered, or a record proves it after the reply was lost
        refused,   // the service answered that it did nothing (a 4xx, or signed out)
        notSent,   // its reply was lost, and where its record would show at once there is none
        overtaken, // its reply was lost, and what it was to change can no longer change (an order filled)
        unsettled, // its reply was lost, and nothing there proves either outcome yet
    };
    How how = How::refused;
    std::optional<T> value; // done: the reply's value, or the record found
    bool replyLost = false; // done: found after its reply was lost
    // What the form says: the refusal's text, that it did not go through, what happened instead, that its
    // outcome is not known yet and where to look, or, done after a lost reply, the note that says so.
    QString text;

    bool isDone() const { return how == How::done; }
};

// What an attempt does while a send's outcome is unknown: it looks again.
inline const QString kCheckAgainText = QStringLiteral("Check again");

template <typename T> using OnSettled = std::function<void(const Settled<T> &)>;

// A send kept from an earlier session whose outcome was not known: told where it lives until the user
// dismisses it or a form that shows it tells it.
struct KeptOutcome
{
    QString key;   // of its Submit ("wallet/<id>/withdrawal")
    QString named; // what it is called ("withdrawal of 0.25 ETH")
    QString text;  // that it is not known yet and where to look, or how it ended
    bool known = false;
    bool done = false;     // known to have gone through
    bool checking = false; // being looked for
};

// Tells the outcome of a send whose form has gone (a dialog closed while its send was on the way, a send
// kept from the session before): the app shows it. Sends kept from an earlier session stay told until seen
// (Submit::keptOutcomes).
class SubmitOutcomes : public QObject
{
    Q_OBJECT
signals:
    void told(const QString &text, bool failed);
    void keptChanged();
};

class Submit;

// An attempt a Submit took (Submit::takes): until it ends, or its send starts, the Submit takes no other, so
// that the confirmation an action asks for, or a check of its form, happens once however often it is pressed.
// Keep it in a local for as long as the attempt runs; false when the Submit did not take it.
class [[nodiscard]] SubmitAttempt
{
public:
    SubmitAttempt() = default;
    SubmitAttempt(SubmitAttempt &&other) noexcept;
    SubmitAttempt &operator=(SubmitAttempt &&other) noexcept;
    SubmitAttempt(const SubmitAttempt &) = delete;
    SubmitAttempt &operator=(const SubmitAttempt &) = delete;
    ~SubmitAttempt();

    explicit operator bool() const { return !_submit.isNull(); }
    // What ends the attempt when called, also once this is gone (a confirmation it asked answered no): the
    // next press is then an attempt of its own at once.
    std::function<void()> ending() const;

private:
    friend class Submit;
    SubmitAttempt(Submit &submit, quint64 ticket);
    void _end();

    QPointer<Submit> _submit;
    quint64 _ticket = 0;
};

// One intent, one record: the one way an action that makes, moves or removes something reaches the service.
// At most one send is on its way, busy from the first click until its outcome is known. Just before it goes,
// what shows its effect is read: a record there then is not this send's. A send
// without a reply, past its deadline, answered with a 5xx or with an accepted reply that cannot be read may
// have been done all the same: its outcome is unknown, and instead of taking another send the action's
// Reconcile looks again. Only a record new since the send that holds everything sent proves it done, and only
// its absence where records show at once proves it not sent; otherwise the outcome stays unknown, and a
// further attempt looks again ("Check again") and, while that still cannot tell, asks before it sends anew.
// An unknown outcome belongs to what the send changes (Submit::of), and one that moves money is kept on disk
// until it is known.
class Submit : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        idle,
        sending,
        reconciling,
        unsettled, // the reply was lost and nothing proves either outcome yet
    };

    // Asks the user a question with a yes and a no (a new send while one's outcome is unknown).
    struct Question
    {
        QString title;
        QString text;
        QString confirm; // the yes button
    };
    using Asker = std::function<QCoro::Task<bool>(Question)>;

    explicit Submit(QObject *parent = nullptr);
    ~Submit() override;

    // The Submit of `key` (a wallet's sends, a connection's orders, the user's alerts), which outlives the
    // views that use it: a view opened again finds a send whose outcome is unknown. It lasts as long as the
    // process; what it holds goes with the session.
    static Submit &of(const QString &key);
    // Tells the outcomes of sends whose form has gone.
    static SubmitOutcomes &outcomes();

    State state() const { return _state; }
    bool isBusy() const { return _state == State::sending || _state == State::reconciling; }
    bool isUnsettled() const { return _state == State::unsettled; }
    // What the send whose outcome is not known yet sent; empty without one.
    QJsonObject pendingSent() const;

    // Whether an attempt (a click, an Enter) may go on to check its form, ask its confirmation and send: not
    // while another attempt runs, a send is on its way or being looked for, nor within a double-click's time
    // of the send before or of an attempt refused since (the second click of a double-click, the rest of a
    // burst). While the outcome is unknown, an attempt looks again ("Check again"); when that still cannot
    // tell, it asks (setAsker) whether to send anew, naming the risk, and goes on only on a yes.
    QCoro::Task<SubmitAttempt> takes();
    // Who asks that question, while `owner` is there; without one the attempt does not send.
    void setAsker(QObject *owner, Asker asker);

    // Sends `intent` unless a send is under way or unsettled; `onSettled` hears how it ended while
    // `receiver` is there, and outcomes() when it has gone.
    template <typename T>
    QCoro::Task<> send(Intent<T> intent, Reconcile<T> reconcile, QObject *receiver,
                       std::type_identity_t<OnSettled<T>> onSettled);
    // Runs `work`, which makes no record (a file saved, a platform switch, an unlock, a ticket closed),
    // unless a send or other work is under way: busy meanwhile, so an attempt in the meantime does nothing.
    // `work` returns its task and is no coroutine itself.
    QCoro::Task<> run(std::function<QCoro::Task<>()> work);
    // A view opened again: its clicks are its own, and of a send whose outcome is not known `onSettled`
    // hears from now on, an unsettled one looked for again at once.
    template <typename T> void resume(QObject *receiver, OnSettled<T> onSettled);
    // A send that only sets something (a plan) and whose outcome is unknown is replaced by a new one: what
    // it was to set no longer matters.
    void forgetUnsettled();

    // Makes the sends of `kind` that were kept on disk restorable: `build` makes their Reconcile again from
    // what they sent. For a file-scope constant of the service that makes them.
    template <typename T>
    static bool restores(const QString &kind, std::function<Reconcile<T>(const QJsonObject &sent)> build);
    // Looks again for the sends that moved money, whose outcome was not known when the last session of the
    // signed-in user ended, and tells what came of each. Runs at each sign-in.
    static void restoreUnknown();
    // What the sends that move money, whose outcome is not known yet, are called (to ask before quitting).
    static QStringList unknownMovingMoney();
    // The sends kept from an earlier session that are still told, by key.
    static QList<KeptOutcome> keptOutcomes();
    // The user has seen the kept send's outcome, or does not want it told any more.
    void dismissKept();
    // Looks again for a send whose outcome is unknown, after the action's refresh, without offering to send
    // anew.
    QCoro::Task<> checkAgain();

    // "Your transfer did not go through. You can send it again."
    static QString notSentText(const QString &what, const OutcomeWords &words = {});
    // "It is not known yet whether your transfer went through."
    static QString unsettledText(const QString &what, const OutcomeWords &words = {});
    // "The service's answer was lost, but your transfer went through."
    static QString replyLostText(const QString &what, const OutcomeWords &words = {});
    // "Your transfer went through."
    static QString wentThroughText(const QString &what, const OutcomeWords &words = {});
    // `message` followed by `note`, either alone when the other is empty.
    static QString noted(const QString &message, const QString &note);

signals:
    void stateChanged();

private:
    // The send under way or unsettled: how to look for it, and who hears how it ended.
    struct Pending
    {
        virtual ~Pending() = default;
        // Looks for the send; with `refreshFirst`, after the action's refresh (a wallet's Sync).
        virtual QCoro::Task<> reconcile(Submit &submit, bool refreshFirst) = 0;
        virtual Question question() const = 0;
        // That its outcome is not known yet, and where to look.
        virtual QString unknown() const = 0;

        QJsonObject sent;
        QString kind;
        QString what;
        std::optional<RecordKeys> before; // what showed the effect just before the send; none: not read
        int unaccounted = 0;              // earlier sends of the same figures, left unknown, sent again
        QString diskId;                   // kept on disk while its outcome is unknown
        QString named;
        bool restored = false; // from an earlier session: told until seen
    };
    template <typename T> struct PendingOf;
    using Restore = std::function<std::unique_ptr<Pending>(const QJsonObject &sent)>;
    static QHash<QString, Restore> &_restorers();

    void _setState(State state);
    // A failure after which the service may have done the work all the same.
    static bool _mayHaveBeenDone(const ApiFailure &failure);
    // Keeps the pending send on disk, for the next sign-in, when it moves money.
    void _keep(Pending &pending);
    static void _forget(const Pending &pending);
    // Ends the pending send, which is known now or no longer followed.
    std::unique_ptr<Pending> _end();
    // The look before a send at what shows its effect; none when it cannot be had.
    template <typename T> QCoro::Task<std::optional<Look<T>>> _before(const Reconcile<T> &reconcile);
    static void _tell(const QString &text, bool failed);
    // The session ended: its sends are followed no more.
    void _forgetSession();
    // Takes an attempt: none other until it ends or its send starts.
    SubmitAttempt _take();
    // What came of a look for `pending`: a send restored from an earlier session is told where it lives
    // until seen, which a form that `heard` a known outcome is.
    void _tellKept(const Pending &pending, const QString &text, bool known, bool done, bool heard);
    void _setKept(std::optional<KeptOutcome> kept);

    QString _key;         // of a Submit that outlives its views; empty otherwise
    quint64 _session = 0; // counts the sessions that ended: what a coroutine began in an earlier one stops
    State _state = State::idle;
    QElapsedTimer _lastAttempt;
    std::unique_ptr<Pending> _pending;
    // Earlier sends of the same figures whose outcome was unknown when the user sent anew: a record of those
    // figures that shows up after `since` (what was there when the last of them went) may be one of theirs.
    struct Unfollowed
    {
        QJsonObject sent;
        int count = 0;
        std::optional<RecordKeys> since;
    };
    Unfollowed _unfollowed;
    QPointer<QObject> _askerOwner;
    Asker _asker;
    bool _asking = false;
    std::optional<KeptOutcome> _kept;
    quint64 _attempt = 0;  // the attempt running, until its send starts; 0 for none
    quint64 _attempts = 0; // attempts taken so far
    friend class SubmitAttempt;
};

template <typename T> struct Submit::PendingOf : Pending
{
    Reconcile<T> lookup;
    QPointer<QObject> receiver; // gone, the outcome is told to the app
    OnSettled<T> onSettled;

    QString unknown() const override
    {
        return noted(unsettledText(lookup.what, lookup.words), lookup.lookAt);
    }

    Question question() const override
    {
        return {QStringLiteral("Send again?"), noted(unknown(), lookup.risk), QStringLiteral("Send again")};
    }

    void settle(const Settled<T> &settled) const
    {
        const OnSettled<T> call = onSettled; // the call may end what holds this
        if (receiver) {
            call(settled);
            return;
        }
        if (settled.isDone())
            _tell(settled.replyLost ? settled.text : wentThroughText(lookup.what, lookup.words), false);
        else
            _tell(settled.text, true);
    }

    // What a look proves of the send.
    Settled<T> judge(const Looked<T> &looked) const
    {
        Settled<T> settled;
        settled.how = Settled<T>::How::unsettled;
        settled.text = unknown();
        if (!looked)
            return settled;
        if (looked->unclear)
            return settled;
        if (looked->overtaken) {
            settled.how = Settled<T>::How::overtaken;
            settled.text = *looked->overtaken;
            return settled;
        }
        int fresh = 0;
        bool unclear = false;
        const bool distinct = !before && lookup.sentIsDistinct && looked->matching.size() == 1;
        for (const Match<T> &match : looked->matching) {
            const bool isNew =
                lookup.effect == Effect::state || distinct || (before && !before->contains(match.key));
            if (isNew && ++fresh > (lookup.effect == Effect::state ? 0 : unaccounted)) {
                settled.how = Settled<T>::How::done;
                settled.value = match.record;
                settled.replyLost = true;
                settled.text = replyLostText(lookup.what, lookup.words);
                return settled;
            }
            unclear = unclear || isNew || !before; // a record that may be this send's, or an earlier one's
        }
        if (!unclear && absenceProves(*looked)) {
            settled.how = Settled<T>::How::notSent;
            settled.text = notSentText(lookup.what, lookup.words);
        }
        return settled;
    }

    // Whether a look that found nothing holding what was sent proves the send not done: only where what it
    // read must show the send's record.
    bool absenceProves(const Look<T> &look) const
    {
        // A send that moves money is told it did not go through only from proof: an exchange may list it
        // late, net of its fee or under another spelling of its network.
        if (lookup.absence != Absence::proves || !lookup.kind.isEmpty())
            return false;
        if (lookup.effect == Effect::state)
            return look.keys.contains(lookup.record);
        switch (look.extent) {
        case Extent::whole:
            return true;
        case Extent::newestFirst:
            return before && std::any_of(look.keys.cbegin(), look.keys.cend(),
                                         [this](const QString &key) { return before->contains(key); });
        case Extent::part:
            break;
        }
        return false;
    }

    QCoro::Task<> reconcile(Submit &submit, bool refreshFirst) override
    {
        const QPointer<Submit> self(&submit);
        const quint64 session = submit._session;
        // Whether this is still there: it goes with its Submit and with its session.
        const auto gone = [&self, &submit, session] { return !self || submit._session != session; };
        submit._setState(State::reconciling);
        if (refreshFirst && lookup.refresh) {
            co_await lookup.refresh();
            if (gone())
                co_return;
        }
        QCoro::Task<Looked<T>> looking = lookup.look();
        const Looked<T> looked = co_await std::move(looking);
        if (gone())
            co_return;
        const Settled<T> settled = judge(looked);
        const bool known = settled.how != Settled<T>::How::unsettled;
        submit._tellKept(*this, settled.text, known, settled.isDone(), !receiver.isNull());
        if (!known) {
            submit._setState(State::unsettled);
            settle(settled);
            co_return;
        }
        const std::unique_ptr<Pending> ended = submit._end(); // holds this to the end
        submit._unfollowed = {}; // what proves this proves the earlier sends of its figures too
        submit._setState(State::idle);
        settle(settled);
    }
};

template <typename T> QCoro::Task<std::optional<Look<T>>> Submit::_before(const Reconcile<T> &reconcile)
{
    if (reconcile.effect == Effect::state)
        co_return std::nullopt; // what was there before tells nothing of a change
    QCoro::Task<Looked<T>> looking = reconcile.look();
    const Looked<T> looked = co_await std::move(looking);
    if (!looked)
        co_return std::nullopt; // a record found later cannot be told new: the outcome stays unknown
    co_return looked.value();
}

template <typename T>
QCoro::Task<> Submit::send(Intent<T> intent, Reconcile<T> reconcile, QObject *receiver,
                           std::type_identity_t<OnSettled<T>> onSettled)
{
    if (_state != State::idle)
        co_return;
    _attempt = 0; // the attempt is this send now
    const QPointer<Submit> self(this);
    const quint64 session = _session;
    auto pending = std::make_unique<PendingOf<T>>();
    pending->what = reconcile.what;
    pending->named = reconcile.named;
    pending->kind = reconcile.kind;
    pending->sent = reconcile.sent;
    pending->receiver = receiver;
    pending->onSettled = std::move(onSettled);
    if (_unfollowed.sent != reconcile.sent)
        _unfollowed = {};
    pending->lookup = std::move(reconcile);
    PendingOf<T> *sending = pending.get();
    _pending = std::move(pending);
    _lastAttempt.start();
    _setState(State::sending);
    QCoro::Task<std::optional<Look<T>>> reading = _before(sending->lookup);
    const std::optional<Look<T>> before = co_await std::move(reading);
    if (!self || _session != session)
        co_return;
    if (before)
        sending->before = before->keys;
    if (_unfollowed.count > 0) {
        // A send anew of what was left unknown: the records of its figures that came since the earlier sends
        // went are theirs; one that comes later may be too.
        if (before && _unfollowed.since) {
            for (const Match<T> &match : before->matching)
                _unfollowed.count -= _unfollowed.count > 0 && !_unfollowed.since->contains(match.key);
        }
        _unfollowed.since = sending->before;
        sending->unaccounted = _unfollowed.count;
    }
    _keep(*sending);
    QCoro::Task<ApiResult<T>> replying = intent._send();
    const ApiResult<T> result = co_await std::move(replying);
    if (!self || _session != session)
        co_return; // its disk entry, if any, stays for the user's next sign-in
    if (!result && _mayHaveBeenDone(result.failure())) {
        co_await _pending->reconcile(*this, false);
        co_return;
    }
    const std::unique_ptr<Pending> ended = _end();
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
    _lastAttempt.invalidate(); // the view opened again makes clicks of its own
    _attempt = 0;              // and attempts: one of a view gone ends with it
    auto *pending = dynamic_cast<PendingOf<T> *>(_pending.get());
    if (!pending)
        return;
    pending->receiver = receiver;
    pending->onSettled = std::move(onSettled);
    if (_state == State::unsettled)
        detach(pending->reconcile(*this, false));
}

template <typename T>
bool Submit::restores(const QString &kind, std::function<Reconcile<T>(const QJsonObject &sent)> build)
{
    _restorers().insert(kind, [build](const QJsonObject &sent) -> std::unique_ptr<Pending> {
        auto pending = std::make_unique<PendingOf<T>>();
        pending->lookup = build(sent);
        pending->what = pending->lookup.what;
        pending->named = pending->lookup.named;
        pending->kind = pending->lookup.kind;
        pending->sent = sent;
        return pending;
    });
    return true;
}

} // namespace talvix
