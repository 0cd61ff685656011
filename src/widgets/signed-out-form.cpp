/*
 * Builds the controls of a sign-in form: a boxed text field, buttons, a message banner, a link, a
 * check row, a divider and a prompt that wraps. They share two helpers, one for the rounded box
 * and one for a centred label, and paint themselves with colours looked up through AppColors at
 * each paint. The text field also holds child widgets that keep their colours, so it restyles them
 * when the theme changes or it gets a new parent. Where a control places a child by hand in
 * resizeEvent(), its painting or height calculation repeats the same arithmetic, and the two must
 * be changed together.
 */
#include "signed-out-form.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "theme.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/progress-ring.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
// The default for paintBox(), and the base from which PrimaryButton derives the radius of its
// focus ring.
constexpr qreal kCorner = 12;

void paintBox(QPainter &p, const QRectF &box, const QColor &fill, const QColor &border,
              qreal corner = kCorner)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A fully transparent border means no pen at all, which is how callers ask for a plain fill.
    // The painter keeps this pen, brush and antialiasing afterwards.
    p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), corner, corner);
}

// A label followed by an optional icon, centred in `box`.
void paintLabel(QPainter &p, const QRectF &box, const QString &label, const QFont &font, const QColor &colour,
                const QString &icon = {}, int iconSize = 0, bool iconFirst = false)
{
    const QFontMetricsF metrics(font);
    const qreal gap = icon.isEmpty() ? 0 : 8;
    // The icon and its gap are set aside first, so a long label is shortened and the icon stays
    // whole. In a 168 px box an 18 px icon and the 8 px gap leave 142 px for text.
    const qreal room = box.width() - (icon.isEmpty() ? 0 : iconSize + gap);
    const QString shown = metrics.elidedText(label, Qt::ElideRight, room);
    const qreal textWidth = metrics.horizontalAdvance(shown);
    // Centres text and icon as one group: 100 px of text with 26 px of icon and gap starts 63 px
    // left of the centre.
    qreal x = box.center().x() - (textWidth + (icon.isEmpty() ? 0 : gap + iconSize)) / 2;
    const qreal iconTop = box.center().y() - iconSize / 2.0;
    if (!icon.isEmpty() && iconFirst) {
        Icon::paint(p, QRectF(x, iconTop, iconSize, iconSize), icon, colour);
        x += iconSize + gap;
    }
    p.setFont(font);
    p.setPen(colour);
    // drawText() at a point expects the baseline, hence the ascent added to the top of the centred
    // line.
    p.drawText(QPointF(x, box.center().y() - metrics.height() / 2 + metrics.ascent()), shown);
    if (!icon.isEmpty() && !iconFirst)
        Icon::paint(p, QRectF(x + textWidth + gap, iconTop, iconSize, iconSize), icon, colour);
}
} // namespace

InputField::InputField(const QString &accessibleName, const QString &iconName, const QString &placeholder,
                       QWidget *parent)
    : QWidget(parent), _edit(new QLineEdit(this))
{
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(12);
    // Without an icon name no icon view is made, and restyle() then has only the edit to colour.
    if (!iconName.isEmpty()) {
        _icon = new IconView(iconName, 18, this);
        row->addWidget(_icon);
    }
    _edit->setPlaceholderText(placeholder);
    _edit->setAccessibleName(accessibleName);
    _edit->setFrame(false);
    _edit->setFont(TextView::font(14));
    _edit->setMinimumHeight(20);
    row->addWidget(_edit, 1);
    connect(_edit, &QLineEdit::returnPressed, this, &InputField::submitted);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &InputField::restyle);
    // Comes last because it works on the icon and the edit, which must both exist by now.
    restyle();
}

void InputField::setSecret(bool secret)
{
    // The eye button is made on the first request for secrecy and afterwards only shown or hidden,
    // so its click is connected once.
    if (secret && !_eye) {
        _eye = new IconButton({}, 18, {}, this);
        // Taken from the edit's name as it is at this moment, so name the edit before calling
        // setSecret(true); "password" yields "passwordVisibility".
        _eye->setObjectName(_edit->objectName() + QStringLiteral("Visibility"));
        layout()->addWidget(_eye);
        connect(_eye, &QAbstractButton::clicked, this, [this] { setTextHidden(!_hidden); });
    }
    if (_eye)
        _eye->setVisible(secret);
    // Each call resets the masking, so setSecret(true) hides a text that the user had revealed,
    // and setSecret(false) leaves it readable.
    setTextHidden(secret);
}

