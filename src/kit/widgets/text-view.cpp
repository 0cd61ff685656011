/*
 * Draws plain text in a colour asked from a role at each paint, on one line or wrapped up to a
 * limit. Wrapped text goes through layOut both for measuring and for painting, so the height that
 * heightForWidth reports matches the lines drawn. A single line skips it and uses the widths
 * remembered by textWidth. The free functions at the end build views with common colours.
 */
#include "text-view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "widgets/app-colors.h"
#include "widgets/focus-ring.h"
#include "widgets/text-width.h"

#include <cmath>

namespace talvix {

// `colour` must hold a function, because colour() calls it without a check. A limit below 1 counts
// as 1.
TextView::TextView(const QString &text, const QFont &font, ColourRole colour, int maxLines, QWidget *parent)
    : QLabel(parent), _colour(std::move(colour)), _maxLines(qMax(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Clicks and hovering pass through to the widget underneath, so text laid over a button does
    // not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(font);
    setText(text);
    // Wrapping text may take more lines than its size hint: a layout must not cap it at that height.
    QSizePolicy policy(QSizePolicy::Preferred, _maxLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(_maxLines > 1);
    setSizePolicy(policy);
}

void TextView::setColourRole(ColourRole colour)
{
    const QColor was = _colour ? this->colour() : QColor();
    _colour = std::move(colour);
    // Two different roles can give the same colour here, and then no repaint is needed.
    if (this->colour() != was)
        update();
}

QColor TextView::colour() const
{
    return _colour(AppColors::of(this));
}

QFont TextView::font(qreal pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

QFont TextView::monoFont(qreal pixelSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(qRound(pixelSize));
    return f;
}

QSize TextView::sizeHint() const
{
    return {qCeil(textWidth(font(), text())) + 1, qCeil(QFontMetricsF(font()).height())};
}

// A width of 0 lets a layout squeeze the text as far as it likes; painting cuts it to fit.
QSize TextView::minimumSizeHint() const
{
    return {0, qCeil(QFontMetricsF(font()).height())};
}

int TextView::heightForWidth(int width) const
{
    // The remembered heights hold for one text and font only, so a change of either drops them
    // all. The line limit needs no check, as it is set only in the constructor.
    if (_measuredText != text() || _measuredFont != font()) {
        _measured.fill({});
        _measuredText = text();
        _measuredFont = font();
    }
    for (const Measured &measured : _measured) {
        if (measured.width == width)
            return measured.height;
    }
    const int height = qCeil(layOut(nullptr, {}, width, text(), font(), _maxLines));
    // The slots are filled in a ring: a fifth width overwrites the oldest of the four.
    _measured.at(std::size_t(_measuredNext)) = {width, height};
    _measuredNext = (_measuredNext + 1) % qsizetype(_measured.size());
    return height;
}

namespace {
// Where a line of `advance` starts in `width` under the horizontal part of `alignment`.
qreal lineStart(Qt::Alignment alignment, qreal width, qreal advance)
{
    // A 60 px line in a width of 100 starts at 20 when centred and at 40 when right-aligned.
    if (alignment & Qt::AlignHCenter)
        return (width - advance) / 2;
    if (alignment & Qt::AlignRight)
        return width - advance;
    return 0;
}
} // namespace

qreal TextView::layOut(QPainter *painter, const QPointF &topLeft, qreal width, const QString &text,
                       const QFont &font, int maxLines, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    // A line feed in the text starts a new line.
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (int lineNo = 0; lineNo < maxLines; ++lineNo) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = lineNo == maxLines - 1;
        const int end = line.textStart() + line.textLength();
        // Positions in the layout also hold in `text`, since a line feed was swapped for a single
        // character. With two lines and "one two three four", a second line that starts at 8 and
        // holds only "three " ends at 14 of 18, so "three four" is drawn cut. simplified() turns
        // any later line feeds into spaces.
        if (last && end < text.size()) {
            // The rest of the text goes on this line, cut where it no longer fits.
            const QString rest = text.mid(line.textStart()).simplified();
            if (painter) {
                const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
                const qreal x = lineStart(alignment, width, metrics.horizontalAdvance(shown));
                painter->drawText(QPointF(topLeft.x() + x, topLeft.y() + y + metrics.ascent()), shown);
            }
        } else if (painter) {
            line.draw(painter, QPointF(topLeft.x(), topLeft.y() + y));
        }
        y += metrics.height();
        if (last)
            break;
    }
    layout.endLayout();
    // Empty text still takes the height of one line.
    return qMax(y, metrics.height());
}

void TextView::paintEvent(QPaintEvent *)
{
    // Drawn here rather than by the label, which would neither cut the last line nor use the look's colour.
    QPainter p(this);
    if (hasFocus()) // a text made a stop of Tab, to be read
        paintFocusRing(p, rect(), 4, AppColors::of(this));
    p.setFont(font());
    p.setPen(colour());
    const QFontMetricsF metrics(font());
    // A single line is centred in the height, while wrapped text starts at the top.
    if (_maxLines == 1) {
        const QString shown = elidedToWidth(font(), text(), width());
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        p.drawText(QPointF(lineStart(alignment(), width(), textWidth(font(), shown)), baseline), shown);
        return;
    }
    layOut(&p, {0, 0}, width(), text(), font(), _maxLines, alignment());
}

// The view comes back without a parent, so the caller must place it in a layout or delete it. The
// opacity is captured by value because the role outlives this call.
TextView *text(const QString &content, const QFont &font, qreal opacity, int maxLines)
{
    return new TextView(
        content, font, [opacity](const AppColors &c) { return c.text(opacity); }, maxLines);
}

TextView *fieldCaption(const QString &caption)
{
    QFont font = TextView::font(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    return new TextView(caption, font, [](const AppColors &c) { return c.text(0.45); });
}

} // namespace talvix
