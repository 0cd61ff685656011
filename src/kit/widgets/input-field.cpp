/*
 * Builds a text field from a borderless QLineEdit in a row, while the widget itself paints the box
 * and outline around it. Colours take two paths: paintEvent looks up the box's at each paint, but
 * those of the text, hint and icon are pushed into the children by restyle, which therefore has to
 * run again when the theme or the parent changes. The dialog look and the secret eye are added on
 * demand.
 */
#include "input-field.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/placeholder.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr qreal kCorner = 12;
}

InputField::InputField(const QString &accessibleName, const QString &iconName, const QString &placeholder,
                       QWidget *parent)
    : QWidget(parent), _edit(new QLineEdit(this))
{
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(12);
    if (!iconName.isEmpty()) {
        _icon = new IconView(iconName, 18, this);
        row->addWidget(_icon);
    }
    _edit->setAccessibleName(accessibleName);
    setPlaceholder(_edit, placeholder);
    _edit->setFrame(false);
    _edit->setFont(TextView::font(14));
    _edit->setMinimumHeight(20);
    row->addWidget(_edit, 1);
    connect(_edit, &QLineEdit::returnPressed, this, &InputField::submitted);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &InputField::restyle);
    restyle();
}

// The eye is made on the first call with true and afterwards only shown or hidden; false also
// unmasks the text.
void InputField::setSecret(bool secret, const QString &what)
{
    _secretWhat = what;
    if (secret && !_eye) {
        _eye = new IconButton({}, 18, {}, this);
        // Taken once from the edit's name, so that name has to be set before the first call with
        // true.
        _eye->setObjectName(_edit->objectName() + QStringLiteral("Visibility"));
        layout()->addWidget(_eye);
        connect(_eye, &QAbstractButton::clicked, this, [this] { setTextHidden(!_hidden); });
    }
    if (_eye)
        _eye->setVisible(secret);
    // Also gives the eye its icon and tooltip, as it was made without either; the tooltip uses
    // _secretWhat, stored above.
    setTextHidden(secret);
}

void InputField::addLeading(QWidget *widget)
{
    // Inserting at the edit's own index puts the widget after the icon and after earlier leading
    // ones: with an icon at 0 and the edit at 1, it takes 1 and the edit moves to 2. The cast
    // relies on the QHBoxLayout made in the constructor.
    static_cast<QHBoxLayout *>(layout())->insertWidget(layout()->indexOf(_edit), widget);
}

void InputField::addTrailing(QWidget *widget)
{
    layout()->addWidget(widget);
}

void InputField::setTextHidden(bool hidden)
{
    _hidden = hidden;
    _edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (_eye) {
        // The icon and tooltip name what a click will do, not the present state: masked text shows
        // "visibility" and "Show password".
        _eye->setIconName(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
        _eye->setTooltipText((hidden ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + _secretWhat);
    }
}

void InputField::setDialogLook()
{
    _dialogLook = true;
    setFixedHeight(46);
    _edit->setFont(TextView::font(13));
    // The outline depends on the edit's focus but is painted by this widget, which gets no focus
    // event of its own when the edit does. The standard look ignores focus and needs no filter.
    _edit->installEventFilter(this);
    update();
}

void InputField::setFocusColour(const QColor &colour)
{
    _focusColour = colour;
    update();
}

void InputField::setWarning(bool warning)
{
    if (warning == _warning)
        return;
    _warning = warning;
    update();
}

bool InputField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update(); // the outline follows the focus
    return QWidget::eventFilter(watched, event);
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
    // The hint's colour goes through the palette, the typed text's through the sheet below.
    QPalette palette = _edit->palette();
    palette.setColor(QPalette::PlaceholderText, colors.text(0.25));
    _edit->setPalette(palette);
    // The sheet also sets the mask character: "•" rather than the style's dot.
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; "
                                        "color: %1; selection-background-color: %2; selection-color: white; "
                                        "lineedit-password-character: 8226; }")
                             .arg(colors.text().name(QColor::HexArgb), AppColors::accent().name()));
    update();
}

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
    if (!_dialogLook) {
        paintBorderedBox(p, rect(), colors.surface(), colors.text(0.08), kCorner);
        return;
    }
    // Focus wins over a warning, so the warning outline goes while the user types and returns on
    // leaving the field if it is still set. An invalid focus colour, the default, means the
    // accent.
    const QColor outline = _edit->hasFocus() ? (_focusColour.isValid() ? _focusColour : AppColors::accent())
                           : _warning        ? AppColors::withOpacity(AppColors::loss(), 0.5)
                                             : colors.text(0.08);
    paintBorderedBox(p, rect(), colors.background(), outline, 10);
}

// The field is made without a parent, so the caller has to place it in a layout or give it one.
InputField *codeField(const QString &objectName, int length)
{
    auto *field = new InputField(QStringLiteral("Authenticator code"), {}, QStringLiteral("000000"));
    QLineEdit *edit = field->edit();
    edit->setObjectName(objectName);
    edit->setMaxLength(length);
    edit->setAlignment(Qt::AlignCenter);
    // A hint to input methods such as on-screen keyboards, not a filter: other characters can
    // still be typed.
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(22);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    // Replaces the constructor's 14 px font and survives restyle, whose sheet sets no font; a
    // later setDialogLook would replace it with its own.
    edit->setFont(mono);
    return field;
}

} // namespace talvix
