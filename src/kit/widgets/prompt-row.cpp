/*
 * Lays out a text and a link by hand, beside or below each other. The height reported for a width
 * and the placing on resize use the same fit test, so the room a layout grants matches the lines
 * used.
 */
#include "prompt-row.h"

#include "widgets/app-colors.h"
#include "widgets/text-link.h"
#include "widgets/text-view.h"

namespace talvix {

PromptRow::PromptRow(const QString &prompt, TextLink *link, QWidget *parent)
    : QWidget(parent),
      _prompt(new TextView(
          prompt, TextView::font(14), [](const AppColors &c) { return c.text(0.5); }, 1, this)),
      _link(link)
{
    // The row becomes the link's parent and so owns it.
    _link->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Layouts ask the policy, not just the widget, whether height depends on width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool PromptRow::fitsOnOneLine(int width) const
{
    return _prompt->sizeHint().width() + _link->sizeHint().width() <= width;
}

QSize PromptRow::sizeHint() const
{
    return {_prompt->sizeHint().width() + _link->sizeHint().width(), _prompt->sizeHint().height()};
}

int PromptRow::heightForWidth(int width) const
{
    const int line = _prompt->sizeHint().height();
    // Two lines have a 2 px gap between them: a 20 px line gives 42.
    return fitsOnOneLine(width) ? line : 2 * line + 2;
}

void PromptRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int line = _prompt->sizeHint().height();
    const int promptWidth = qMin(width(), _prompt->sizeHint().width());
    _prompt->setGeometry(0, 0, promptWidth, line);
    if (fitsOnOneLine(width()))
        _link->setGeometry(promptWidth, 0, _link->sizeHint().width(), line);
    else
        _link->setGeometry(0, line + 2, qMin(width(), _link->sizeHint().width()), line);
}

} // namespace talvix
