/*
 * Sets an icon beside a text view and paints a tinted box behind both. One colour, fixed at
 * construction, gives the icon, the fill and the border their hue. The text can change later and
 * is held only by the text view, which both accessors go through.
 */
#include "note-box.h"

#include <QHBoxLayout>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

NoteBox::NoteBox(const QString &icon, const QColor &colour, const QString &text, QWidget *parent)
    : QWidget(parent), _colour(colour),
      _text(new TextView(
          text, TextView::font(13), [](const AppColors &c) { return c.text(0.8); }, 6, this))
{
    auto *iconView = new IconView(icon, 18, this);
    iconView->setColor(colour);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(iconView, 0, Qt::AlignTop);
    // The stretch of 1 against the icon's 0 hands the text all the spare width.
    row->addWidget(_text, 1);
}

void NoteBox::setText(const QString &text)
{
    _text->setText(text);
}

QString NoteBox::text() const
{
    return _text->text();
}

void NoteBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBorderedBox(p, rect(), AppColors::withOpacity(_colour, 0.1), AppColors::withOpacity(_colour, 0.3),
                     10);
}

} // namespace talvix
