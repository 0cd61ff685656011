/*
 * Keeps one note per kept send in step with the list that Submit holds. The constructor and each
 * keptChanged signal run _refresh, which filters the list by key prefix, removes notes whose key
 * has gone, then creates or updates the others. A note's buttons act on Submit by key; dismissing
 * one takes the widget away only through a later _refresh.
 */
#include "outcome-notes.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "core/detach.h"
#include "state/submit.h"
#include "widgets/app-colors.h"
#include "widgets/form-focus.h"
#include "widgets/navigator.h"
#include "widgets/retry-note.h"

#include <algorithm>

namespace talvix {

namespace {
// Looks for the send again; a look that still cannot tell says so again, as the user asked.
QCoro::Task<> checkAgain(QString key, QPointer<RetryNote> note)
{
    // The wait can outlast both the note and the Submit, so both are held by QPointer and tested
    // again afterwards. The key is taken by value so that the coroutine owns its copy.
    const QPointer<Submit> submit = &Submit::of(key);
    co_await submit->checkAgain();
    if (note && submit && submit->isUnsettled())
        note->announce();
}

// A note about to go passes the keyboard on to the control after it (before it, at the end).
void passFocusOn(const RetryNote *note)
{
    // When the keyboard is elsewhere, a note that goes must not move it.
    if (!note->isAncestorOf(QApplication::focusWidget()))
        return;
    QWidget *root = Navigator::routeOf(note);
    const QList<QWidget *> order = tabOrder(root ? root : note->window());
    const auto inNote = [note](const QWidget *widget) { return note->isAncestorOf(widget); };
    // The note's controls are taken as one run in the tab order. For a, n1, n2, b, first is n1 and
    // after is b; if b is missing, after is the end and a, just before first, gets the focus.
    const auto first = std::find_if(order.cbegin(), order.cend(), inNote);
    const auto after = std::find_if_not(first, order.cend(), inNote);
    if (after != order.cend())
        (*after)->setFocus(Qt::TabFocusReason);
    else if (first != order.cbegin())
        (*(first - 1))->setFocus(Qt::BacktabFocusReason);
}
} // namespace

OutcomeNotes::OutcomeNotes(QString under, QWidget *parent) : QWidget(parent), _under(std::move(under))
{
    setObjectName(QStringLiteral("outcomeNotes"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(8);
    connect(&Submit::outcomes(), &SubmitOutcomes::keptChanged, this, &OutcomeNotes::_refresh);
    _refresh();
}

void OutcomeNotes::_refresh()
{
    QList<KeptOutcome> kept = Submit::keptOutcomes();
    kept.removeIf([this](const KeptOutcome &outcome) { return !outcome.key.startsWith(_under); });
    setVisible(!kept.isEmpty()); // first, so that a note that comes while this is shown is read out
    // keys() returns a separate list, so _remove can take entries out of the hash during the loop.
    for (const QString &key : _notes.keys()) {
        if (std::none_of(kept.cbegin(), kept.cend(), [&key](const KeptOutcome &k) { return k.key == key; }))
            _remove(key);
    }
    for (const KeptOutcome &outcome : std::as_const(kept)) {
        RetryNote *note = _note(outcome.key);
        note->setMark(outcome.done ? QStringLiteral("check_circle_outline") : QStringLiteral("error_outline"),
                      outcome.done ? AppColors::gain() : AppColors::warning());
        // Only an outcome that is still unknown gets the action's text; a known one gets an empty
        // one.
        note->setAction(outcome.known ? QString() : kCheckAgainText,
                        QStringLiteral("Check again for your ") + outcome.named);
        note->setActionBusy(outcome.checking);
        note->setDismissible(QStringLiteral("Dismiss the note on your ") + outcome.named);
        note->setText(outcome.text);
    }
}

RetryNote *OutcomeNotes::_note(const QString &key)
{
    if (RetryNote *known = _notes.value(key))
        return known;
    auto *note = new RetryNote;
    note->setObjectName(QStringLiteral("outcomeNote"));
    connect(note, &RetryNote::retry, this, [key, note] { detach(checkAgain(key, note)); });
    connect(note, &RetryNote::dismissed, this, [key] { Submit::of(key).dismissKept(); });
    // The note is made without a parent; adding it to the layout makes this widget its owner. New
    // notes go to the end, while existing ones keep their place.
    _column->addWidget(note);
    _notes.insert(key, note);
    return note;
}

void OutcomeNotes::_remove(const QString &key)
{
    // The focus is passed on before hiding, since Qt moves it by itself when a focused widget is
    // hidden. Hiding frees the space in the column at once, and deletion is deferred because the
    // note may still be emitting the signal that led here.
    RetryNote *note = _notes.take(key);
    passFocusOn(note);
    note->hide();
    note->deleteLater();
}

} // namespace talvix
