/*
 * Wraps a plain text editor in a box whose height follows the text. The child editor takes the
 * typing and scrolls, while this widget paints the frame behind it and filters its events for
 * focus changes and Enter. A change of the laid-out size runs fitLines; a change of theme or of
 * parent runs restyle. A flag held during setText tells its changes from the user's edits.
 */
#include "text-area.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/placeholder.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kPadding = 12;
}

// A `maxLines` below `minLines` is raised to it, because std::clamp in fitLines needs a lower
// bound no higher than the upper one.
TextArea::TextArea(const QString &accessibleName, const QString &placeholder, int minLines, int maxLines,
                   QWidget *parent)
    : QWidget(parent), _edit(new QPlainTextEdit(this)), _minLines(minLines),
      _maxLines(std::max(minLines, maxLines))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding - 4, kPadding - 4, kPadding - 4);
    _edit->setAccessibleName(accessibleName);
    setPlaceholder(_edit, placeholder);
    _edit->setFrameShape(QFrame::NoFrame);
    _edit->setFont(TextView::font(13));
    _edit->setTabChangesFocus(true);
    _edit->document()->setDocumentMargin(2);
    _edit->installEventFilter(this);
    column->addWidget(_edit);
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        if (!_settingText)
            emit textEdited();
    });
    // The layout's size drives the height rather than textChanged, so text that rewraps at a new
    // width counts as well.
    connect(_edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &TextArea::fitLines);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TextArea::restyle);
    restyle();
    fitLines();
}

QString TextArea::text() const
{
    return _edit->toPlainText();
}

void TextArea::setText(const QString &text)
{
    // textChanged fires inside setPlainText, so the flag must be up before that call and down
    // right after it.
    _settingText = true;
    _edit->setPlainText(text);
    _settingText = false;
}

// Lines of text as laid out (a wrapped paragraph counts each of its lines), between the least and the most.
void TextArea::fitLines()
{
    // The layout of a QPlainTextEdit gives its document height in lines, not pixels. With bounds 3
    // and 8, one line gives 3 and twelve give 8.
    const int lines =
        std::clamp(int(_edit->document()->documentLayout()->documentSize().height()), _minLines, _maxLines);
    const int lineHeight = qCeil(QFontMetricsF(_edit->font()).lineSpacing());
    const QMargins margins = layout()->contentsMargins();
    // Three lines of 16 px come to 48 + 4 + 8 + 8 + 2 = 70 px.
    setFixedHeight(lines * lineHeight + 2 * int(_edit->document()->documentMargin()) + margins.top() +
                   margins.bottom() + 2);
}

bool TextArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update(); // the outline follows the focus
        if (event->type() == QEvent::KeyPress && _submitOnEnter) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                emit submitted();
                // Taking the key here keeps it from the editor, which would otherwise insert a
                // line break.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TextArea::restyle()
{
    const AppColors colors = AppColors::of(this);
    QPalette palette = _edit->palette();
    palette.setColor(QPalette::PlaceholderText, colors.text(0.25));
    _edit->setPalette(palette);
    // HexArgb carries the alpha of the text colour into the sheet.
    _edit->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; "
                       "color: %1; selection-background-color: %2; selection-color: white; }")
            .arg(colors.text().name(QColor::HexArgb), AppColors::accent().name()));
    update();
}

void TextArea::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        restyle(); // the look in force may differ at the new place
}

void TextArea::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    const QColor outline = _edit->hasFocus() ? AppColors::accent() : colors.text(0.08);
    paintBorderedBox(p, rect(), colors.background(), outline, 10);
}

} // namespace talvix
