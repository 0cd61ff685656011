/*
 * Lays out a row with a mark, a message and a retry button, and shows it only while the message is
 * not empty. setText() drives visibility, the spoken announcement and the UnknownRetry helper
 * together. A click and the helper both reach listeners as the same retry() signal, so they need
 * just one handler. The note itself loads nothing and leaves it to its owner to clear the text.
 */
#include "retry-note.h"

#include <QHBoxLayout>

#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/text-button.h"
#include "widgets/text-view.h"
#include "widgets/unknown-retry.h"

namespace talvix {

RetryNote::RetryNote(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("retryNote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _mark = new IconView(QStringLiteral("error_outline"), 16);
    _mark->setColor(AppColors::warning());
    row->addWidget(_mark, 0, Qt::AlignTop);
    _text = new TextView(
        {}, TextView::font(13), [](const AppColors &c) { return c.text(0.7); }, 4);
    _text->setObjectName(QStringLiteral("retryNoteText"));
    setAccessibleRole(_text, QAccessible::AlertMessage);
    row->addWidget(_text, 1);
    _retry = new TextButton(QStringLiteral("Retry"), QStringLiteral("refresh"), TextButton::Style::plain);
    _retry->setObjectName(QStringLiteral("retryNoteButton"));
    // Starts as the button's own text, so setActionBusy() has a name to restore even if
    // setAction() was never called.
    _spokenAction = _retry->text();
    connect(_retry, &QAbstractButton::clicked, this, &RetryNote::retry);
    row->addWidget(_retry, 0, Qt::AlignTop);
    _asking = new UnknownRetry(this, [this] { emit retry(); });
    hide();
}

void RetryNote::setText(const QString &text)
{
    // Compared before the text is replaced; setting the same text again is then not read out
    // twice.
    const bool changed = text != _text->text();
    _text->setText(text);
    _retry->setAccessibleDescription(text); // what is tried again, for one who tabs to it
    setVisible(!text.isEmpty());
    _asking->setActive(!text.isEmpty());
    // isVisible() also depends on the parents, so a text set while the surrounding page is hidden
    // is not announced here.
    if (changed && !text.isEmpty() && isVisible())
        AccessibleAlerts::announce(_text, text);
}

// An empty spoken falls back to the label, and an empty label hides the button. The spoken name is
// remembered because setActionBusy() sets it again.
void RetryNote::setAction(const QString &label, const QString &spoken)
{
    _retry->setText(label);
    _spokenAction = spoken.isEmpty() ? label : spoken;
    _retry->setAccessibleName(_spokenAction);
    _retry->setVisible(!label.isEmpty());
    _retry->updateGeometry();
}

void RetryNote::setActionBusy(bool busy)
{
    if (busy == _retry->isBusy())
        return;
    _retry->setBusy(busy);
    _retry->setAccessibleName(_spokenAction); // the busy state is read out as such
}

// The close button is created on the first call and placed last in the row; later calls only
// rename it. A click just emits dismissed(), so the note stays until its owner hides it.
void RetryNote::setDismissible(const QString &spoken)
{
    if (!_dismiss) {
        _dismiss = new IconButton(QStringLiteral("close"), 16, QStringLiteral("Dismiss"));
        _dismiss->setObjectName(QStringLiteral("retryNoteDismiss"));
        connect(_dismiss, &QAbstractButton::clicked, this, &RetryNote::dismissed);
        static_cast<QHBoxLayout *>(layout())->addWidget(_dismiss, 0, Qt::AlignTop);
    }
    _dismiss->setAccessibleName(spoken);
}

void RetryNote::setMark(const QString &icon, const QColor &colour)
{
    _mark->setName(icon);
    _mark->setColor(colour);
}

// Skips the comparison made in setText(), so an unchanged text is heard again, but only while the
// note is visible.
void RetryNote::announce()
{
    if (isVisible() && !_text->text().isEmpty())
        AccessibleAlerts::announce(_text, _text->text());
}

void RetryNote::setRetriesWhileShown(bool retries)
{
    _asking->setOn(retries);
}

QString RetryNote::text() const
{
    return _text->text();
}

} // namespace talvix
