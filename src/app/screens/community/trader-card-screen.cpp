/*
 * Turns a trade recap into a painted card and exports that card as a PNG. The history load hands
 * its recap to the card, which converts it to display strings once; painting then reads only those
 * strings. A save goes from the button through a Submit to a coroutine that draws the same card
 * widget into an image, passes the bytes to the export service and reports the outcome in a toast.
 * The card has a fixed size, so its layout is a running y position with fixed steps.
 */
#include "trader-card-screen.h"

#include <QBuffer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include "core/detach.h"
#include "services/shell/export.service.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/centred-column.h"
#include "widgets/icon.h"
#include "widgets/load-state-view.h"
#include "widgets/page-back-button.h"
#include "widgets/primary-button.h"
#include "widgets/scroll-column.h"
#include "widgets/text-view.h"

namespace talvix {

using namespace std::chrono_literals;

namespace {
constexpr int kMargin = 28;
// Has to cover the steps added up in paintEvent: the footer line ends at y = 407, which leaves 23
// px below it. A row added there needs a larger height here.
constexpr int kHeight = 430;
constexpr qreal kPixelRatio = 3.0;
const QColor kWhite(Qt::white);

QColor white(qreal opacity)
{
    return AppColors::withOpacity(kWhite, opacity);
}

// The spacing is absolute, in pixels between letters, so it does not scale with the font size.
QFont spaced(qreal size, QFont::Weight weight, qreal spacing)
{
    QFont font = TextView::font(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Draws one line of text, centred vertically in its box. Text wider than the box ends in an
// ellipsis; it is measured with the same font it is drawn in, so the cut matches what is painted.
void line(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &colour,
          Qt::Alignment alignment)
{
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, int(alignment | Qt::AlignVCenter),
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}
} // namespace

TraderCardView::TraderCardView(QString title, QWidget *parent) : QWidget(parent), _title(std::move(title))
{
    setObjectName(QStringLiteral("traderCard"));
    setFixedSize(sizeHint());
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Trader card"));
    // Fills the lines and the accessible description from a default recap, so the card has
    // something consistent to paint before a real one arrives.
    setRecap(TradeRecap());
}

QSize TraderCardView::sizeHint() const
{
    return {kWidth, kHeight};
}

void TraderCardView::setRecap(const TradeRecap &recap)
{
    _shown = linesOf(recap);
    // The card's text is painted rather than held in child widgets, so a screen reader gets it
    // from this description. A new line on the card has to be added here too.
    setAccessibleDescription(QStringList{
        QStringLiteral("Net realized P&L ") + _shown.net, QStringLiteral("win rate ") + _shown.winRate,
        _shown.trades + QStringLiteral(" trades"), _shown.winsLosses + QStringLiteral(" wins and losses"),
        QStringLiteral("best trade ") + _shown.best, QStringLiteral("most traded ") + _shown.mostTraded,
        QStringLiteral("best streak ") + _shown.streak, QStringLiteral("volume ") + _shown.volume}
                                 .join(QStringLiteral(", ")));
    update();
}

TraderCardView::Lines TraderCardView::linesOf(const TradeRecap &r)
{
    Lines lines;
    // A result of exactly 0 counts as a gain and gets the green gradient.
    lines.gain = r.totalPnl >= 0;
    lines.net = TradeRecap::signedMoney(r.totalPnl);
    lines.winRate = r.winRateText();
    lines.trades = QString::number(r.trades);
    lines.winsLosses = QStringLiteral("%1 / %2").arg(r.wins).arg(r.losses);
    lines.best = TradeRecap::signedMoney(r.bestPnl);
    if (!r.bestSymbol.isEmpty())
        lines.best += QStringLiteral(" · ") + r.bestSymbol;
    // Without a symbol the count is dropped as well, so the row shows a lone dash.
    lines.mostTraded = r.mostTradedSymbol.isEmpty()
                           ? QStringLiteral("—")
                           : QStringLiteral("%1 · %2×").arg(r.mostTradedSymbol).arg(r.mostTradedCount);
    lines.streak = QString::number(r.longestWinStreak) + QStringLiteral(" wins");
    lines.volume = TradeRecap::money(r.volume);
    return lines;
}

void TraderCardView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The outline is 1 px wide and centred on this rectangle's edge. Moving the edge in by half a
    // pixel keeps the whole stroke inside the widget instead of cutting off its outer half.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient background(card.topLeft(), card.bottomRight());
    background.setColorAt(0, QColor(0xFF1A1730));
    background.setColorAt(1, QColor(0xFF0E0C1A));
    p.setPen(QPen(white(0.08), 1));
    p.setBrush(background);
    drawRoundedRectInBands(p, card, 24);

    const qreal left = kMargin;
    // 360 - 2 × 28 = 304 px for the content.
    const qreal inner = width() - 2 * kMargin;
    qreal y = kMargin;

    // The mark, the name and the title.
    const QRectF logo(left, y, 34, 34);
    QLinearGradient mark(logo.topLeft(), logo.bottomRight());
    mark.setColorAt(0, AppColors::accent());
    mark.setColorAt(1, QColor(0xFF9B5CFF));
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    drawRoundedRectInBands(p, logo, 9);
    Icon::paint(p, logo.adjusted(7, 7, -7, -7), QStringLiteral("show_chart"), kWhite);
    const QFont brand = spaced(15, QFont::Black, 3);
    // Measured with the letter spacing included, because the title's box starts where the brand
    // ends. The title gets whatever is left up to the right margin and is elided if longer.
    const qreal brandWidth = QFontMetricsF(brand).horizontalAdvance(QStringLiteral("TALVIX"));
    line(p, QRectF(left + 44, y, brandWidth + 4, 34), QStringLiteral("TALVIX"), brand, kWhite, Qt::AlignLeft);
    const qreal titleLeft = left + 44 + brandWidth + 14;
    line(p, QRectF(titleLeft, y, left + inner - titleLeft, 34), _title, TextView::font(11, QFont::Medium),
         white(0.5), Qt::AlignRight);
    y += 34 + 24;

    line(p, QRectF(left, y, inner, 14), QStringLiteral("NET REALIZED P&L"), spaced(11, QFont::DemiBold, 1.5),
         white(0.55), Qt::AlignLeft);
    y += 14 + 6;

    // The net result, painted with its gain or loss gradient.
    QFont big = TextView::font(50, QFont::Black);
    QFontMetricsF bigMetrics(big);
    // Takes 2 px off the type until the figure fits the inner width, but stops at 20 px even if it
    // is still too wide. The metrics are rebuilt on each pass; otherwise the loop would keep
    // measuring the old size.
    while (bigMetrics.horizontalAdvance(_shown.net) > inner && big.pixelSize() > 20) {
        big.setPixelSize(big.pixelSize() - 2);
        bigMetrics = QFontMetricsF(big);
    }
    // The figure is filled as a path so that the gradient can run across its own bounds: both end
    // colours show however short the number is. addText places text by its baseline, hence the
    // added ascent.
    QPainterPath figure;
    figure.addText(left, y + bigMetrics.ascent(), big, _shown.net);
    const QRectF figureBox = figure.boundingRect();
    QLinearGradient ink(figureBox.left(), 0, figureBox.right(), 0);
    ink.setColorAt(0, _shown.gain ? QColor(0xFF11998E) : QColor(0xFFEB3349));
    ink.setColorAt(1, _shown.gain ? QColor(0xFF38EF7D) : QColor(0xFFF45C43));
    p.fillPath(figure, ink);
    // A fixed step, whatever size the figure was shrunk to, so the rows below stay where they are.
    y += 60 + 20;

    // Win rate, trades, wins against losses.
    const QList<QPair<QString, QString>> columns{{_shown.winRate, QStringLiteral("WIN RATE")},
                                                 {_shown.trades, QStringLiteral("TRADES")},
                                                 {_shown.winsLosses, QStringLiteral("W / L")}};
    // About 101 px a column, of which 6 px stay free as the gap to the next one.
    const qreal third = inner / 3;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const qreal x = left + i * third;
        // A long record (thousands of wins and losses) gets smaller type rather than an ellipsis.
        QFont value = TextView::font(21, QFont::Bold);
        while (value.pixelSize() > 12 &&
               QFontMetricsF(value).horizontalAdvance(columns.at(i).first) > third - 6)
            value.setPixelSize(value.pixelSize() - 1);
        line(p, QRectF(x, y, third - 6, 26), columns.at(i).first, value, kWhite, Qt::AlignLeft);
        line(p, QRectF(x, y + 28, third - 6, 14), columns.at(i).second, spaced(10, QFont::DemiBold, 1.2),
             white(0.5), Qt::AlignLeft);
    }
    // 42 is the height of the block just drawn: the caption starts at 28 and is 14 high.
    y += 42 + 20;

