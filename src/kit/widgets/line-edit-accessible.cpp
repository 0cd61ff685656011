/*
 * Puts one object between a plain line edit and the screen reader, answering as widget, as text
 * and as editable text. It stores nothing itself: each answer is read from the field at the time
 * of the call, and each change goes back through the field's own setters. Before giving out text,
 * the methods check the echo mode, and the offsets -1 (end of text) and -2 (caret) are resolved
 * ahead of Qt's boundary search. The factory at the end hands the object to Qt, and has to be
 * installed before a field is first queried, as Qt keeps the interface it made.
 */
#include "line-edit-accessible.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

namespace talvix {

namespace {
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit LineEditAccessible(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        // Objects connected to these two signals are reported as controlled by the field.
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller casts the void pointer straight to the interface asked for, so each branch
        // must first convert to that base, which lies at its own address in the object.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text;
        // A hidden value reads as one asterisk per character, "abc" as "***"; with NoEcho even the
        // length is held back, and the base class is asked below.
        if (kind == QAccessible::Value) {
            if (!hidden())
                text = edit()->text();
            else if (edit()->echoMode() != QLineEdit::NoEcho)
                text = QString(edit()->text().size(), QLatin1Char('*'));
        }
        if (text.isEmpty())
            text = QAccessibleWidget::text(kind);
        // The placeholder serves as description only when the widget has none of its own.
        if (text.isEmpty() && kind == QAccessible::Description)
            text = edit()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value) {
            QAccessibleWidget::setText(kind, text);
            return;
        }
        // validate() takes its arguments by reference and may rewrite them, so it works on a copy,
        // and that copy is what gets set. An Intermediate result is refused too: with a
        // QIntValidator from 10 to 99, "5" changes nothing.
        QString given = text;
        int position = 0;
        if (edit()->validator() && edit()->validator()->validate(given, position) != QValidator::Acceptable)
            return;
        edit()->setText(given);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        if (edit()->isReadOnly())
            state.readOnly = true;
        if (hidden())
            state.passwordEdit = true;
        state.selectableText = true;
        return state;
    }

    // The text interface. A field in password mode gives none of its text, nor where its words are.

    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // The field has at most one selection, index 0. With nothing selected, selectionStart() is
        // -1 and both offsets come out as -1.
        if (index != 0)
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + int(edit()->selectedText().size());
    }

    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }

    // Replaces the selection there is, since a line edit cannot hold a second one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }

    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }

    void setSelection(int index, int startOffset, int endOffset) override
    {
        // QLineEdit wants a start and a length, not an end: offsets 2 and 5 become a start of 2
        // and a length of 3.
        if (index == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }

    int cursorPosition() const override { return edit()->cursorPosition(); }

    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        // This is the gate for characterRect() as well, which gets its character here.
        if (startOffset > endOffset || hidden())
            return {};
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return int(edit()->text().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        // Must come before Qt's search, which would work on the empty text that text() gives for a
        // hidden field while characterCount() still gives the real length.
        if (hidden())
            return none(startOffset, endOffset);
        return QAccessibleTextInterface::textBeforeOffset(caretFor(offset), boundary, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        if (hidden())
            return none(startOffset, endOffset);
        return QAccessibleTextInterface::textAfterOffset(caretFor(offset), boundary, startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        if (hidden())
            return none(startOffset, endOffset);
        offset = caretFor(offset);
        // This Qt looks for the word or sentence at the end of the text for ever; there is none, as there is
        // no character there.
        const bool atEnd = offset == -1 || offset >= characterCount();
        // In "0.25", offsets 4 and -1 count as the end and stop here for words and sentences;
        // offset 3, and the other boundaries at any offset, go on to Qt.
        if (atEnd && (boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary))
            return none(startOffset, endOffset);
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    }

    // One run over the whole text: the field has no attributes to set one part apart from another. Qt's
    // empty run at each offset has Orca join the runs one character short.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QRect characterRect(int offset) const override
    {
        // Empty for a hidden field and for an offset at or past the end, so both get an empty
        // rectangle.
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return {};
        // Where Qt's own puts it: from the start of the text as laid out, at the top margin.
        QTextLayout layout(edit()->displayText(), edit()->font());
        // The options must be in place before beginLayout(), or the line would be shaped without
        // the field's direction.
        QTextOption option = layout.textOption();
        option.setTextDirection(edit()->layoutDirection());
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QFontMetrics metrics(edit()->font());
        QRect rect(qRound(line.cursorToX(offset)), edit()->textMargins().top(),
                   metrics.horizontalAdvance(character), metrics.height());
        // Only the corner is mapped to the screen; width and height stay as measured.
        rect.moveTo(edit()->mapToGlobal(rect.topLeft()));
        return rect;
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        // Gives the caret position nearest to the point, which may lie after the character under
        // it.
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The end is brought into view first and the start second, so when both do not fit it is
        // the start that shows. The caret stays at startIndex.
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }

    // The editable text interface.

    void deleteText(int startOffset, int endOffset) override
    {
        // The end offset is exclusive: removing 1 to 3 from "0.25" leaves "05". Like the two edits
        // below, this sets the whole text anew, which moves the caret to the end and clears the
        // undo history.
        edit()->setText(edit()->text().remove(startOffset, endOffset - startOffset));
    }

    void insertText(int offset, const QString &text) override
    {
        edit()->setText(edit()->text().insert(offset, text));
    }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        // Replacing 2 to 4 in "0.25" with "5" gives "0.5".
        edit()->setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    // The cast holds because the factory makes this interface for line edits alone.
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }

    // True for NoEcho, Password and PasswordEchoOnEdit alike, the last one even while its
    // characters show during typing.
    bool hidden() const { return edit()->echoMode() != QLineEdit::Normal; }

    // Turns -2 into the caret's position; -1 passes through, and callers or Qt take it as the end.
    int caretFor(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    // The answer for "no such text": an empty string with both offsets at -1.
    static QString none(int *startOffset, int *endOffset)
    {
        *startOffset = *endOffset = -1;
        return {};
    }
};

QAccessibleInterface *lineEditFactory(const QString &className, QObject *object)
{
    // Qt asks with each class name from the object's own class upwards, so a subclass of QLineEdit
    // gets here too unless a factory answered for a nearer class. Null leaves the object to other
    // factories.
    if (className != QLatin1String("QLineEdit") || !object || !object->isWidgetType())
        return nullptr;
    auto *edit = static_cast<QLineEdit *>(object);
    // A spin box's own field: the spin box reads it, as in Qt.
    if (edit->objectName() == QLatin1String("qt_spinbox_lineedit"))
        return nullptr;
    return new LineEditAccessible(edit);
}
} // namespace

void readLineEditsWhole()
{
    // The static makes repeated calls harmless: the factory is installed on the first one only.
    // The comma gives the void call a value to initialise with.
    static const bool installed = (QAccessible::installFactory(lineEditFactory), true);
    Q_UNUSED(installed);
}

} // namespace talvix
