/*
 * Builds the title block and the range buttons of a value card once, then only changes texts,
 * visibility and layout direction. A new history switches between the empty line and the value
 * with its change, while a new range key moves the check mark and the period text. A click on a
 * button changes neither by itself: it is reported by signal, and the owner answers by setting the
 * range and the points. Each resize decides anew whether the buttons fit beside the title.
 */
#include "value-card-header.h"

#include <QBoxLayout>

#include "services/shell/currency.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/change-pill.h"
#include "widgets/icon.h"
#include "widgets/range-button.h"
#include "widgets/text-view.h"

#include <cmath>

namespace talvix {

ValueCardHeader::ValueCardHeader(const QString &icon, const QString &title, const QString &emptyLine,
                                 QList<Range> ranges, QWidget *parent)
    : QWidget(parent), _ranges(std::move(ranges)), _row(new QBoxLayout(QBoxLayout::LeftToRight, this)),
      _titleBlock(new QWidget), _rangeRow(new QWidget)
{
    // Narrower than title and buttons side by side, the row wraps rather than widening the card.
    setMinimumWidth(1);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(12);

    // The block has no parent yet; adding it to the row below makes this header its owner, and the
    // same goes for the row of range buttons.
    auto *titles = new QVBoxLayout(_titleBlock);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    if (!icon.isEmpty()) {
        auto *mark = new IconView(icon, 20);
        mark->setColor(AppColors::accent());
        titleRow->addWidget(mark);
    }
    auto *heading =
        new TextView(title, TextView::font(17, QFont::Bold), [](const AppColors &c) { return c.text(); });
    setAccessibleRole(heading, QAccessible::Heading);
    titleRow->addWidget(heading, 1);
    titles->addLayout(titleRow);
    _emptyLine = new TextView(emptyLine, TextView::font(12), [](const AppColors &c) { return c.text(0.4); });
    _emptyLine->setObjectName(QStringLiteral("chartSubtitle"));
    titles->addWidget(_emptyLine);
    _value = new TextView({}, TextView::font(24, QFont::Bold), [](const AppColors &c) { return c.text(); });
    _value->setObjectName(QStringLiteral("chartValue"));
    titles->addWidget(_value);
    _valueRow = new QWidget;
    auto *changeRow = new QHBoxLayout(_valueRow);
    changeRow->setContentsMargins(0, 0, 0, 0);
    changeRow->setSpacing(8);
    _change = new ChangePill;
    _change->setObjectName(QStringLiteral("chartChange"));
    changeRow->addWidget(_change);
    _period = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.4); });
    _period->setObjectName(QStringLiteral("chartPeriod"));
    changeRow->addWidget(_period);
    changeRow->addStretch(1);
    titles->addWidget(_valueRow);
    _leftOut = new TextView({}, TextView::font(12), [](const AppColors &c) { return c.text(0.55); });
    _leftOut->setObjectName(QStringLiteral("chartLeftOut"));
    titles->addWidget(_leftOut);
    // The stretch gives all spare width to the titles, so the buttons keep their own size at the
    // right edge.
    _row->addWidget(_titleBlock, 1);

    auto *buttons = new QHBoxLayout(_rangeRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    for (const Range &range : std::as_const(_ranges)) {
        auto *button = new RangeButton(range.key, range.label, range.period);
        button->setAccessibleName(title + QStringLiteral(", ") +
                                  range.label); // another card has the same ranges
        // The key is captured by value, as the loop's reference is gone by the time of a click.
        // The button has already toggled itself when this runs, so the check marks are put back to
        // the current range first; the chosen one is marked once the owner calls setRange.
        connect(button, &QAbstractButton::clicked, this, [this, key = range.key] {
            setRange(_range); // a click never unchecks the current range
            emit rangeChosen(key);
        });
        _buttons << button;
        buttons->addWidget(button);
    }
    _row->addWidget(_rangeRow, 0, Qt::AlignTop);
    // Starts in the empty state. This must come last, since it writes to the labels and the pill
    // made above.
    setPoints({});
}

// Checks the button with this key and unchecks the others. A key that matches no range leaves
// every button unchecked and the period text as it was.
void ValueCardHeader::setRange(const QString &key)
{
    _range = key;
    for (QAbstractButton *button : std::as_const(_buttons))
        button->setChecked(static_cast<RangeButton *>(button)->key() == key);
    for (const Range &range : std::as_const(_ranges)) {
        if (range.key == key)
            _period->setText(range.period);
    }
}

void ValueCardHeader::setPoints(const QList<WalletChartPoint> &points, int leftOut)
{
    _leftOut->setText(
        leftOut == 1
            ? QStringLiteral("1 point could not be read as a real value and is left out.")
            : QStringLiteral("%1 points could not be read as real values and are left out.").arg(leftOut));
    // The chart is no stop of Tab: one who tabs through the card hears the note on the way to its ranges.
    setReadingStop(_leftOut, _leftOut->text());
    // Depends on the count alone, so the note also shows under the empty line when no point of a
    // history could be read.
    _leftOut->setVisible(leftOut > 0);
    _emptyLine->setVisible(points.isEmpty());
    _value->setVisible(!points.isEmpty());
    _valueRow->setVisible(!points.isEmpty());
    if (points.isEmpty())
        return;
    const double latest = points.last().usd;
    const double first = points.first().usd;
    const double change = latest - first;
    // From 200 to 250 the change is 50 and the percentage 50 / 200 * 100 = 25, shown as
    // "(25.00%)". A first value of 0 would divide by zero, so it gives 0 percent.
    const double percent = first > 0 ? change / first * 100 : 0;
    _value->setText(Currency::format(latest));
    // The direction goes to the pill as a flag, so amount and percentage are passed without a
    // sign. No change at all counts as a rise.
    _change->setChange(change >= 0, Currency::format(std::abs(change), true) +
                                        QStringLiteral(" (%1%)").arg(std::abs(percent), 0, 'f', 2));
}

bool ValueCardHeader::isWrapped() const
{
    return _row->direction() == QBoxLayout::TopToBottom;
}

// Compares the width with what both parts want side by side. With hints of 200 and 180 the limit
// is 200 + 12 + 180 = 392: at 391 the buttons move under the title, at 392 they stand beside it.
// The 12 is the spacing of the unwrapped row, used even while wrapped, so the limit is the same in
// both directions.
void ValueCardHeader::_wrap()
{
    const int needed = _titleBlock->sizeHint().width() + 12 + _rangeRow->sizeHint().width();
    const bool wrap = width() < needed;
    _row->setDirection(wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    _row->setSpacing(wrap ? 10 : 12);
    _row->setAlignment(_rangeRow, wrap ? Qt::AlignLeft : Qt::AlignTop);
}

void ValueCardHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _wrap();
}

} // namespace talvix