    p.fillRect(QRectF(left, y, inner, 1), white(0.1));
    y += 1 + 14;

    const QList<QPair<QString, QString>> rows{{QStringLiteral("🏆 Best trade"), _shown.best},
                                              {QStringLiteral("❤️ Most traded"), _shown.mostTraded},
                                              {QStringLiteral("🔥 Best streak"), _shown.streak},
                                              {QStringLiteral("💸 Volume"), _shown.volume}};
    // The label takes its measured width and the value gets the rest after a 12 px gap. A label
    // box of 90 px leaves 304 - 90 - 12 = 202 px, and a longer value is elided.
    for (const auto &[label, value] : rows) {
        const QFont labelFont = TextView::font(13);
        const qreal labelWidth = QFontMetricsF(labelFont).horizontalAdvance(label) + 2;
        line(p, QRectF(left, y, labelWidth, 28), label, labelFont, white(0.7), Qt::AlignLeft);
        line(p, QRectF(left + labelWidth + 12, y, inner - labelWidth - 12, 28), value,
             TextView::font(13, QFont::Bold), kWhite, Qt::AlignRight);
        y += 28;
    }
    y += 16;
    line(p, QRectF(left, y, inner, 16), QStringLiteral("Track & trade smarter with Talvix"),
         TextView::font(11), white(0.45), Qt::AlignHCenter);
}

// The load starts last: its callback writes to _card, which is only set in this body, and the
// state view has to follow the load before it runs.
TraderCardScreen::TraderCardScreen(QString connectionId, QString title, QWidget *parent)
    : QWidget(parent), _connectionId(std::move(connectionId)), _title(std::move(title)),
      _saves(new Submit(this))
{
    setObjectName(QStringLiteral("traderCardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new CentredColumn(900);
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 18, 0, 14);
    row->setSpacing(12);
    row->addWidget(new PageBackButton);
    auto *heading = new TextView(QStringLiteral("Trader card"), TextView::font(20, QFont::Bold),
                                 [](const AppColors &c) { return c.text(); });
    setAccessibleRole(heading, QAccessible::Heading);
    row->addWidget(heading, 1);
    bar->column()->addWidget(header);
    layout->addWidget(bar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(24);
    _card = new TraderCardView(_title);
    column->addWidget(_card, 0, Qt::AlignHCenter);
    _saveButton = new PrimaryButton(QStringLiteral("Save image"), QStringLiteral("download"));
    _saveButton->setObjectName(QStringLiteral("saveCardButton"));
    _saveButton->setIconLeading(true);
    _saveButton->setBusyText(QStringLiteral("Saving…"));
    // The button is the connection's context object, so the connection ends with the button.
    connect(_saves, &Submit::stateChanged, _saveButton, [this] { _saveButton->setBusy(_saves->isBusy()); });
    _saveButton->setCompact(48);
    _saveButton->setFixedWidth(TraderCardView::kWidth);
    connect(_saveButton, &QAbstractButton::clicked, this, [this] { detach(save()); });
    column->addWidget(_saveButton, 0, Qt::AlignHCenter);

    auto *scroll = new ScrollColumn(900);
    scroll->centred()->setBottomGap(32);
    auto *state = new LoadStateView(content);
    state->setObjectName(QStringLiteral("traderCardBody"));
    scroll->column()->addWidget(state);
    scroll->column()->addStretch(1);
    layout->addWidget(scroll, 1);
    state->follow(_history);
    _history.start();
}

// Draws at the card's own coordinates into an image with three times the pixels, so type and
// curves are rendered sharp rather than scaled up. A failure at any step gives an empty array.
QByteArray TraderCardScreen::renderPng(QWidget *card)
{
    // 1080 × 1290 pixels for the 360 × 430 card.
    QImage image(card->size() * kPixelRatio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(kPixelRatio);
    // A new QImage has undefined contents; without this the corners outside the rounded card could
    // hold stray pixels.
    image.fill(Qt::transparent);
    // The card alone, without the page behind its rounded corners.
    card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QCoro::Task<> TraderCardScreen::save()
{
    // Going through _saves is what drives the button's busy state and isSaving(); a direct call to
    // _save() would change neither.
    QCoro::Task<> saving = _saves->run([this] { return _save(); });
    co_await std::move(saving);
}

QCoro::Task<> TraderCardScreen::_save()
{
    QPointer self(this);
    // Lets the button show "Saving…" before the picture is drawn and written.
    co_await QCoro::sleepFor(0ms);
    // Closing the screen during the wait destroys the card, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    const QByteArray png = renderPng(_card);
    const QString name = QStringLiteral("talvix-trader-card-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // Stays empty when the drawing failed as well as when the export did, so both end in the same
    // error toast.
    std::optional<ExportService::SavedPicture> saved;
    if (!png.isEmpty()) {
        QCoro::Task<std::optional<ExportService::SavedPicture>> saving =
            ExportService::savePicture(name, png);
        // Everything used after this wait is a local of the coroutine or a static call, so the
        // screen may go away meanwhile without another check.
        saved = co_await std::move(saving);
    }
    if (saved)
        AppToast::success(QStringLiteral("Saved to ") + saved->folder);
    else
        AppToast::error(QStringLiteral("Could not save the image."));
}

} // namespace talvix