void InputField::setTextHidden(bool hidden)
{
    _hidden = hidden;
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (_eye) {
        // Icon and tooltip tell what the next click will do, not the present state: a hidden text
        // offers "Show password".
        _eye->setIconName(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
        _eye->setTooltipText(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    }
}

QString InputField::text() const
{
    return _edit->text();
}

void InputField::restyle()
{
    const AppColors colors = AppColors::of(this);
    if (_icon)
        _icon->setColor(colors.text(0.3));
    // The placeholder colour goes in through the palette, while the text and selection colours are
    // set by the sheet below.
    QPalette palette = _edit->palette();
    palette.setColor(QPalette::PlaceholderText, colors.text(0.25));
    _edit->setPalette(palette);
    // The sheet also sets the mask character: "•" rather than the style's dot.
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; "
                                        "color: %1; selection-background-color: %2; selection-color: white; "
                                        "lineedit-password-character: 8226; }")
                             .arg(colors.text().name(QColor::HexArgb), AppColors::accent().name()));
    // The surrounding box is drawn by this widget's own paintEvent(), so restyling the children
    // alone would leave it in the old colours.
    update();
}

// A field made without a parent, as in codeField(), is first styled for the process-wide look.
// Being placed in a form is its chance to pick up a look forced there.
void InputField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        restyle(); // the look in force may differ at the new place
}

void InputField::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    paintBox(p, rect(), colors.surface(), colors.text(0.08));
}

InputField *codeField(const QString &objectName, int length)
{
    // Made without a parent, so the caller has to place it in a layout or delete it.
    auto *field = new InputField(QStringLiteral("Authenticator code"), {}, QStringLiteral("000000"));
    QLineEdit *edit = field->edit();
    edit->setObjectName(objectName);
    edit->setMaxLength(length);
    edit->setAlignment(Qt::AlignCenter);
    // Only a hint for on-screen keyboards: it does not reject letters, so whoever reads the text
    // must still check it.
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(22);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    // Replaces the 14 px font set by the InputField constructor; it survives later restyling
    // because the style sheet names no font.
    edit->setFont(mono);
    return field;
}

PrimaryButton::PrimaryButton(const QString &label, const QString &trailingIcon, QWidget *parent)
    : QAbstractButton(parent), _trailingIcon(trailingIcon), _spinner(new ProgressRing(22, 2, this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(52);
    _spinner->setColor(Qt::white);
    _spinner->hide();
}

void PrimaryButton::setBusy(bool busy)
{
    _busy = busy;
    // Disabling keeps a second click from arriving while work is under way and gives the paler
    // fill. The reverse also holds: setBusy(false) enables the button even if it was disabled
    // elsewhere.
    setEnabled(!busy);
    _spinner->setVisible(busy);
    update();
}

QSize PrimaryButton::sizeHint() const
{
    return {200, 52};
}

void PrimaryButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The spinner is in no layout, so it has to be centred again at each new size.
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor fill = isEnabled() ? AppColors::accent() : AppColors::withOpacity(AppColors::accent(), 0.6);
    paintBox(p, rect(), isDown() ? fill.darker(110) : fill, Qt::transparent);
    if (hasFocus()) {
        p.setPen(QPen(AppColors::withOpacity(Qt::white, 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        // The radius shrinks by the same 3 px as the inset, 12 to 9, which keeps the ring parallel
        // to the button's corners.
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kCorner - 3, kCorner - 3);
    }
    // While busy the label is left out, since the spinner occupies the middle.
    if (!_busy)
        paintLabel(p, QRectF(rect()).adjusted(16, 0, -16, 0), text(), TextView::font(16, QFont::DemiBold),
                   Qt::white, _trailingIcon, 18);
}

OutlineButton::OutlineButton(const QString &label, const QString &leadingIcon, QWidget *parent)
    : QAbstractButton(parent), _leadingIcon(leadingIcon)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
}

QSize OutlineButton::sizeHint() const
{
    return {200, 48};
}

void OutlineButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    // Pressed and focused share one faint fill; the border stays the same in both states.
    paintBox(p, rect(), isDown() || hasFocus() ? colors.text(0.06) : Qt::transparent, colors.text(0.15));
    paintLabel(p, QRectF(rect()).adjusted(16, 0, -16, 0), text(), TextView::font(14, QFont::Medium),
               colors.text(0.85), _leadingIcon, 18, true);
}

