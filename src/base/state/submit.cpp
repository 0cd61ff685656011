/*
 * Takes an action from click to known outcome, so that a send whose reply was lost is looked for
 * before another goes out. takes() admits one attempt at a time; send() follows it, and when the
 * reply leaves the outcome open, the pending send's reconcile() judges the records and either ends
 * it or leaves the Submit unsettled. Sends that move money are also kept on disk, and
 * restoreUnknown() puts them back at sign-in. Coroutines that go on after a wait first check a
 * QPointer and their copy of _session, since either the object or the session may have ended.
 */
#include "submit.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <algorithm>

#include "core/app-scoped.h"
#include "state/session.h"
#include "state/token-provider.h"
#include "state/unknown-sends.h"

namespace talvix {

namespace {
// The Submits that outlive their views, by key; they go with the session.
QHash<QString, Submit *> &shared()
{
    static QHash<QString, Submit *> submits;
    return submits;
}

// Each sign-in looks again for the sends that moved money whose outcome the user's last session left unknown.
void restoreAtSignIn()
{
    QObject::connect(&Session::instance(), &Session::signedIn, &Submit::restoreUnknown);
}
Q_CONSTRUCTOR_FUNCTION(restoreAtSignIn)
} // namespace

Submit::Submit(QObject *parent) : QObject(parent) {}

Submit::~Submit() = default;

Submit &Submit::of(const QString &key)
{
    QHash<QString, Submit *> &submits = shared();
    if (Submit *known = submits.value(key))
        return *known;
    // What was sent in a session goes with it; what moved money stays on disk.
    static const bool followsSessions = [] {
        // The static's initialiser runs once, so the first Submit made here connects one handler
        // that serves all shared ones.
        QObject::connect(&Session::instance(), &Session::signedOut, [] {
            for (Submit *each : std::as_const(shared()))
                each->_forgetSession();
        });
        return true;
    }();
    Q_UNUSED(followsSessions);
    // Ended with the application, before it takes down what they use.
    static AppScoped<QObject> owner([] { return new QObject; });
    auto *submit = new Submit(&owner.get());
    submit->_key = key;
    submits.insert(key, submit);
    // Without this a later of() with the same key would return a deleted Submit.
    connect(submit, &QObject::destroyed, [key] { shared().remove(key); });
    return *submit;
}

SubmitOutcomes &Submit::outcomes()
{
    static AppScoped<SubmitOutcomes> told([] { return new SubmitOutcomes; });
    return told.get();
}

QJsonObject Submit::pendingSent() const
{
    return _pending ? _pending->sent : QJsonObject();
}

SubmitAttempt::SubmitAttempt(Submit &submit, quint64 ticket) : _submit(&submit), _ticket(ticket) {}

// The source is left without a Submit, so its destructor ends nothing and the attempt has one
// holder.
SubmitAttempt::SubmitAttempt(SubmitAttempt &&other) noexcept
    : _submit(std::exchange(other._submit, nullptr)), _ticket(std::exchange(other._ticket, 0))
{}

SubmitAttempt &SubmitAttempt::operator=(SubmitAttempt &&other) noexcept
{
    if (this != &other) {
        // The attempt held so far ends first; otherwise its ticket would stay in the Submit and
        // block further attempts.
        _end();
        _submit = std::exchange(other._submit, nullptr);
        _ticket = std::exchange(other._ticket, 0);
    }
    return *this;
}

SubmitAttempt::~SubmitAttempt()
{
    _end();
}

std::function<void()> SubmitAttempt::ending() const
{
    // Captures copies, so it works after the attempt object is gone. The ticket must still match:
    // ending attempt 3 late leaves a running attempt 4 alone.
    return [submit = _submit, ticket = _ticket] {
        if (submit && submit->_attempt == ticket)
            submit->_attempt = 0;
    };
}

void SubmitAttempt::_end()
{
    ending()();
    _submit = nullptr;
}

QCoro::Task<SubmitAttempt> Submit::takes()
{
    if (_attempt != 0)
        co_return SubmitAttempt(); // the one running asks or checks already
    const bool repeat = _lastAttempt.isValid() &&
                        _lastAttempt.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (_state == State::idle && !repeat)
        co_return _take(); // the send marks its attempt: one stopped by the form's own checks is none
    // With a double-click interval of 400 ms, clicks refused at 0 and 300 ms make one at 600 ms a
    // repeat too, as only 300 ms have passed.
    _lastAttempt.start();  // a burst of clicks counts from its last one
    if (_state != State::unsettled || repeat || _asking)
        co_return SubmitAttempt();
    const QPointer<Submit> self(this);
    const quint64 session = _session;
    co_await _pending->reconcile(*this, true);
    // The look may have settled the send and freed _pending, so the state is checked before the
    // question is built from it. Without an asker, or with its owner gone, nothing is sent.
    if (!self || _session != session || _state != State::unsettled || !_asker || !_askerOwner)
        co_return SubmitAttempt();
    // The state stays unsettled while the question is open, so this flag is what keeps a further
    // click from asking a second time.
    _asking = true;
    const Question question = _pending->question();
    QCoro::Task<bool> asking = _asker(question);
    const bool again = co_await std::move(asking);
    if (!self || _session != session)
        co_return SubmitAttempt();
    _asking = false;
    // A yes counts only while the outcome is still unknown: checkAgain() may have settled the send
    // while the question was open.
    if (!again || _state != State::unsettled)
        co_return SubmitAttempt();
    // The user sends anew, knowing the risk: the earlier send is no longer followed, but a record of the same
    // figures may still be its.
    if (_unfollowed.sent != _pending->sent)
        _unfollowed = {_pending->sent, 0, _pending->before};
    // send() passes this count on as `unaccounted`, less the records that turned up in between.
    // With 1 left over, judge() needs a second new record before it calls the new send done.
    ++_unfollowed.count;
    const std::unique_ptr<Pending> ended = _end();
    _setKept(std::nullopt); // the user acted on it
    _setState(State::idle);
    co_return _take();
}

SubmitAttempt Submit::_take()
{
    _attempt = ++_attempts;
    return SubmitAttempt(*this, _attempt);
}

void Submit::setAsker(QObject *owner, Asker asker)
{
    _askerOwner = owner;
    _asker = std::move(asker);
}

void Submit::forgetUnsettled()
{
    if (_state != State::unsettled)
        return;
    const std::unique_ptr<Pending> ended = _end();
    _setState(State::idle);
}

QString Submit::notSentText(const QString &what, const OutcomeWords &words)
{
    return QStringLiteral("Your %1 %2. %3").arg(what, words.notDone, words.again);
}

QString Submit::unsettledText(const QString &what, const OutcomeWords &words)
{
    return QStringLiteral("It is not known yet whether your %1 %2.").arg(what, words.done);
}

QString Submit::replyLostText(const QString &what, const OutcomeWords &words)
{
    return QStringLiteral("The service's answer was lost, but your %1 %2.").arg(what, words.done);
}

QString Submit::wentThroughText(const QString &what, const OutcomeWords &words)
{
    return QStringLiteral("Your %1 %2.").arg(what, words.done);
}

// "Not known" and "Look there" give "Not known. Look there"; a message that already ends in a full
// stop gets only the space.
QString Submit::noted(const QString &message, const QString &note)
{
    if (message.isEmpty() || note.isEmpty())
        return message + note;
    return message + (message.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + note;
}

QCoro::Task<> Submit::run(std::function<QCoro::Task<>()> work)
{
    if (_state != State::idle)
        co_return;
    const QPointer<Submit> self(this);
    const quint64 session = _session;
    _setState(State::sending);
    co_await work();
    // After a sign-out the state belongs to the new session, and work left from the old one must
    // not mark a newer send idle.
    if (self && _session == session)
        _setState(State::idle);
}

void Submit::_forgetSession()
{
    // Raised before _pending is freed: a coroutine that resumes later finds its copy, say 4,
    // differs from 5 and returns without touching the freed send.
    ++_session;
    _pending.reset(); // what moved money stays on disk for the user's next sign-in
    _unfollowed = {};
    _asking = false;
    _attempt = 0;
    _lastAttempt.invalidate();
    _setKept(std::nullopt);
    _setState(State::idle);
}

void Submit::_setState(State state)
{
    if (state == _state)
        return;
    _state = state;
    emit stateChanged();
    // keptOutcomes() derives `checking` from the state, so a state change alters what is listed.
    if (_kept)
        emit outcomes().keptChanged(); // "Check again" waits while it looks
}

void Submit::_setKept(std::optional<KeptOutcome> kept)
{
    if (!kept && !_kept)
        return;
    _kept = std::move(kept);
    emit outcomes().keptChanged();
}

void Submit::_tellKept(const Pending &pending, const QString &text, bool known, bool done, bool heard)
{
    // Sends of this session, and kept ones already dismissed, have no entry to update.
    if (!pending.restored || !_kept)
        return;
    if (known && heard) {
        _setKept(std::nullopt); // told by the form that shows it
        return;
    }
    KeptOutcome kept = *_kept;
    kept.text = text;
    kept.known = known;
    kept.done = done;
    _setKept(kept);
}

void Submit::dismissKept()
{
    _setKept(std::nullopt);
}

QCoro::Task<> Submit::checkAgain()
{
    if (_state == State::unsettled)
        co_await _pending->reconcile(*this, true);
}

QList<KeptOutcome> Submit::keptOutcomes()
{
    QList<KeptOutcome> kept;
    for (const Submit *submit : std::as_const(shared())) {
        if (!submit->_kept)
            continue;
        kept << *submit->_kept;
        kept.last().checking = submit->isBusy();
    }
    // QHash has no fixed order; sorting by key keeps the list steady between calls.
    std::sort(kept.begin(), kept.end(),
              [](const KeptOutcome &a, const KeptOutcome &b) { return a.key < b.key; });
    return kept;
}

// Tells send() whether to look for the record or to report a refusal: a refusal with status 502
// may hide finished work, one with 400 does not.
bool Submit::_mayHaveBeenDone(const ApiFailure &failure)
{
    switch (failure.kind) {
    case ApiFailureKind::noReply:
    case ApiFailureKind::wrongShape:
        return true;
    case ApiFailureKind::refused:
        return failure.status >= 500;
    case ApiFailureKind::signedOut:
        break;
    }
    return false;
}

// Drops the disk entry, so the next sign-in does not restore this send, and hands over ownership:
// send() and reconcile() still call settle() on it after the Submit has let go.
std::unique_ptr<Submit::Pending> Submit::_end()
{
    std::unique_ptr<Pending> ended = std::move(_pending);
    if (ended)
        _forget(*ended);
    return ended;
}

void Submit::_tell(const QString &text, bool failed)
{
    emit outcomes().told(text, failed);
}

QHash<QString, Submit::Restore> &Submit::_restorers()
{
    // Built on first use, because restores() is meant for file-scope constants, and their order of
    // initialisation across files is not defined.
    static QHash<QString, Restore> restorers;
    return restorers;
}

void Submit::_keep(Pending &pending)
{
    const QString user = TokenProvider::instance().userId();
    // A kind marks a send that moves money. Without a key or a user it could not be found again,
    // so diskId stays empty and _forget() does nothing. send() calls this before the intent goes
    // out, so an entry exists even if the app ends before the reply.
    if (_key.isEmpty() || pending.kind.isEmpty() || user.isEmpty())
        return;
    UnknownSend kept;
    kept.user = user;
    kept.key = _key;
    kept.kind = pending.kind;
    kept.sent = pending.sent;
    kept.sentAt = QDateTime::currentDateTimeUtc();
    kept.before = pending.before;
    pending.diskId = UnknownSends::keep(kept);
}

void Submit::_forget(const Pending &pending)
{
    if (!pending.diskId.isEmpty())
        UnknownSends::forget(pending.diskId);
}

void Submit::restoreUnknown()
{
    const QString user = TokenProvider::instance().userId();
    if (user.isEmpty())
        return;
    for (const UnknownSend &kept : UnknownSends::of(user)) {
        const Restore restore = _restorers().value(kept.kind);
        if (!restore) {
            UnknownSends::forget(kept.id); // of a kind this version no longer sends
            continue;
        }
        Submit &submit = of(kept.key);
        if (submit._state != State::idle)
            continue; // a send of this session took its place
        submit._pending = restore(kept.sent);
        submit._pending->before = kept.before;
        submit._pending->diskId = kept.id;
        submit._pending->restored = true;
        const Pending &restored = *submit._pending;
        // Set before the look starts, since _tellKept() only updates an entry that exists.
        submit._setKept(KeptOutcome{kept.key, restored.named.isEmpty() ? restored.what : restored.named,
                                    restored.unknown()});
        submit._setState(State::unsettled);
        // No form is attached yet, so the outcome goes to outcomes() unless resume() has named a
        // receiver by then.
        detach(submit._pending->reconcile(submit, false));
    }
}

QStringList Submit::unknownMovingMoney()
{
    QStringList unknown;
    for (const Submit *submit : std::as_const(shared())) {
        // Any state but idle counts, so a send still waiting for its reply is named too.
        if (submit->_pending && !submit->_pending->kind.isEmpty() && submit->_state != State::idle)
            unknown << submit->_pending->what;
    }
    return unknown;
}

} // namespace talvix
