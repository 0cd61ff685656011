/*
 * Lays out a card of caption, value and sub-line, filled through setFields by the constructor and
 * by later callers alike. The value slot holds one of two widgets at a time: an AnimatedCount when
 * a number and a formatter are given, otherwise a TextView. showValue deletes the other kind
 * first, so the two pointers also tell which one is in place.
 */
#include "stat-card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/animated-count.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
QFont captionFont()
{
    QFont font = TextView::font(11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QFont valueFont()
{
    return TextView::font(28, QFont::Bold);
}
} // namespace

StatCard::StatCard(Fields fields, QWidget *parent)
    : QWidget(parent),
      _caption(new TextView({}, captionFont(), [](const AppColors &c) { return c.text(0.45); })),
      _eyeSlot(new QWidget), _valueSlot(new QVBoxLayout),
      _trend(new IconView(QStringLiteral("trending_up"), 14)),
      _sub(new TextView({}, TextView::font(14), [](const AppColors &c) { return c.text(); }))
{
    setObjectName(QStringLiteral("statCard"));
    _caption->setObjectName(QStringLiteral("statCardLabel"));
    _sub->setObjectName(QStringLiteral("statCardSub"));
    // The slot draws nothing; it reserves 16 by 16 at the end of the caption row and gives
    // paintEvent the place for the eye. Hidden, it leaves its room to the caption.
    _eyeSlot->setFixedSize(16, 16);

    auto *captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(_caption, 1);
    captionRow->addWidget(_eyeSlot);

    _valueSlot->setContentsMargins(0, 0, 0, 0);

    auto *subRow = new QHBoxLayout;
    subRow->setContentsMargins(0, 0, 0, 0);
    subRow->setSpacing(4);
    subRow->addWidget(_trend);
    subRow->addWidget(_sub, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addLayout(captionRow);
    layout->addSpacing(10);
    layout->addLayout(_valueSlot);
    layout->addSpacing(6);
    layout->addLayout(subRow);
    // Comes last because it reaches the views made above; the value widget is first created in
    // this call.
    setFields(std::move(fields));
}

void StatCard::setFields(Fields fields)
{
    _fields = std::move(fields);
    setAccessibleName(_fields.label);
    _caption->setText(_fields.label);
    _eyeSlot->setVisible(_fields.eye);
    // The icon depends on a colour being given, not on the sub-line's text or on the value.
    _trend->setVisible(_fields.trendColour.has_value());
    if (_fields.trendColour)
        _trend->setColor(*_fields.trendColour);
    _sub->setText(_fields.subText);
    showValue();
}

void StatCard::showValue()
{
    const auto colour = _fields.valueColour;
    if (counts()) {
        // Deleting a widget also takes it out of the layout, and deleting null does nothing, so a
        // repeated call for the same kind passes through here without effect.
        delete _valueText;
        _valueText = nullptr;
        if (!_count) {
            _count = new AnimatedCount(*_fields.numericValue, _fields.formatter, valueFont(), colour);
            _count->setObjectName(QStringLiteral("statCardValue"));
            _valueSlot->addWidget(_count);
        }
        // For a count just made, the colour and number repeat what its constructor got; for one
        // that was kept, they bring in the new fields.
        _count->setColour(colour);
        _count->setValue(*_fields.numericValue);
        _count->reformat();
        return;
    }
    // A number without a formatter, or a formatter without a number, ends up here too and shows
    // valueText.
    delete _count;
    _count = nullptr;
    // The role holds its own copy of the colour, so it stays valid after this call returns;
    // without a colour it takes the text colour of the look it is asked for.
    auto role = [colour](const AppColors &c) { return colour.value_or(c.text()); };
    if (!_valueText) {
        _valueText = new TextView(_fields.valueText, valueFont(), role);
        _valueText->setObjectName(QStringLiteral("statCardValue"));
        _valueSlot->addWidget(_valueText);
    }
    _valueText->setText(_fields.valueText);
    _valueText->setColourRole(role);
}

void StatCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBorderedBox(p, rect(), colors.surface(), colors.text(0.06), 14);
    // Painted here rather than by a child view, so it follows the look without being told.
    if (_fields.eye)
        Icon::paint(p, QRectF(_eyeSlot->geometry()), QStringLiteral("visibility"), colors.text(0.3));
}

} // namespace talvix
