/*
 * Arranges the signed-out pages: a brand panel beside a scrolling form in a wide window, and a
 * single scrolling column in a narrow one. Each resize runs arrange(), which switches between the
 * two forms only when the width crosses the limit but sets the margins every time. The logo, hero
 * text and figures paint themselves, and their size functions use the same measures as their paint
 * code, so the two must change together. The free functions at the end build the parts of a form
 * that is then passed to the layout.
 */
#include "signed-out-layout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/band-fill.h"
#include "widgets/bordered-box.h"
#include "widgets/icon.h"
#include "widgets/input-field.h"
#include "widgets/or-divider.h"
#include "widgets/primary-button.h"
#include "widgets/scroll-area.h"
#include "widgets/slim-scroll-bar.h"
#include "widgets/social-button.h"
#include "widgets/text-view.h"
#include "widgets/text-width.h"

#include <array>

namespace talvix {

namespace {
constexpr int kFormMaxWidth = 440;
// Used by both the height calculation and the painting of the grid, which have to agree.
constexpr qreal kGridGap = 12;

// Plain char pointers let the table be constexpr; the text is converted from UTF-8 where it is
// used.
struct Figure
{
    const char *value;
    const char *label;
};
constexpr std::array<Figure, 4> kFigures{{
    {"12,400+", "Assets Tracked"},
    {"$2.4B", "Daily Volume"},
    {"84,000+", "Active Traders"},
    {"99.99%", "Uptime"},
}};

// Text drawn in a line box taller than the font, the extra room shared above and below.
void drawLine(QPainter &p, const QString &text, const QFont &font, const QColor &colour, qreal top,
              qreal lineHeight, qreal width)
{
    // drawText() takes the baseline, not the top. With a line height of 40, a font height of 20
    // and an ascent of 16, the baseline lies at top + 10 + 16.
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(0, top + (lineHeight - metrics.height()) / 2 + metrics.ascent()),
               elidedToWidth(font, text, width));
}
} // namespace

BrandLogo::BrandLogo(QWidget *parent) : QWidget(parent)
{
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(QStringLiteral("Talvix"));
    setFixedSize(sizeHint());
}

// A 40 px tile, a 10 px gap, the name rounded up and 2 px to spare. A name 61.3 px wide gives 40 +
// 10 + 62 + 2 = 114. The spare pixels keep rounding from eliding the name when it is painted.
QSize BrandLogo::sizeHint() const
{
    return {40 + 10 + qCeil(textWidth(TextView::font(18, QFont::Bold), QStringLiteral("Talvix"))) + 2, 40};
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::accent());
    drawRoundedRectInBands(p, QRectF(0, 0, 40, 40), 10);
    Icon::paint(p, QRectF(10, 10, 20, 20), QStringLiteral("bar_chart"), Qt::white);
    // Moves the origin past the tile and the gap, the same 50 px that sizeHint() reserves and that
    // is taken off the width below.
    p.translate(50, 0);
    drawLine(p, QStringLiteral("Talvix"), TextView::font(18, QFont::Bold), AppColors::of(this).text(), 0, 40,
             width() - 50);
}

HeroText::HeroText(HeroCopy copy, bool compact, QWidget *parent)
    : QWidget(parent), _copy(std::move(copy)), _compact(compact)
{
    setAccessibleRole(this, QAccessible::StaticText);
    // All of it is the name: screen readers read a description only when asked for it.
    setAccessibleName(QStringList{_copy.title, _copy.accentTitle, _copy.lines.join(QLatin1Char(' '))}.join(
        QLatin1Char(' ')));
    // The height can be fixed because the lines are elided, never wrapped, so it does not depend
    // on the width.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont HeroText::titleFont() const
{
    return TextView::font(_compact ? 32 : 48, QFont::Bold);
}

QFont HeroText::copyFont() const
{
    return TextView::font(_compact ? 14 : 16);
}

// Must use the same pixel sizes as titleFont(): 48 × 1.15 = 55.2, or 32 × 1.15 = 36.8 when
// compact.
qreal HeroText::titleLine() const
{
    return (_compact ? 32 : 48) * 1.15;
}

// Follows the sizes of copyFont(): 16 × 1.6 = 25.6, or 14 × 1.6 = 22.4 when compact.
qreal HeroText::copyLine() const
{
    return (_compact ? 14 : 16) * 1.6;
}

// As wide as the widest line, measured in that line's own font, plus one pixel against rounding.
QSize HeroText::sizeHint() const
{
    qreal width = qMax(textWidth(titleFont(), _copy.title), textWidth(titleFont(), _copy.accentTitle));
    for (const QString &line : _copy.lines)
        width = qMax(width, textWidth(copyFont(), line));
    return {qCeil(width) + 1, minimumSizeHint().height()};
}

// Two title lines, a gap of 20 and the copy lines. Three copy lines at full size give 110.4 + 20 +
// 76.8 = 207.2, so 208. The small width lets a layout squeeze the text, which is then elided.
QSize HeroText::minimumSizeHint() const
{
    return {80, qCeil(2 * titleLine() + 20 + _copy.lines.size() * copyLine())};
}

void HeroText::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawLine(p, _copy.title, titleFont(), colors.text(), 0, titleLine(), width());
    drawLine(p, _copy.accentTitle, titleFont(), AppColors::accent(), titleLine(), titleLine(), width());
    // Starts where minimumSizeHint() counts the copy from, below both title lines and the gap of
    // 20.
    qreal top = 2 * titleLine() + 20;
    for (const QString &line : _copy.lines) {
        drawLine(p, line, copyFont(), colors.text(0.55), top, copyLine(), width());
        top += copyLine();
    }
}