SocialButton::SocialButton(QWidget *parent) : QAbstractButton(parent), _spinner(new ProgressRing(16, 2, this))
{
    setText(QStringLiteral("Google"));
    setAccessibleName(QStringLiteral("Continue with Google"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
    _spinner->hide();
}

void SocialButton::setBusy(bool busy)
{
    // Unlike PrimaryButton this leaves the button enabled, so clicked() is still emitted while it
    // is busy.
    _busy = busy;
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
    const QFontMetricsF metrics(TextView::font(14, QFont::Medium));
    // Must match the busy layout in paintEvent(): a 16 px spinner, an 8 px gap and the same label
    // in the same font. With a 56 px label in a 200 px button the total is 80, so the spinner sits
    // at 60 and the text at 84.
    const qreal total = 16 + 8 + metrics.horizontalAdvance(QStringLiteral("Waiting…"));
    _spinner->move(qRound((width() - total) / 2), (height() - 16) / 2);
}

void SocialButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const QColor ink = colors.text(0.7);
    QPainter p(this);
    paintBox(p, rect(),
             isDown() || hasFocus() ? AppColors::blend(colors.surface(), colors.text(), 0.04)
                                    : colors.surface(),
             colors.text(0.08));
    const QFont font = TextView::font(14, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QString label = _busy ? QStringLiteral("Waiting…") : text();
    // The letter takes 20 px and the spinner 16, so the group is centred anew for each state.
    const qreal glyph = _busy ? 16 : 20;
    const qreal x = (width() - (glyph + 8 + metrics.horizontalAdvance(label))) / 2;
    if (!_busy) {
        QFont g = TextView::font(20, QFont::Bold);
        p.setFont(g);
        p.setPen(ink);
        p.drawText(QRectF(x, (height() - glyph) / 2, glyph, glyph), Qt::AlignCenter, QStringLiteral("G"));
    }
    // Refreshed here because the class does not listen for theme changes; the spinner gets the ink
    // of the look found at this paint.
    _spinner->setColor(ink);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QPointF(x + glyph + 8, (height() - metrics.height()) / 2 + metrics.ascent()), label);
}

FormBanner::FormBanner(Kind kind, int gapBelow, QWidget *parent)
    : QWidget(parent), _kind(kind), _gapBelow(gapBelow),
      _text(new TextView(
          {}, TextView::font(13), [this](const AppColors &) { return colour(); }, 50, this))
{
    _text->setObjectName(QStringLiteral("bannerText"));
    const QString icon = kind == Kind::success ? QStringLiteral("check_circle_outline")
                         : kind == Kind::error ? QStringLiteral("error_outline")
                                               : QStringLiteral("info_outline");
    auto *iconView = new IconView(icon, 16, this);
    // Set once is enough, as the colour depends on the kind alone and is the same in both looks.
    iconView->setColor(colour());
    auto *row = new QHBoxLayout(this);
    // The gap to the next control is part of the banner's own height, so it disappears together
    // with a hidden banner. A gapBelow of 16 makes the bottom margin 28, of which paintEvent()
    // leaves 16 unpainted.
    row->setContentsMargins(14, 12, 14, 12 + gapBelow);
    row->setSpacing(8);
    row->addWidget(iconView, 0, Qt::AlignTop);
    row->addWidget(_text, 1);
    hide();
}

QColor FormBanner::colour() const
{
    switch (_kind) {
    case Kind::success:
        return AppColors::gain();
    case Kind::error:
        return AppColors::loss();
    // Info leaves the switch and takes the accent colour returned after it.
    case Kind::info:
        break;
    }
    return AppColors::accent();
}

void FormBanner::setMessage(const std::optional<QString> &message)
{
    // No message clears the text and hides the banner; an empty but present string still shows an
    // empty box.
    _text->setText(message.value_or(QString()));
    setAccessibleDescription(message.value_or(QString()));
    setVisible(message.has_value());
}

QString FormBanner::text() const
{
    return _text->text();
}

void FormBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBox(p, QRectF(rect()).adjusted(0, 0, 0, -_gapBelow), AppColors::withOpacity(colour(), 0.1),
             AppColors::withOpacity(colour(), 0.3), 10);
}

TextLink::TextLink(const QString &label, int pixelSize, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setFont(TextView::font(pixelSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // Reachable by Tab but not focused by a click, so the underline that marks focus does not
    // linger after mouse use.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TextLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up with a pixel to spare, so that fractional widths do not make paintEvent() shorten
    // a label that fits: 57.2 becomes 59.
    return {qCeil(metrics.horizontalAdvance(text())) + 1, qCeil(metrics.height())};
}

QSize TextLink::minimumSizeHint() const
{
    // Lets a layout squeeze the link down to a lone ellipsis; paintEvent() shortens the label to
    // whatever width is left.
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("…"))) + 1, sizeHint().height()};
}

