#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "core/api-result.h"

#include <optional>
#include <utility>

class QWidget;

namespace talvix {

class FormBanner;
class PrimaryButton;
class TextView;

// What every form does while it sends: one send at a time, its confirm button busy meanwhile, and the
// failure's text on the form's error line or banner, read out to screen readers. A form holds one, made
// with the form as its parent.
class FormSubmit : public QObject
{
    Q_OBJECT
public:
    explicit FormSubmit(QObject *form) : QObject(form) {}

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

    bool isSending() const { return _sending; }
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

signals:
    // The error was shown or hidden: the form may need another size.
    void errorChanged();
    // A send failed with this text, now shown; the form is open for another.
    void failed(const QString &text);

private:
    void _setSending(bool sending);

    bool _sending = false;
    QPointer<PrimaryButton> _button;
    QList<QPointer<QWidget>> _controls;
    std::function<void(const std::optional<QString> &)> _showError;
};

} // namespace talvix