StatsGrid::StatsGrid(QWidget *parent) : QWidget(parent)
{
    setAccessibleRole(this, QAccessible::StaticText);
    QStringList figures;
    for (const Figure &figure : kFigures)
        figures << QString::fromUtf8(figure.value) + QLatin1Char(' ') + QString::fromUtf8(figure.label);
    setAccessibleName(figures.join(QStringLiteral(", ")));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Without this flag a layout would not ask heightForWidth() and would keep the height of the
    // size hint at every width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Divides the cell width by an aspect ratio held between 1.3 and 2.4. Within those limits the
// height comes to 84: a grid of 400 has cells of 194, and 194 / (194 / 84) = 84. A cell 300 wide
// reaches the upper limit and is 125 high; one 100 wide reaches the lower limit and is about 77
// high.
qreal StatsGrid::cellHeight(qreal gridWidth)
{
    const qreal cellWidth = qMax<qreal>(0, (gridWidth - kGridGap) / 2);
    return cellWidth / qBound(1.3, cellWidth / 84, 2.4);
}

QSize StatsGrid::sizeHint() const
{
    return {400, heightForWidth(400)};
}

int StatsGrid::heightForWidth(int width) const
{
    return qCeil(2 * cellHeight(width) + kGridGap);
}

void StatsGrid::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const QFont valueFont = TextView::font(20, QFont::Bold);
    const QFont labelFont = TextView::font(12);
    const QFontMetricsF value(valueFont);
    const QFontMetricsF label(labelFont);
    const qreal cellWidth = (width() - kGridGap) / 2;
    const qreal cellHigh = cellHeight(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < kFigures.size(); ++i) {
        // The remainder gives the column and the integer quotient the row, so figure 3 lands in
        // column 1 of row 1.
        const QRectF cell((i % 2) * (cellWidth + kGridGap), (i / 2) * (cellHigh + kGridGap), cellWidth,
                          cellHigh);
        paintBorderedBox(p, cell, colors.text(0.04), colors.text(0.07), 12);
        const QRectF inner = cell.adjusted(18, 14, -18, -14);
        const qreal block = value.height() + 2 + label.height();
        // Centres the value and its label as one block. If the block is taller than the padded
        // cell, it starts at the padding instead of above it.
        const qreal top = inner.top() + qMax<qreal>(0, (inner.height() - block) / 2);
        p.setFont(valueFont);
        p.setPen(AppColors::accent());
        p.drawText(QPointF(inner.left(), top + value.ascent()),
                   elidedToWidth(valueFont, QString::fromUtf8(kFigures[i].value), inner.width()));
        p.setFont(labelFont);
        p.setPen(colors.text(0.5));
        p.drawText(QPointF(inner.left(), top + value.height() + 2 + label.ascent()),
                   elidedToWidth(labelFont, QString::fromUtf8(kFigures[i].label), inner.width()));
    }
}

// The two equal stretches centre the hero text in the space left between the logo and the figures.
BrandPanel::BrandPanel(const HeroCopy &copy, QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("brandPanel"));
    _layout->setSpacing(0);
    _layout->addWidget(new BrandLogo);
    _layout->addStretch(1);
    _layout->addWidget(new HeroText(copy, false));
    _layout->addStretch(1);
    _layout->addWidget(new StatsGrid);
    _layout->addSpacing(48);
    setSideMargin(32);
}

// Only the sides vary. The constructor calls this too, so that the top and bottom margins are set
// in one place.
void BrandPanel::setSideMargin(int margin)
{
    _layout->setContentsMargins(margin, 48, margin, 48);
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    // The centre below is given on axes from -1 to 1, so -0.3 becomes (1 - 0.3) / 2 = 0.35 of the
    // width and 0.6 becomes 0.8 of the height.
    const AppColors colors = AppColors::of(this);
    // Centred at (-0.3, 0.6) of the panel, radius 0.8 of its shorter side.
    QRadialGradient glow(QPointF(width() * 0.35, height() * 0.8), 0.8 * qMin(width(), height()));
    glow.setColorAt(0, colors.isDark ? QColor(0xFF1E1B4B) : QColor(0xFFDCD8FF));
    // Past its radius the gradient continues with this last colour, so the glow fades into the
    // page background without an edge.
    glow.setColorAt(1, colors.background());
    QPainter painter(this);
    fillInBands(painter, rect(), glow);
}

