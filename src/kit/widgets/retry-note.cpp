#include "retry-note.h"

#include <QHBoxLayout>

#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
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
    auto *mark = new IconView(QStringLiteral("error_outline"), 16);
    mark->setColor(AppColors::warning());
    row->addWidget(mark, 0, Qt::AlignTop);
    _text = new TextView(
        {}, TextView::font(13), [](const AppColors &c) { return c.text(0.7); }, 4);
    _text->setObjectName(QStringLiteral("retryNoteText"));
    setAccessibleRole(_text, QAccessible::AlertMessage);
    row->addWidget(_text, 1);
    _retry = new TextButton(QStringLiteral("Retry"), QStringLiteral("refresh"), TextButton::Style::plain);
    _retry->setObjectName(QStringLiteral("retryNoteButton"));
    connect(_retry, &QAbstractButton::clicked, this, &RetryNote::retry);
    row->addWidget(_retry, 0, Qt::AlignTop);
    _asking = new UnknownRetry(this, [this] { emit retry(); });
    hide();
}

void RetryNote::setText(const QString &text)
{
    const bool changed = text != _text->text();
    _text->setText(text);
    setVisible(!text.isEmpty());
    _asking->setActive(!text.isEmpty());
    if (changed && !text.isEmpty() && isVisible())
        AccessibleAlerts::announce(_text, text);
}

void RetryNote::setAction(const QString &label)
{
    _retry->setText(label);
    _retry->setAccessibleName(label);
    _retry->updateGeometry();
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
