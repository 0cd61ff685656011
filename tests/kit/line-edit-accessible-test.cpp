/*
 * Reads QLineEdit fields through QAccessible, as a screen reader would, and checks the text,
 * offsets and states that come back. The tests make a field with makeEdit(), ask for its interface
 * and compare the answers, many of them from tables of rows. Offsets count UTF-16 units, and an
 * end is the offset behind the last unit. Fields that hide their text run through the same checks
 * as plain ones, with empty text as the expected answer.
 */
#include <QAccessible>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QTest>

#include <memory>

#include "fixtures/test-run.h"
#include "widgets/line-edit-accessible.h"

using namespace talvix;

namespace {
const QString kEmoji = QString::fromUtf8("x\xF0\x9F\x98\x80y"); // "x😀y": the emoji is two UTF-16 units

// The caller owns the field and has to keep it while it uses an interface got from it, since that
// reads from the living widget. The field is shown at a fixed size so that it has a layout to
// measure characters in.
std::unique_ptr<QLineEdit> makeEdit(const QString &text, QLineEdit::EchoMode echo)
{
    auto edit = std::make_unique<QLineEdit>(text);
    edit->setEchoMode(echo);
    edit->resize(240, 30);
    edit->show();
    return edit;
}

// Null if the field has no interface or the interface offers no text. The pointer belongs to Qt
// and is not to be deleted.
QAccessibleTextInterface *textOf(QLineEdit *edit)
{
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(edit);
    return read ? read->textInterface() : nullptr;
}

// What Orca reads of a field: the text of the runs of like attributes it finds going from offset to offset,
// joined as it joins runs of one language.
QString readAsOrcaDoes(QAccessibleTextInterface *text)
{
    const int count = text->characterCount();
    int first = -1;
    int last = -1;
    for (int offset = 0; offset < count;) {
        int start = 0;
        int end = 0;
        text->attributes(offset, &start, &end);
        // Only the first run sets the start, and not before the offset asked for. For "0.25" as
        // one run, the first pass gives 0 and 4, the loop ends, and text(0, 4) is read.
        if (first < 0)
            first = qMax(start, offset);
        last = end;
        // Moves on by at least one, so a run that is empty or ends at or before the offset cannot
        // keep the loop in place.
        offset = qMax(end, offset + 1);
    }
    return first < 0 ? QString() : text->text(first, last);
}
} // namespace

// Columns of test data hold their values by metatype, so both enums are declared for addColumn()
// and QFETCH().
Q_DECLARE_METATYPE(QLineEdit::EchoMode)
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

// A line edit as screen readers read it through the kit's interface: whole, its text boundaries as Qt gives
// them, and nothing of what is typed into a field in password mode.
class LineEditAccessibleTest : public QObject
{
    Q_OBJECT

private slots:
    // Has to come before the first field is read, since Qt keeps the interface it has once made
    // for an object.
    void initTestCase() { readLineEditsWhole(); }