SignedOutLayout::SignedOutLayout(const HeroCopy &copy, QWidget *form, QWidget *parent)
    : QWidget(parent), _copy(copy), _brand(new BrandPanel(copy)), _scroll(new ScrollArea),
      _frame(new QHBoxLayout), _column(new QVBoxLayout),
      _top(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding))
{
    auto *content = new QWidget;
    auto *column = new QWidget;
    column->setMaximumWidth(kFormMaxWidth);
    column->setLayout(_column);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(40);

    // The column holds the spacer at index 0, the form at 1 and a stretch at 2, and
    // addCompactPieces() inserts by these positions.
    _column->addItem(_top);
    _column->addWidget(form);
    _column->addStretch(1);
    // Gives the spacer the same stretch as the space under the form, which centres the form
    // vertically while the spacer may expand.
    _column->setStretch(0, 1);

    _frame->addStretch(1);
    // The large factor gives the column nearly all the width until it reaches its maximum of 440;
    // what is left over goes equally to both sides and centres it.
    _frame->addWidget(column, 1000);
    _frame->addStretch(1);
    content->setLayout(_frame);

    _scroll->setObjectName(QStringLiteral("signedOutScroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useSlimScrollBar(_scroll);
    _scroll->setWidget(content);
    content->setAutoFillBackground(false); // the page paints its own background

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1); // the hairline between the panels is painted in this gap
    row->addWidget(_brand, 1);
    row->addWidget(_scroll, 1);
    // Arranged for its width at its first resize, which comes before it is shown.
}

// Runs at every resize. The flag forces the first pass through the block even when _compact
// already has the right value, since nothing has been arranged until then.
void SignedOutLayout::arrange()
{
    const bool compact = width() < kTwoPanelWidth;
    if (!_arranged || compact != _compact) {
        _arranged = true;
        _compact = compact;
        _brand->setVisible(!compact);
        if (compact && _compactOnly.isEmpty())
            addCompactPieces();
        for (QWidget *w : std::as_const(_compactOnly))
            w->setVisible(compact);
        // The form stands centred beside the brand panel, at the top of the single column.
        _top->changeSize(0, 0, QSizePolicy::Minimum, compact ? QSizePolicy::Fixed : QSizePolicy::Expanding);
        // A layout does not notice changeSize() on its spacer; without this it would keep using
        // the cached size.
        _column->invalidate();
    }
    const int margin = width() >= kWideMarginWidth ? 56 : 32;
    _brand->setSideMargin(margin);
    // The compact column has its own margins and does not use the value chosen above, which then
    // applies to the brand panel alone.
    _frame->setContentsMargins(compact ? QMargins(24, 32, 24, 32) : QMargins(margin, 48, margin, 48));
}

// Runs at most once, because arrange() calls it only while the list is empty. After that the
// pieces are shown or hidden, not made again.
void SignedOutLayout::addCompactPieces()
{
    // Made only once the window is narrow: measuring their text would cost the wide screen's first frame.
    auto *logo = new BrandLogo;
    auto *hero = new HeroText(_copy, true);
    auto *stats = new StatsGrid;
    _compactOnly = {logo, hero, stats};
    // Under the spacer: the logo and the hero text above the form, the figures below it.
    _column->insertWidget(1, logo);
    // Each index counts the pieces already inserted, so the order of the calls matters. The result
    // is spacer, logo, hero text, form, figures, stretch.
    _column->insertWidget(2, hero);
    _column->insertWidget(4, stats);
}

void SignedOutLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void SignedOutLayout::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.fillRect(rect(), colors.background());
    // QRect::right() is the last pixel inside the rectangle, so one more is the gap: a panel
    // covering 0 to 499 puts the line at 500. The compact column has no second panel to divide
    // from.
    if (!_compact)
        fillInBands(p, QRect(_brand->geometry().right() + 1, 0, 1, height()), colors.text(0.07));
}

// Returns the field it was given, so a caller can create, add and store it in one expression. The
// object name goes to the inner line edit, not to the field around it.
InputField *addCaptionedField(QVBoxLayout *column, const QString &caption, const QString &objectName,
                              InputField *field, int gapBelow)
{
    field->edit()->setObjectName(objectName);
    column->addWidget(fieldCaption(caption));
    column->addSpacing(8);
    column->addWidget(field);
    column->addSpacing(gapBelow);
    return field;
}

InputField *passwordField(const QString &accessibleName, const QString &placeholder)
{
    auto *field = new InputField(accessibleName, QStringLiteral("lock_outline"), placeholder);
    field->setSecret(true);
    return field;
}

// Adds the button made by the caller, then the divider and a new Google button. That one is
// returned unconnected, so each page attaches its own sign-in.
SocialButton *addFormEnd(QVBoxLayout *column, PrimaryButton *primary)
{
    column->addWidget(primary);
    column->addSpacing(24);
    column->addWidget(new OrDivider);
    column->addSpacing(20);
    auto *google = new SocialButton;
    google->setObjectName(QStringLiteral("googleButton"));
    column->addWidget(google);
    return google;
}

} // namespace talvix
