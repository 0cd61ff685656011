/*
 * Draws a bordered button by hand: a glyph and a label centred as one group, with a child spinner
 * in the glyph's place while busy. The spinner holds a colour of its own, so syncInk hands it over
 * on a theme change, on a new parent and on each show. setBusy switches the spinner at once and
 * the label with the next paint.
 */
#include "social-button.h"

#include <QEvent>
#include <QPainter>

#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"
#include "widgets/text-width.h"

namespace talvix {

SocialButton::SocialButton(QWidget *parent) : PaintedButton(parent), _spinner(new ProgressRing(16, 2, this))
{
    setText(QStringLiteral("Google"));
    setAccessibleName(QStringLiteral("Continue with Google"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
    _spinner->hide();
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SocialButton::syncInk);
    syncInk();
}

QColor SocialButton::ink() const
{
    return AppColors::of(this).text(0.7);
}

void SocialButton::syncInk()
{
    _spinner->setColor(ink());
}

void SocialButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        syncInk(); // the look in force may differ at the new place
}

void SocialButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // An ancestor that moves to another parent sends this button no ParentChange, so the colour is
    // taken again at each show.
    syncInk();
}

void SocialButton::setBusy(bool busy)
{
    _busy = busy;
    // The accessible name stays the same; the wait is told in the description, which is emptied
    // once it ends.
    setAccessibleDescription(busy ? QStringLiteral("Waiting…") : QString());
    _spinner->setVisible(busy);
    update();
}

QSize SocialButton::sizeHint() const
{
    return {200, 48};
}

void SocialButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The spinner is placed for the busy label even while hidden, so setBusy need not move it.
    // With a text 60 wide in a button of 200, total is 84 and the spinner starts at 58.
    const qreal total = 16 + 8 + textWidth(TextView::font(14, QFont::Medium), QStringLiteral("Waiting…"));
    _spinner->move(qRound((width() - total) / 2), (height() - 16) / 2);
}

void SocialButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const QColor ink = this->ink();
    QPainter p(this);
    paintBorderedBox(p, rect(),
                     isDown() || hasFocus() ? AppColors::blend(colors.surface(), colors.text(), 0.04)
                                            : colors.surface(),
                     colors.text(0.08), 12);
    const QFont font = TextView::font(14, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QString label = _busy ? QStringLiteral("Waiting…") : text();
    // The spinner takes 16 and the letter 20, so the group's left edge shifts with the state; when
    // busy, x has to agree with the place resizeEvent gave the spinner.
    const qreal glyph = _busy ? 16 : 20;
    const qreal x = (width() - (glyph + 8 + textWidth(font, label))) / 2;
    if (!_busy) {
        QFont g = TextView::font(20, QFont::Bold);
        p.setFont(g);
        p.setPen(ink);
        p.drawText(QRectF(x, (height() - glyph) / 2, glyph, glyph), Qt::AlignCenter, QStringLiteral("G"));
    }
    p.setFont(font);
    p.setPen(ink);
    // Drawing at a point takes the text's baseline, hence the ascent added to the top of the
    // centred line.
    p.drawText(QPointF(x + glyph + 8, (height() - metrics.height()) / 2 + metrics.ascent()), label);
}

} // namespace talvix
