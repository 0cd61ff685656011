#include "submit.h"

#include <QGuiApplication>
#include <QHash>
#include <QStyleHints>

#include "state/session.h"

namespace talvix {

namespace {
// The Submits that outlive their forms, by key; they go with the session.
QHash<QString, Submit *> &shared()
{
    static QHash<QString, Submit *> submits;
    return submits;
}
} // namespace

Submit::Submit(QObject *parent) : QObject(parent) {}

Submit::~Submit() = default;

Submit &Submit::of(const QString &key)
{
    QHash<QString, Submit *> &submits = shared();
    if (Submit *known = submits.value(key))
        return *known;
    if (submits.isEmpty()) {
        QObject::connect(
            &Session::instance(), &Session::signedOut, &Session::instance(),
            [] {
                qDeleteAll(shared());
                shared().clear();
            },
            Qt::SingleShotConnection);
    }
    auto *submit = new Submit;
    submits.insert(key, submit);
    return *submit;
}

bool Submit::takes()
{
    const bool repeat = _lastAttempt.isValid() &&
                        _lastAttempt.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (_state == State::idle && !repeat)
        return true;      // the send marks its attempt: one stopped by the form's own checks is none
    _lastAttempt.start(); // a burst of clicks counts from its last one
    if (_state == State::unsettled && !repeat)
        detach(_pending->reconcile(*this));
    return false;
}

QString Submit::notSentText(const QString &what)
{
    return QStringLiteral("Your %1 did not go through. You can send it again.").arg(what);
}

QString Submit::unsettledText(const QString &what)
{
    return QStringLiteral("It is not known yet whether your %1 went through.").arg(what);
}

QString Submit::replyLostText(const QString &what)
{
    return QStringLiteral("The service's answer was lost, but your %1 went through.").arg(what);
}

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
    _setState(State::sending);
    co_await work();
    if (self)
        _setState(State::idle);
}

void Submit::_setState(State state)
{
    if (state == _state)
        return;
    _state = state;
    emit stateChanged();
}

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

} // namespace talvix