    void attributeRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLineEdit::EchoMode>("echo");
        QTest::addColumn<QString>("read");
        QTest::newRow("empty") << QString() << QLineEdit::Normal << QString();
        QTest::newRow("one character") << "7" << QLineEdit::Normal << "7";
        QTest::newRow("amount") << "0.25" << QLineEdit::Normal << "0.25";
        QTest::newRow("words") << "hi there. Yes" << QLineEdit::Normal << "hi there. Yes";
        QTest::newRow("emoji") << kEmoji << QLineEdit::Normal << kEmoji;
        // The emoji's two units come last, at 2 and 3, so a run that stopped one short would cut
        // it in half.
        QTest::newRow("emoji last") << "ab" + kEmoji.mid(1, 2) << QLineEdit::Normal
                                    << "ab" + kEmoji.mid(1, 2);
        // In the three hidden modes the reading comes out empty, although the field holds six
        // characters.
        QTest::newRow("password") << "secret" << QLineEdit::Password << QString();
        QTest::newRow("no echo") << "secret" << QLineEdit::NoEcho << QString();
        QTest::newRow("echo on edit") << "secret" << QLineEdit::PasswordEchoOnEdit << QString();
    }

    void attributeRuns()
    {
        QFETCH(QString, text);
        QFETCH(QLineEdit::EchoMode, echo);
        QFETCH(QString, read);
        const auto edit = makeEdit(text, echo);
        QAccessibleTextInterface *field = textOf(edit.get());
        QVERIFY(field);
        const int count = field->characterCount();
        // The count is that of the text held, not of what can be read: 4 for the emoji text, 6 for
        // "secret" in each mode.
        QCOMPARE(count, text.size());
        for (int offset = 0; offset < count; ++offset) {
            int start = -1;
            int end = -1;
            QCOMPARE(field->attributes(offset, &start, &end), QString());
            QVERIFY2(start <= offset && offset < end,
                     qPrintable(QStringLiteral("%1: %2-%3").arg(offset).arg(start).arg(end)));
            // One run: the field has no attributes of its own to set one part apart from another.
            QCOMPARE(start, 0);
            QCOMPARE(end, count);
        }
        // The loop above does not run for an empty field, so offset 0 is asked for here. Both ends
        // must be set to 0 and not left at -1.
        if (count == 0) {
            int start = -1;
            int end = -1;
            QCOMPARE(field->attributes(0, &start, &end), QString());
            QCOMPARE(start, 0);
            QCOMPARE(end, 0);
        }
        QCOMPARE(readAsOrcaDoes(field), read);
    }

    void textBoundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLineEdit::EchoMode>("echo");
        QTest::addColumn<QChar>("side"); // a text at, b before, f after the offset
        QTest::addColumn<int>("offset");
        QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // The echo mode is last here so that it can be left out, but second among the columns; the
        // values must be streamed in the order of the columns.
        const auto row = [](const char *name, const QString &text, char side, int offset,
                            QAccessible::TextBoundaryType boundary, const QString &expected, int start,
                            int end, QLineEdit::EchoMode echo = QLineEdit::Normal) {
            QTest::newRow(name) << text << echo << QChar::fromLatin1(side) << offset << boundary << expected
                                << start << end;
        };
        const auto chars = QAccessible::CharBoundary;
        const auto words = QAccessible::WordBoundary;
        const auto line = QAccessible::LineBoundary;
        // Nothing found is an empty string with both offsets at -1, in the rows below as well.
        row("empty", QString(), 'a', 0, chars, QString(), -1, -1);
        row("empty line", QString(), 'a', 0, line, QString(), -1, -1);
        row("one character", "7", 'a', 0, chars, "7", 0, 1);
        row("nothing before the first", "7", 'b', 0, chars, QString(), -1, -1);
        row("nothing after the last", "7", 'f', 0, chars, QString(), -1, -1);
        row("last character", "0.25", 'a', 3, chars, "5", 3, 4);
        row("character before the last", "0.25", 'b', 3, chars, "2", 2, 3);
        row("character after the first", "0.25", 'f', 0, chars, ".", 1, 2);
        // Offset 4 is the end of "0.25", behind its last character: "5" lies before it and nothing
        // lies at it.
        row("character before the end", "0.25", 'b', 4, chars, "5", 3, 4);
        row("no character at the end", "0.25", 'a', 4, chars, QString(), -1, -1);
        row("line", "0.25", 'a', 2, line, "0.25", 0, 4);
        // "hi there. Yes" splits into "hi" at 0 to 2, a blank, "there" at 3 to 8, ". " at 8 to 10
        // and "Yes" at 10 to 13. The full stop and the blank behind it make one piece, which is
        // what comes before offset 10.
        row("word", "hi there. Yes", 'a', 4, words, "there", 3, 8);
        row("word after a space", "hi there. Yes", 'f', 2, words, "there", 3, 8);
        row("word before", "hi there. Yes", 'b', 10, words, ". ", 8, 10);
        row("word before the end", "ab cd", 'b', 5, words, "cd", 3, 5);
        // Qt's own loops for ever on this one.
        row("no word at the end", "ab cd", 'a', 5, words, QString(), -1, -1);
        // The emoji takes units 1 and 2. Asked for at either half, it comes back whole as 1 to 3,
        // and so it does from the characters next to it.
        row("emoji, first half", kEmoji, 'a', 1, chars, kEmoji.mid(1, 2), 1, 3);
        row("emoji, second half", kEmoji, 'a', 2, chars, kEmoji.mid(1, 2), 1, 3);
        row("emoji after", kEmoji, 'f', 0, chars, kEmoji.mid(1, 2), 1, 3);
        row("emoji before", kEmoji, 'b', 3, chars, kEmoji.mid(1, 2), 1, 3);
        row("emoji as a word", kEmoji, 'a', 1, words, kEmoji.mid(1, 2), 1, 3);
        // Hidden text answers as an empty field does, offsets included, so not even the place
        // where a word ends is given.
        row("password character", "secret", 'a', 0, chars, QString(), -1, -1, QLineEdit::Password);
        row("password word", "secret", 'a', 2, words, QString(), -1, -1, QLineEdit::Password);
        row("password before", "secret", 'b', 3, chars, QString(), -1, -1, QLineEdit::Password);
        row("password line", "secret", 'a', 0, line, QString(), -1, -1, QLineEdit::Password);
        row("no echo after", "secret", 'f', 0, chars, QString(), -1, -1, QLineEdit::NoEcho);
    }

    void textBoundaries()
    {
        QFETCH(QString, text);
        QFETCH(QLineEdit::EchoMode, echo);
        QFETCH(QChar, side);
        QFETCH(int, offset);
        QFETCH(QAccessible::TextBoundaryType, boundary);
        QFETCH(QString, expected);
        const auto edit = makeEdit(text, echo);
        QAccessibleTextInterface *field = textOf(edit.get());
        QVERIFY(field);
        // Neither an offset nor the -1 for nothing found, so a call that leaves them unset fails
        // the comparison.
        int start = -9;
        int end = -9;
        QString found;
        if (side == QLatin1Char('a'))
            found = field->textAtOffset(offset, boundary, &start, &end);
        else if (side == QLatin1Char('b'))
            found = field->textBeforeOffset(offset, boundary, &start, &end);
        else
            found = field->textAfterOffset(offset, boundary, &start, &end);
        QCOMPARE(found, expected);
        QTEST(start, "start");
        QTEST(end, "end");
    }

    // The caret stands for the offset -2, as Qt's interface takes it.
    void atTheCaret()
    {
        const auto edit = makeEdit(QStringLiteral("0.25"), QLineEdit::Normal);
        // With the caret at 1 in "0.25", the character at it is ".", the one after is "2" and the
        // one before is "0".
        edit->setCursorPosition(1);
        QAccessibleTextInterface *field = textOf(edit.get());
        QCOMPARE(field->cursorPosition(), 1);
        int start = 0;
        int end = 0;
        QCOMPARE(field->textAtOffset(-2, QAccessible::CharBoundary, &start, &end), QStringLiteral("."));
        QCOMPARE(start, 1);
        QCOMPARE(end, 2);
        QCOMPARE(field->textAfterOffset(-2, QAccessible::CharBoundary, &start, &end), QStringLiteral("2"));
        QCOMPARE(field->textBeforeOffset(-2, QAccessible::CharBoundary, &start, &end), QStringLiteral("0"));
    }

    void passwordKeepsItsCharacters_data()
    {
        QTest::addColumn<QLineEdit::EchoMode>("echo");
        QTest::addColumn<QString>("value");
        // The value has a star for each of the six characters, or nothing where the field itself
        // shows nothing.
        QTest::newRow("password") << QLineEdit::Password << "******";
        QTest::newRow("no echo") << QLineEdit::NoEcho << QString();
        // The field is not being edited here, so this mode masks its text as a password field
        // does.
        QTest::newRow("echo on edit") << QLineEdit::PasswordEchoOnEdit << "******";
    }

    void passwordKeepsItsCharacters()
    {
        QFETCH(QLineEdit::EchoMode, echo);
        const auto edit = makeEdit(QStringLiteral("secret"), echo);
        // The offsets of a selection are another way to ask for the text, so the whole of it is
        // selected.
        edit->selectAll();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(edit.get());
        QAccessibleTextInterface *field = read->textInterface();
        QVERIFY(read->state().passwordEdit);
        QTEST(read->text(QAccessible::Value), "value");
        QCOMPARE(field->text(0, field->characterCount()), QString());
        QCOMPARE(field->characterRect(0), QRect());
        int start = 0;
        int end = 0;
        field->selection(0, &start, &end);
        // Whatever offsets the selection reports, reading between them gives nothing.
        QCOMPARE(field->text(start, end), QString());
    }

    // Name, description, value, state, selection, caret and the editing a screen reader does.
    void otherwiseAsQtReadsIt()
    {
        const auto edit = makeEdit(QString(), QLineEdit::Normal);
        edit->setAccessibleName(QStringLiteral("Amount"));
        edit->setPlaceholderText(QStringLiteral("0.0"));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(edit.get());
        QCOMPARE(read->role(), QAccessible::EditableText);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Amount"));
        // The placeholder is read as the description, as no other description is set.
        QCOMPARE(read->text(QAccessible::Description), QStringLiteral("0.0"));
        QVERIFY(read->state().editable && read->state().selectableText && !read->state().passwordEdit);
        edit->setReadOnly(true);
        QVERIFY(read->state().readOnly);
        edit->setReadOnly(false);

        QAccessibleEditableTextInterface *editing = read->editableTextInterface();
        QAccessibleTextInterface *field = read->textInterface();
        QVERIFY(editing && field);
        editing->insertText(0, QStringLiteral("0.5"));
        // Put in at offset 2, between "." and "5", which makes "0.25".
        editing->insertText(2, QStringLiteral("2"));
        QCOMPARE(edit->text(), QStringLiteral("0.25"));
        QCOMPARE(read->text(QAccessible::Value), QStringLiteral("0.25"));
        // Replacing units 0 and 1 makes "1.25"; deleting from 3 up to 4 then takes the "5" and
        // leaves "1.2".
        editing->replaceText(0, 2, QStringLiteral("1."));
        editing->deleteText(3, 4);
        QCOMPARE(edit->text(), QStringLiteral("1.2"));
        // The field is the validator's parent and deletes it.
        edit->setValidator(new QDoubleValidator(0, 10, 2, edit.get()));
        read->setText(QAccessible::Value, QStringLiteral("abc"));
        QCOMPARE(edit->text(), QStringLiteral("1.2")); // refused by the field's validator
        read->setText(QAccessible::Value, QStringLiteral("3.5"));
        QCOMPARE(edit->text(), QStringLiteral("3.5"));

        // The 0 is the number of the selection, 1 and 3 its start and end. In "3.5" that covers
        // ".5", as the end is not included.
        field->setSelection(0, 1, 3);
        QCOMPARE(field->selectionCount(), 1);
        int start = 0;
        int end = 0;
        field->selection(0, &start, &end);
        QCOMPARE(field->text(start, end), QStringLiteral(".5"));
        field->removeSelection(0);
        QCOMPARE(field->selectionCount(), 0);
        field->setCursorPosition(2);
        QCOMPARE(edit->cursorPosition(), 2);

        // Each character on screen right of the one before it, as tall as a line of the field's font.
        const QRect first = field->characterRect(0);
        const QRect second = field->characterRect(1);
        QVERIFY(first.isValid() && second.isValid());
        // One pixel of leeway, since widths of characters need not be whole pixels.
        QVERIFY(qAbs(second.left() - (first.left() + first.width())) <= 1);
        QCOMPARE(first.height(), QFontMetrics(edit->font()).height());
        // The text is "3.5", so offset 3 lies behind the last character and has no rectangle.
        QCOMPARE(field->characterRect(3), QRect());
    }
};

TALVIX_TEST(LineEditAccessibleTest);
#include "line-edit-accessible-test.moc"
