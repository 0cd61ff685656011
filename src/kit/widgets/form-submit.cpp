/*
 * Keeps a form's button, controls, keyboard focus and error text in step with its sends. Two
 * sources make it busy: the flag set through _setSending, and the Submit in use, whose
 * stateChanged leads to the same _refresh. That method redraws from the current state, so the
 * setters call it too and can come in any order. Error text takes its own path, through the one
 * function the last setErrorView stored.
 */
#include "form-submit.h"

#include <QAccessible>
#include <QApplication>

#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/confirm-dialog.h"
#include "widgets/form-banner.h"
#include "widgets/primary-button.h"
#include "widgets/text-view.h"

namespace talvix {

FormSubmit::FormSubmit(QObject *form) : QObject(form)
{
    setSubmit(*new Submit(this));
}

TextView *FormSubmit::errorLine(const QString &objectName)
{
    auto *line = new TextView(
        {}, TextView::font(13), [](const AppColors &) { return AppColors::loss(); }, 4);
    line->setObjectName(objectName);
    setAccessibleRole(line, QAccessible::AlertMessage);
    line->hide();
    return line;
}

QCoro::Task<SubmitAttempt> FormSubmit::takes()
{
    // The form, and this object with it, can be deleted while the await is suspended, so no member
    // is touched after it; the caller then gets an empty attempt.
    const QPointer<FormSubmit> self(this);
    QCoro::Task<SubmitAttempt> taking = _submit->takes();
    SubmitAttempt attempt = co_await std::move(taking);
    if (!self)
        co_return SubmitAttempt();
    co_return std::move(attempt);
}

void FormSubmit::setButton(PrimaryButton *button)
{
    _button = button;
    _refresh();
}

void FormSubmit::disableWhileSending(const QList<QWidget *> &controls)
{
    _controls.clear();
    for (QWidget *control : controls)
        _controls.append(control);
    _refresh();
}

void FormSubmit::setSubmit(Submit &submit)
{
    // When this runs from the destroyed handler below, the QPointer is already null, so there is
    // nothing to disconnect.
    if (_submit)
        disconnect(_submit, nullptr, this, nullptr);
    _submit = &submit;
    submit.setAsker(this, [this](Submit::Question question) {
        return confirmAction(qobject_cast<QWidget *>(parent()), question.title, question.text,
                             question.confirm);
    });
    connect(&submit, &Submit::stateChanged, this, &FormSubmit::_refresh);
    // A shared one goes with the session.
    connect(&submit, &QObject::destroyed, this, [this] { setSubmit(*new Submit(this)); });
    _refresh();
}

void FormSubmit::setErrorView(TextView *line)
{
    // Held weakly, like the views of the other overloads: an error that arrives after the view was
    // deleted is dropped.
    _showError = [line = QPointer<TextView>(line)](const std::optional<QString> &text) {
        if (!line)
            return;
        line->setText(text.value_or(QString()));
        line->setVisible(text.has_value());
        // The gap below belongs to the line, 10 px with a text and 0 without, so a hidden error
        // leaves no space.
        line->setContentsMargins(0, 0, 0, text ? 10 : 0);
        if (text && line->window()->isVisible())
            AccessibleAlerts::announce(line, *text);
    };
}

void FormSubmit::setErrorView(FormBanner *banner)
{
    _showError = [banner = QPointer<FormBanner>(banner)](const std::optional<QString> &text) {
        if (banner)
            banner->setMessage(text);
    };
}

void FormSubmit::setErrorView(std::function<void(const std::optional<QString> &)> show)
{
    _showError = std::move(show);
}

void FormSubmit::setErrorView(TextView *text, QWidget *row)
{
    _showError = [text = QPointer<TextView>(text),
                  row = QPointer<QWidget>(row)](const std::optional<QString> &error) {
        if (!text || !row)
            return;
        text->setText(error.value_or(QString()));
        row->setVisible(error.has_value());
        if (error && row->window()->isVisible())
            AccessibleAlerts::announce(text, *error);
    };
}

void FormSubmit::showError(const std::optional<QString> &text)
{
    if (_showError)
        _showError(text);
    emit errorChanged();
}

void FormSubmit::_setSending(bool sending)
{
    _sending = sending;
    _refresh();
}

void FormSubmit::_refresh()
{
    const bool busy = isSending();
    // A field turned off while it has the keyboard passes it on; it comes back once the form is open again.
    const auto *form = qobject_cast<QWidget *>(parent());
    QWidget *focused = QApplication::focusWidget();
    // Taken only on the step from open to busy, and before the controls are disabled below:
    // disabling the focused one moves the focus, and a second refresh during the send would record
    // the wrong widget.
    if (busy && !_busy)
        _focusBefore = form && form->isAncestorOf(focused) ? focused : nullptr;
    const bool reopened = _busy && !busy;
    _busy = busy;
    const bool unsettled = _submit->isUnsettled();
    if (_button) {
        _button->setBusy(busy);
        _button->setRetry(unsettled);
    }
    for (const QPointer<QWidget> &control : std::as_const(_controls)) {
        if (control)
            control->setEnabled(!busy);
    }
    // Has to follow the loop above, since a control that is still disabled cannot take the focus.
    if (reopened && _focusBefore && _focusBefore->isEnabled() && _focusBefore->isVisible() &&
        QApplication::focusWidget() != _focusBefore)
        _focusBefore->setFocus(Qt::OtherFocusReason);
    emit stateChanged();
}

} // namespace talvix