void TextLink::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TextLink::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TextLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont shown = font();
    shown.setUnderline(_hovered || hasFocus());
    p.setFont(shown);
    p.setPen(AppColors::accent());
    const QFontMetricsF metrics(shown);
    p.drawText(QPointF(0, (height() - metrics.height()) / 2 + metrics.ascent()),
               metrics.elidedText(text(), Qt::ElideRight, width()));
}

CheckRow::CheckRow(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    // The base class flips the checked state on a click, so painting only has to read isChecked().
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(TextView::font(14));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CheckRow::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The 28 is the 18 px box plus a 10 px gap, and paintEvent() starts the label at the same
    // offset.
    return {28 + qCeil(metrics.horizontalAdvance(text())), qMax(20, qCeil(metrics.height()))};
}

void CheckRow::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    const QRectF box(0, (height() - 18) / 2.0, 18, 18);
    // Once checked, the accent fill replaces the outline; the transparent border makes paintBox()
    // draw without a pen.
    paintBox(p, box, isChecked() ? AppColors::accent() : Qt::transparent,
             isChecked() ? Qt::transparent : colors.text(hasFocus() ? 0.6 : 0.3), 4);
    if (isChecked())
        Icon::paint(p, box.adjusted(3, 3, -3, -3), QStringLiteral("check"), Qt::white);
    const QFontMetricsF metrics(font());
    p.setFont(font());
    p.setPen(colors.text(0.7));
    p.drawText(QPointF(28, (height() - metrics.height()) / 2 + metrics.ascent()),
               metrics.elidedText(text(), Qt::ElideRight, width() - 28));
}

OrDivider::OrDivider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(TextView::font(13));
}

QSize OrDivider::sizeHint() const
{
    return {200, qCeil(QFontMetricsF(font()).height())};
}

void OrDivider::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    const QString label = QStringLiteral("or continue with");
    const QFontMetricsF metrics(font());
    const qreal labelWidth = metrics.horizontalAdvance(label);
    // The 28 is a 14 px gap on each side of the label. At 300 px with a 110 px label each line is
    // 81 px, the text starts at 95 and the right line at 219. In a narrow row the lines shrink to
    // nothing instead of going negative.
    const qreal lineWidth = qMax<qreal>(0, (width() - labelWidth - 28) / 2);
    const qreal middle = height() / 2.0;
    QPainter p(this);
    p.fillRect(QRectF(0, middle - 0.5, lineWidth, 1), colors.text(0.1));
    p.fillRect(QRectF(width() - lineWidth, middle - 0.5, lineWidth, 1), colors.text(0.1));
    p.setFont(font());
    p.setPen(colors.text(0.35));
    p.drawText(QPointF(lineWidth + 14, (height() - metrics.height()) / 2 + metrics.ascent()), label);
}

PromptRow::PromptRow(const QString &prompt, TextLink *link, QWidget *parent)
    : QWidget(parent),
      _prompt(new TextView(
          prompt, TextView::font(14), [](const AppColors &c) { return c.text(0.5); }, 1, this)),
      _link(link)
{
    // The row takes the link over as its child, so the link must not be null and is deleted with
    // the row.
    _link->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Without this flag a layout would not ask heightForWidth() and would leave no room for the
    // second line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool PromptRow::fitsOnOneLine(int width) const
{
    // Used by both heightForWidth() and resizeEvent(), so the height reserved and the placement
    // switch at the same width. A 150 px prompt and a 60 px link share a line from 210 px upwards.
    return _prompt->sizeHint().width() + _link->sizeHint().width() <= width;
}

QSize PromptRow::sizeHint() const
{
    return {_prompt->sizeHint().width() + _link->sizeHint().width(), _prompt->sizeHint().height()};
}

int PromptRow::heightForWidth(int width) const
{
    const int line = _prompt->sizeHint().height();
    // Two lines have 2 px between them: a line height of 18 gives 38 in all, with the link placed
    // at y = 20 by resizeEvent().
    return fitsOnOneLine(width) ? line : 2 * line + 2;
}

void PromptRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int line = _prompt->sizeHint().height();
    // Both children are capped at the row's width, so neither reaches past its edge once they are
    // stacked.
    const int promptWidth = qMin(width(), _prompt->sizeHint().width());
    _prompt->setGeometry(0, 0, promptWidth, line);
    if (fitsOnOneLine(width()))
        _link->setGeometry(promptWidth, 0, _link->sizeHint().width(), line);
    else
        _link->setGeometry(0, line + 2, qMin(width(), _link->sizeHint().width()), line);
}

} // namespace talvix
