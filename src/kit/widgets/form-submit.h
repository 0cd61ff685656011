#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "core/api-result.h"
#include "state/submit.h"
#include "widgets/app-toast.h"

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace talvix {

class FormBanner;
class PrimaryButton;
class TextView;

// What every form does while it sends: one send at a time, its confirm button busy meanwhile, and the
// failure's text on the form's error line or banner, read out to screen readers. An action that makes, moves
// or removes something goes through its Submit (state/submit.h): the button stays busy until the outcome is
// known, and reads "Retry" while it cannot be told. A form holds one, made with the form as its parent.
class FormSubmit : public QObject
{
    Q_OBJECT
public:
    explicit FormSubmit(QObject *form);

    // The red error line forms show above their fields: hidden while there is no error, an alert.
    static TextView *errorLine(const QString &objectName);

    void setButton(PrimaryButton *button);
    // The form's other controls that take no input while a send is on its way (its fields, "Cancel"); they
    // replace the ones set before.
    void disableWhileSending(const QList<QWidget *> &controls);
    // Where the failure's text shows: a line made by errorLine, or a banner.
    void setErrorView(TextView *line);
    void setErrorView(FormBanner *banner);
    // Or a text of the form's own look inside `row` (beside an icon, say), which shows and hides with it.
    void setErrorView(TextView *text, QWidget *row);
    // Or a line of the form's own.
    void setErrorView(std::function<void(const std::optional<QString> &)> show);

    // The Submit the form's intents go through: its own, or one that outlives the form (a wallet's sends).
    void setSubmit(Submit &submit);
    // Whether the form may check its fields, ask its confirmation and send an intent now (Submit::takes):
    // while the outcome of its last one is not known, an attempt (the button's "Check again") looks for it
    // again, and when that still cannot tell, asks over the form whether to send anew. False when the form
    // has gone meanwhile. Await it into a local kept until the send or the end of the attempt.
    QCoro::Task<SubmitAttempt> takes();

    bool isSending() const { return _sending || _submit->isBusy(); }
    // What the send whose outcome is not known yet sent; empty without one.
    QJsonObject pendingSent() const { return _submit->pendingSent(); }
    // The outcome of the last intent cannot be told: the button reads "Check again".
    bool isUnsettled() const { return _submit->isUnsettled(); }
    // Shows a text of the form's own (a field the service would refuse) or, with none, hides the error.
    void showError(const std::optional<QString> &text);

    // Sends `call` unless a send is under way: the error is hidden meanwhile, a failure's text shown after,
    // and `done` gets the value of a send that succeeded while the form is still there. `call` returns the
    // service's task (an ApiResult) and is no coroutine itself. Name both in locals before awaiting this.
    template <typename Call, typename Done> QCoro::Task<> send(Call call, Done done)
    {
        return send(std::move(call), std::move(done), [](const ApiFailure &) {});
    }

    // The same, and `onFailure` gets the failure of a send that failed, once its text shows, while the form
    // is still there: a form that acts on the failure's kind.
    template <typename Call, typename Done, typename OnFailure>
    QCoro::Task<> send(Call call, Done done, OnFailure onFailure)
    {
        if (_sending)
            co_return;
        const QPointer<FormSubmit> self(this);
        _setSending(true);
        showError(std::nullopt);
        const auto result = co_await call();
        if (!self)
            co_return;
        _setSending(false);
        if (!result) {
            showError(result.failure().text);
            onFailure(result.failure());
            if (self)
                emit failed(result.failure().text);
            co_return;
        }
        done(result.value());
    }

    // Sends `intent` through the form's Submit, the error hidden meanwhile. `done` gets the value once the
    // service did it, from its reply or found by `reconcile` after the reply was lost (the success toast
    // shown then carries a note that says so); otherwise the error line tells why. Name every argument in a
    // local before awaiting this.
    template <typename T, typename Done>
    QCoro::Task<> submit(Intent<T> intent, Reconcile<T> reconcile, Done done)
    {
        return submit(std::move(intent), std::move(reconcile), std::move(done), [](const Settled<T> &) {});
    }

    // The same, and `onFailure` gets how a send ended that did not go through, once its text shows.
    template <typename T, typename Done, typename OnFailure>
    QCoro::Task<> submit(Intent<T> intent, Reconcile<T> reconcile, Done done, OnFailure onFailure)
    {
        showError(std::nullopt);
        return _submit->send(std::move(intent), std::move(reconcile), this,
                             _settle<T>(std::move(done), std::move(onFailure)));
    }

    // A form opened again over its Submit's send whose outcome is not known yet: it hears of it as the form
    // that sent it would have, and reconciles an unsettled one at once.
    template <typename T, typename Done> void resume(Done done)
    {
        _submit->resume(this, _settle<T>(std::move(done), [](const Settled<T> &) {}));
    }

signals:
    // A send started or ended, or its outcome became unknown: for a form that draws its button itself.
    void stateChanged();
    // The error was shown or hidden: the form may need another size.
    void errorChanged();
    // A send failed with this text, now shown; the form is open for another.
    void failed(const QString &text);

private:
    template <typename T, typename Done, typename OnFailure>
    OnSettled<T> _settle(Done done, OnFailure onFailure)
    {
        return [this, done, onFailure](const Settled<T> &settled) {
            if (settled.isDone()) {
                showError(std::nullopt); // a "not known yet" before it is answered now
                const AppToast::Note note(settled.text);
                done(*settled.value);
                return;
            }
            const QPointer<FormSubmit> self(this);
            showError(settled.text);
            onFailure(settled);
            if (self)
                emit failed(settled.text);
        };
    }

    void _setSending(bool sending);
    // The button and the controls follow the sends.
    void _refresh();

    bool _sending = false;
    bool _busy = false; // as last drawn
    QPointer<Submit> _submit;
    QPointer<PrimaryButton> _button;
    QList<QPointer<QWidget>> _controls;
    QPointer<QWidget> _focusBefore; // what had the keyboard when the send began
    std::function<void(const std::optional<QString> &)> _showError;
};

} // namespace talvix
