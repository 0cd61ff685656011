/*
 * Checks how JsonReader turns a member of a JSON object into a value: what it reads, what falls
 * back to a default or to none, and what raises JsonTypeError. Qt Test calls a slot's _data
 * function first and then the slot once per row. For the single-member rules, reads and refuses
 * add the rows, and checkRule builds a reader from the row's JSON, applies the slot's lambda and
 * compares the result. The tests on dates, ids and lists bring their own columns instead. Column
 * names, and the order in which values are streamed into a row, must agree between a table and the
 * code that fetches it.
 */
#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

#include "core/errors.h"
#include "core/json-reader.h"
#include "core/text-pool.h"
#include "fixtures/test-run.h"

#include <optional>

namespace talvix {

namespace {

const QString kKey = QStringLiteral("k");
// Stands for a member that is not there, as opposed to one sent as null; readerOf sees that it is
// empty and builds an object without the key.
const QByteArray kMissing;

// A reader over {"k": member}; an empty member leaves "k" out.
JsonReader readerOf(const QByteArray &member)
{
    // The member is pasted in as raw JSON, so a text has to bring its own quotes: 5 gives {"k":
    // 5}, while "abc" with its quotes gives {"k": "abc"}.
    const QByteArray json = member.isEmpty() ? QByteArray("{}") : "{\"k\": " + member + "}";
    QJsonParseError error;
    // Qt's own parser checks the JSON first. A typing slip in a table then stops the run here,
    // instead of passing as a row that expects the reader to throw.
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON %s", json.constData());
    return JsonReader::parse(json);
}

// Wraps a plain result so that checkRule can compare it with the row's expected QVariant, whatever
// type the rule returns.
template <typename T> QVariant toVariant(const T &value)
{
    return QVariant::fromValue(value);
}

// Overload resolution prefers this one for an optional, as the more specialised template. Without
// it the optional itself would be wrapped and would not equal the bare value in the row. An
// optional holding "abc" becomes a variant of "abc", and an empty one becomes the invalid variant
// that the missing and null rows expect.
template <typename T> QVariant toVariant(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Every rule's table: the member's JSON, and either the value read (an invalid QVariant for none) or
// a JsonTypeError.
void ruleColumns()
{
    // checkRule fetches these columns by name, and each row must stream its values in this order.
    // A table may add a column of its own before calling this, as shownTexts_data does, and then
    // its value comes first in the row.
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("throws");
}

void reads(const char *name, const QByteArray &member, const QVariant &expected)
{
    QTest::newRow(name) << member << expected << false;
}

// The invalid variant only fills the column: checkRule does not compare it when the row says that
// the read throws.
void refuses(const char *name, const QByteArray &member)
{
    QTest::newRow(name) << member << QVariant() << true;
}

// Runs one row against a rule, given as a lambda from reader to value. A failed check returns from
// this function, not from the slot, so a slot should do nothing after calling it.
template <typename Read> void checkRule(Read read)
{
    QFETCH(QByteArray, member);
    QFETCH(QVariant, expected);
    QFETCH(bool, throws);
    // The reader is built before the check for a throw, so an exception from building it cannot be
    // taken for the refusal that the row expects.
    const JsonReader reader = readerOf(member);
    if (throws)
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, read(reader));
    else
        QCOMPARE(toVariant(read(reader)), expected);
}

// The time defaults to midnight, which is what a date sent alone should read as. The value is in
// the zone of the machine running the test, so rows built on it hold in any zone.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class JsonReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void numberOr0_data();
    void numberOr0()
    {
        checkRule([](const JsonReader &r) { return r.numberOr0(kKey); });
    }
    void number_data();
    void number()
    {
        // The default is 7 rather than 0, so that a row can tell the given default from a plain
        // zero.
        checkRule([](const JsonReader &r) { return r.number(kKey, 7); });
    }
    void integer_data();
    void integer()
    {
        checkRule([](const JsonReader &r) { return r.integer(kKey, 7); });
    }
    void numberOrDefault_data();
    void numberOrDefault()
    {
        checkRule([](const JsonReader &r) { return r.numberOrDefault(kKey, 7); });
    }
    void text_data();
    void text()
    {
        checkRule([](const JsonReader &r) { return r.text(kKey, QStringLiteral("default")); });
    }
    // As text, read from the pool in scope.
    void sharedText_data() { text_data(); }
    void sharedText()
    {
        checkRule([](const JsonReader &r) {
            // The pool lives only as long as the lambda's call, so every row starts with a new
            // one. The result is compared after the pool is gone and so has to outlive it.
            const TextPool pool;
            return r.sharedText(kKey, QStringLiteral("default"));
        });
    }
    void optionalText_data();
    void optionalText()
    {
        checkRule([](const JsonReader &r) { return r.optionalText(kKey); });
    }
    void anyAsText_data();
    void anyAsText()
    {
        checkRule([](const JsonReader &r) { return r.anyAsText(kKey, QStringLiteral("default")); });
    }
    void flag_data();
    void flag()
    {
        checkRule([](const JsonReader &r) { return r.flag(kKey); });
    }
    void flagOrDefault_data();
    void flagOrDefault()
    {
        // The default is true, so that a missing member differs from one sent as false.
        checkRule([](const JsonReader &r) { return r.flagOrDefault(kKey, true); });
    }
    void money_data();
    void money()
    {
        checkRule([](const JsonReader &r) { return r.money(kKey); });
    }

    // A headline figure is a number, or never 0 in its place: whatever is not one throws.
    void figure_data();
    void figure()
    {
        checkRule([](const JsonReader &r) { return r.figure(kKey); });
    }

    // A sum of holdings is a headline figure that cannot be below 0 either.
    void holdings_data();
    void holdings()
    {
        checkRule([](const JsonReader &r) { return r.holdings(kKey); });
    }

    // A figure beside a headline reads as money, but one that cannot be real is not 0: it throws.
    void figureOr0_data();
    void figureOr0()
    {
        checkRule([](const JsonReader &r) { return r.figureOr0(kKey); });
    }

    // The readers of shown texts: what the text readers give, cut to a screen's worth.
    void shownTexts_data();
    void shownTexts();

    void idElseUnderscoreId_data();
    void idElseUnderscoreId();

    // There is no slot called times, so this table does not run by itself; the two time tests
    // below share it through their own _data functions.
    void times_data();
    void localTime();
    void localTime_data() { times_data(); }
    void timeAsSent();
    void timeAsSent_data() { times_data(); }

    void objectLists_data();
    void objectLists();
    void countedObjectList_data();
    void countedObjectList();
    void listItemMembers_data();
    void listItemMembers();
};

// The lenient rule: what is not a JSON number reads as 0, even a text of digits, and nothing
// throws. The rule for number draws the line elsewhere.
void JsonReaderTest::numberOr0_data()
{
    ruleColumns();
    reads("fraction", "2.5", 2.5);
    reads("whole", "-3", -3.0);
    reads("missing", kMissing, 0.0);
    reads("null", "null", 0.0);
    reads("digits in a text", "\"12\"", 0.0);
    reads("boolean", "true", 0.0);
}

// Missing and null both count as not sent and give the default 7. A member that is there with the
// wrong type throws, so that it is not mistaken for an absent one.
void JsonReaderTest::number_data()
{
    ruleColumns();
    reads("fraction", "2.5", 2.5);
    reads("exponent", "1e3", 1000.0);
    reads("missing", kMissing, 7.0);
    reads("null", "null", 7.0);
    refuses("digits in a text", "\"12\"");
    refuses("boolean", "true");
    refuses("object", "{}");
}

void JsonReaderTest::integer_data()
{
    ruleColumns();
    reads("whole", "42", qint64(42));
    reads("fraction truncated", "3.9", qint64(3));
    // Fixes the direction of the cut: -3.9 gives -3, where rounding down would give -4.
    reads("negative truncated toward zero", "-3.9", qint64(-3));
    reads("missing", kMissing, qint64(7));
    reads("null", "null", qint64(7));
    refuses("digits in a text", "\"3\"");
    refuses("list", "[3]");
}

// Has the same default as number, but a member of the wrong type takes it too instead of throwing:
// the text "2.5" gives 7, not 2.5.
void JsonReaderTest::numberOrDefault_data()
{
    ruleColumns();
    reads("fraction", "2.5", 2.5);
    reads("missing", kMissing, 7.0);
    reads("null", "null", 7.0);
    reads("text", "\"2.5\"", 7.0);
    reads("boolean", "false", 7.0);
}

void JsonReaderTest::text_data()
{
    ruleColumns();
    reads("text", "\"abc\"", QStringLiteral("abc"));
    // An empty text was sent and counts as a value, so it stays empty and does not become the
    // default.
    reads("empty text", "\"\"", QString(""));
    reads("missing", kMissing, QStringLiteral("default"));
    reads("null", "null", QStringLiteral("default"));
    refuses("number", "5");
    refuses("boolean", "true");
}

// None stands for missing and null only; a number is still refused, not turned into none.
void JsonReaderTest::optionalText_data()
{
    ruleColumns();
    reads("text", "\"abc\"", QStringLiteral("abc"));
    reads("missing", kMissing, QVariant());
    reads("null", "null", QVariant());
    refuses("number", "5");
}

void JsonReaderTest::anyAsText_data()
{
    ruleColumns();
    reads("text", "\"abc\"", QStringLiteral("abc"));
    reads("integer", "42", QStringLiteral("42"));
    reads("negative integer", "-7", QStringLiteral("-7"));
    // This is 2^53 + 1, which a double cannot hold: passed through one it would come out as
    // 9007199254740992. The row fails if integers take that path to text.
    reads("integer beyond a double's precision", "9007199254740993", QStringLiteral("9007199254740993"));
    // The nearest double to 0.1 written with 17 digits is 0.10000000000000001; the text must be
    // the shortest one that reads back as the same double.
    reads("fraction, shortest form", "0.1", QStringLiteral("0.1"));
    reads("fraction", "-12.75", QStringLiteral("-12.75"));
    reads("true", "true", QStringLiteral("true"));
    reads("false", "false", QStringLiteral("false"));
    reads("missing", kMissing, QStringLiteral("default"));
    reads("null", "null", QStringLiteral("default"));
}

void JsonReaderTest::shownTexts_data()
{
    QTest::addColumn<QString>("rule");
    ruleColumns();
    // Adds the quotes but escapes nothing, so it suits only texts without quotes, backslashes or
    // control characters.
    const auto quoted = [](const QString &text) { return '"' + text.toUtf8() + '"'; };
    const QString line(JsonReader::kLineLength, QLatin1Char('a'));
    // The ellipsis counts towards the limit: kLineLength - 1 units are kept and U+2026 takes the
    // last place, so a cut line is exactly kLineLength long.
    const QString cutLine = line.left(JsonReader::kLineLength - 1) + QChar(0x2026);
    const QString megabytes(3'000'000, QLatin1Char('a'));
    // A character of two UTF-16 units where the cut falls keeps out whole.
    const QString pair =
        QString(JsonReader::kLineLength - 2, QLatin1Char('a')) + QStringLiteral("😀 and more");
    const auto row = [](const char *name, const char *rule, const QByteArray &member,
                        const QVariant &expected, bool throws = false) {
        QTest::newRow(name) << QString::fromLatin1(rule) << member << expected << throws;
    };
    row("line, short", "line", "\"BTC\"", QStringLiteral("BTC"));
    // The limit itself still fits, so the text comes back uncut; together with the next row this
    // pins the boundary to one unit.
    row("line, as long as a line", "line", quoted(line), line);
    // One unit too many costs two: both the b and the last a go, to make room for the ellipsis.
    row("line, one longer", "line", quoted(line + 'b'), cutLine);
    row("line, megabytes", "line", quoted(megabytes), cutLine);
    // The emoji takes units kLineLength - 2 and kLineLength - 1, counted from 0. Keeping
    // kLineLength - 1 units would leave half of it, so the whole character goes and the result is
    // one unit shorter than the limit.
    row("line, a pair at the cut", "line", quoted(pair),
        QString(JsonReader::kLineLength - 2, QLatin1Char('a')) + QChar(0x2026));
    row("line, missing", "line", kMissing, QStringLiteral("default"));
    row("line, a number", "line", "5", QVariant(), true);
    row("shared line, short", "sharedLine", "\"BTC\"", QStringLiteral("BTC"));
    row("shared line, one longer", "sharedLine", quoted(line + 'b'), cutLine);
    row("shared line, a pair at the cut", "sharedLine", quoted(pair),
        QString(JsonReader::kLineLength - 2, QLatin1Char('a')) + QChar(0x2026));
    row("shared line, missing", "sharedLine", kMissing, QStringLiteral("default"));
    row("shared line, null", "sharedLine", "null", QStringLiteral("default"));
    row("shared line, a number", "sharedLine", "5", QVariant(), true);
    row("optional line, megabytes", "optionalLine", quoted(megabytes), cutLine);
    row("optional line, missing", "optionalLine", kMissing, QVariant());
    row("any as line, a number", "anyAsLine", "42", QStringLiteral("42"));
    row("any as line, megabytes", "anyAsLine", quoted(megabytes), cutLine);
    row("paragraph, megabytes", "paragraph", quoted(megabytes),
        megabytes.left(JsonReader::kParagraphLength - 1) + QChar(0x2026));
    // The doubled backslash puts the JSON escape \n into the member, so the reader has to decode
    // it to a real line break and leave it in the paragraph.
    row("paragraph, lines kept", "paragraph", "\"a\\nb\"", QStringLiteral("a\nb"));
}

void JsonReaderTest::shownTexts()
{
    QFETCH(QString, rule);
    // The row's rule column picks the reader to call. The last branch takes whatever name is left
    // as paragraph, so a new rule needs a branch of its own before it.
    if (rule == QLatin1String("line"))
        checkRule([](const JsonReader &r) { return r.line(kKey, QStringLiteral("default")); });
    else if (rule == QLatin1String("sharedLine"))
        checkRule([](const JsonReader &r) {
            const TextPool pool;
            return r.sharedLine(kKey, QStringLiteral("default"));
        });
    else if (rule == QLatin1String("optionalLine"))
        checkRule([](const JsonReader &r) { return r.optionalLine(kKey); });
    else if (rule == QLatin1String("anyAsLine"))
        checkRule([](const JsonReader &r) { return r.anyAsLine(kKey, QStringLiteral("default")); });
    else
        checkRule([](const JsonReader &r) { return r.paragraph(kKey, QStringLiteral("default")); });
}

// Only the JSON literal true gives true; the text "true" and the number 1 read as false without an
// error.
void JsonReaderTest::flag_data()
{
    ruleColumns();
    reads("true", "true", true);
    reads("false", "false", false);
    reads("missing", kMissing, false);
    reads("null", "null", false);
    reads("the text true", "\"true\"", false);
    reads("one", "1", false);
}

// With a default of true, a wrong type read as the default would turn the text "false" into true.
// Such members throw instead, and only missing and null take the default.
void JsonReaderTest::flagOrDefault_data()
{
    ruleColumns();
    reads("false", "false", false);
    reads("true", "true", true);
    reads("missing", kMissing, true);
    reads("null", "null", true);
    refuses("the text false", "\"false\"");
    refuses("zero", "0");
}

void JsonReaderTest::money_data()
{
    ruleColumns();
    reads("number", "12.5", 12.5);
    reads("whole number", "7", 7.0);
    reads("text", "\"12.5\"", 12.5);
    reads("text with blanks around", "\"  7 \"", 7.0);
    reads("signed text with exponent", "\"-1.5e2\"", -150.0);
    // The comma makes the whole text unreadable as a number, so the result is 0 and not 1 or 1234.
    reads("thousands separator", "\"1,234\"", 0.0);
    reads("words", "\"twelve\"", 0.0);
    reads("not a number", "\"nan\"", 0.0);
    reads("infinity", "\"inf\"", 0.0);
    reads("boolean", "true", 0.0);
    reads("missing", kMissing, 0.0);
    reads("null", "null", 0.0);
}

// A 0 comes out only when 0 was sent. What money would turn into 0, such as words, null or a
// missing member, throws here.
void JsonReaderTest::figure_data()
{
    ruleColumns();
    reads("number", "-12.5", -12.5);
    reads("zero", "0", 0.0);
    reads("text", "\" 7.25 \"", 7.25);
    refuses("missing", kMissing);
    refuses("null", "null");
    refuses("words", "\"twelve\"");
    refuses("empty text", "\"\"");
    refuses("infinity as text", "\"inf\"");
    refuses("boolean", "false");
    refuses("object", "{}");
    refuses("list", "[1]");
    // The range is open at its end: a magnitude of 999999999999999 is read, and 1e15 itself is
    // refused. The rows after it show the same bound for negative numbers and for numbers sent as
    // text.
    reads("just under a thousand trillion", "-999999999999999", -999999999999999.0);
    refuses("a thousand trillion", "1e15");
    refuses("past it, below", "-1e300");
    refuses("past it, as text", "\"1e300\"");
}

void JsonReaderTest::holdings_data()
{
    ruleColumns();
    reads("number", "12.5", 12.5);
    reads("zero", "0", 0.0);
    reads("text", "\"7\"", 7.0);
    refuses("below 0", "-1");
    // The sign is tested on the exact value: -0.01 is refused, not rounded to 0 first.
    refuses("just below 0", "-0.01");
    refuses("below 0 as text", "\"-1\"");
    refuses("missing", kMissing);
    refuses("past a thousand trillion", "1e300");
}

// Sits between money and figure. A text that is no number at all, like "twelve", reads as 0, but
// one that spells an impossible number, like "inf", throws, as does a size such as 1e300.
void JsonReaderTest::figureOr0_data()
{
    ruleColumns();
    reads("number", "12.5", 12.5);
    reads("text", "\" 7 \"", 7.0);
    reads("words", "\"twelve\"", 0.0);
    reads("missing", kMissing, 0.0);
    reads("null", "null", 0.0);
    refuses("past a thousand trillion", "1e300");
    refuses("below minus a thousand trillion", "-1e300");
    refuses("not a number as text", "\"NaN\"");
    refuses("infinity as text", "\"inf\"");
}

void JsonReaderTest::idElseUnderscoreId_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("id");

    QTest::newRow("both") << QByteArray(R"({"id":"a","_id":"b"})") << QStringLiteral("a");
    QTest::newRow("only _id") << QByteArray(R"({"_id":"b"})") << QStringLiteral("b");
    // A null id counts as absent, so the choice moves on to _id instead of stopping at the first
    // key that is present.
    QTest::newRow("null id") << QByteArray(R"({"id":null,"_id":"b"})") << QStringLiteral("b");
    QTest::newRow("numeric id") << QByteArray(R"({"id":42})") << QStringLiteral("42");
    QTest::newRow("neither") << QByteArray(R"({"name":"x"})") << QStringLiteral("null");
}

void JsonReaderTest::idElseUnderscoreId()
{
    QFETCH(QByteArray, object);
    QFETCH(QString, id);
    const JsonReader reader = JsonReader::parse(object);

    // The key is chosen first and then read as any text, which is why the number 42 gives "42".
    // With neither key there, the default "null" comes back as a text.
    QCOMPARE(reader.anyAsText(reader.pick({"id", "_id"}), QStringLiteral("null")), id);
}

// The member, and the time as sent (invalid: none); a non-text member is a type error for the time as sent
// and gives none as a local time.
void JsonReaderTest::times_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QDateTime>("asSent");
    QTest::addColumn<bool>("notText");

    // Marks the member as a text or absent; the number row at the end streams its own values
    // because it alone sets notText.
    auto row = [](const char *name, const QByteArray &member, const QDateTime &asSent) {
        QTest::newRow(name) << member << asSent << false;
    };
    row("date alone is midnight", "\"2024-03-05\"", local(2024, 3, 5));
    row("T separator", "\"2024-03-05T14:30:15\"", local(2024, 3, 5, 14, 30, 15));
    row("blank separator", "\"2024-03-05 14:30:15\"", local(2024, 3, 5, 14, 30, 15));
    row("no seconds", "\"2024-03-05T14:30\"", local(2024, 3, 5, 14, 30));
    row("fractional seconds", "\"2024-03-05T14:30:15.123456\"", local(2024, 3, 5, 14, 30, 15, 123));
    row("Z", "\"2024-03-05T14:30:15Z\"", utc(2024, 3, 5, 14, 30, 15));
    row("fraction and Z", "\"2024-03-05T14:30:15.5Z\"", utc(2024, 3, 5, 14, 30, 15, 500));
    row("milliseconds and Z", "\"2024-03-05T14:30:15.123Z\"", utc(2024, 3, 5, 14, 30, 15, 123));
    row("hundredths and Z", "\"2024-03-05T14:30:15.12Z\"", utc(2024, 3, 5, 14, 30, 15, 120));
    // Digits past the milliseconds are cut, not rounded: .1239 gives 123 ms, where rounding would
    // give 124.
    row("a fraction of four digits and Z", "\"2024-03-05T14:30:15.1239Z\"", utc(2024, 3, 5, 14, 30, 15, 123));
    row("lower-case t and z", "\"2024-03-05t14:30:15.123z\"", utc(2024, 3, 5, 14, 30, 15, 123));
    row("a dot without a fraction", "\"2024-03-05T14:30:15.Z\"", {});
    row("no such day, Z", "\"2024-02-30T10:00:00.000Z\"", {});
    row("no such minute, Z", "\"2024-03-05T14:60:00Z\"", {});
    row("a sign among the digits, Z", "\"2024-03-05T14:3-:00Z\"", {});
    // A time with an offset is expected in UTC: 14:30:15 at two hours ahead is 12:30:15 UTC.
    row("+02:00", "\"2024-03-05T14:30:15+02:00\"", utc(2024, 3, 5, 12, 30, 15));
    // The offset may lack its colon, and the date moves with the time: 20:00 plus 5:30 is 01:30 on
    // the next day, 6 March.
    row("-0530 across midnight", "\"2024-03-05T20:00:00-0530\"", utc(2024, 3, 6, 1, 30));
    row("garbage", "\"yesterday\"", {});
    row("letters for the year, Z", "\"abcd-03-05T14:30:15Z\"", {});
    row("letters for the year", "\"abcd-03-05T14:30:15\"", {});
    row("a letter in the month, Z", "\"2024-0x-05T14:30:15Z\"", {});
    row("a letter in the seconds, Z", "\"2024-03-05T14:30:1xZ\"", {});
    row("a letter in the fraction, Z", "\"2024-03-05T14:30:15.1x3Z\"", {});
    row("a blank for a digit, Z", "\"2024-03-05T14:30: 5Z\"", {});
    row("a sign for the year, Z", "\"-024-03-05T14:30:15Z\"", {});
    // These are Arabic-Indic digits, which QChar::isDigit accepts, so a check built on it would
    // let them through. Only ASCII digits make a time here.
    row("other digits for the year, Z", "\"\u0662\u0660\u0662\u0664-03-05T14:30:15Z\"", {});
    row("other digits for the day", "\"2024-03-\u0660\u0665\"", {});
    row("other digits in the offset", "\"2024-03-05T14:30:15+\u0660\u0662:00\"", {});
    row("year 1, Z", "\"0001-01-01T00:00:00Z\"", utc(1, 1, 1, 0, 0));
    // QDate has no year 0, so the first year that can be read is year 1, as in the row before.
    row("year 0, Z", "\"0000-01-01T00:00:00Z\"", {});
    row("no such day", "\"2024-02-30\"", {});
    row("no such hour", "\"2024-03-05T25:00:00\"", {});
    row("empty", "\"\"", {});
    row("missing", kMissing, {});
    row("null", "null", {});
    QTest::newRow("number") << QByteArray("1709649015") << QDateTime() << true;
}

void JsonReaderTest::localTime()
{
    QFETCH(QByteArray, member);
    QFETCH(QDateTime, asSent);

    // notText is not fetched here: the number row has an invalid asSent, so it already expects
    // none from this reader.
    const std::optional<QDateTime> read = readerOf(member).localTime(kKey);

    QCOMPARE(read.has_value(), asSent.isValid());
    if (read) {
        QCOMPARE(*read, asSent);
        // Comparing two QDateTimes compares the instant, so a UTC result would pass the check
        // before; this one makes sure it was converted to local time.
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
    }
}

void JsonReaderTest::timeAsSent()
{
    QFETCH(QByteArray, member);
    QFETCH(QDateTime, asSent);
    QFETCH(bool, notText);
    const JsonReader reader = readerOf(member);

    if (notText) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, reader.timeAsSent(kKey));
        return;
    }
    const std::optional<QDateTime> read = reader.timeAsSent(kKey);
    QCOMPARE(read.has_value(), asSent.isValid());
    if (read) {
        QCOMPARE(*read, asSent);
        // Checked apart from the value for the same reason: equal instants may differ in their
        // time spec.
        QCOMPARE(read->timeSpec(), asSent.timeSpec());
    }
}

void JsonReaderTest::objectLists_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QList<int>>("records");
    QTest::addColumn<bool>("throws");

    // Six items of which two are objects, so a lenient read has something to skip before, between
    // and after nothing else has gone wrong.
    const QByteArray mixed = R"([{"n":1}, 2, "x", null, [], {"n":3}])";
    for (const bool strict : {true, false}) {
        const QByteArray prefix = strict ? "strict: " : "lenient: ";
        auto row = [&](const char *name, const QByteArray &member, const QList<int> &records, bool throws) {
            QTest::newRow((prefix + name).constData()) << member << strict << records << throws;
        };
        // The empty object still yields a record: its n is missing, and integer, called without a
        // default, gives 0.
        row("objects in order", R"([{"n":2}, {"n":1}, {}])", {2, 1, 0}, false);
        row("empty list", "[]", {}, false);
        row("missing", kMissing, {}, false);
        row("null", "null", {}, false);
        // Lenient covers only the items. A member that is not a list throws in both modes, while
        // missing and null give an empty list in both.
        row("an object, not a list", R"({"n":1})", {}, true);
        row("a text, not a list", "\"[]\"", {}, true);
        // Throws only in the strict pass; the lenient one drops the four items that are not
        // objects and keeps 1 and 3 in order.
        row("items that are not objects", mixed, {1, 3}, strict);
    }
}

void JsonReaderTest::objectLists()
{
    QFETCH(QByteArray, member);
    QFETCH(bool, strict);
    QFETCH(QList<int>, records);
    QFETCH(bool, throws);
    const JsonReader reader = readerOf(member);
    // The call is wrapped so that it runs inside the macro that catches the exception, and not
    // before it.
    auto read = [&] {
        auto n = [](const JsonReader &item) { return static_cast<int>(item.integer(QStringLiteral("n"))); };
        return strict ? reader.objectListStrict(kKey, n) : reader.objectListLenient(kKey, n);
    };

    if (throws)
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, read());
    else
        QCOMPARE(read(), records);
}

// Stricter than objectListStrict: missing and null throw as well, so an empty result means that an
// empty list was sent.
void JsonReaderTest::countedObjectList_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QList<int>>("records");
    QTest::addColumn<bool>("throws");
    QTest::newRow("objects in order") << QByteArray(R"([{"n":2}, {"n":1}])") << QList<int>{2, 1} << false;
    QTest::newRow("empty list") << QByteArray("[]") << QList<int>{} << false;
    QTest::newRow("missing") << kMissing << QList<int>{} << true;
    QTest::newRow("null") << QByteArray("null") << QList<int>{} << true;
    QTest::newRow("an object, not a list") << QByteArray(R"({"n":1})") << QList<int>{} << true;
    QTest::newRow("an item that is not an object") << QByteArray(R"([{"n":1}, 2])") << QList<int>{} << true;
}

void JsonReaderTest::countedObjectList()
{
    QFETCH(QByteArray, member);
    QFETCH(QList<int>, records);
    QFETCH(bool, throws);
    const JsonReader reader = readerOf(member);
    auto read = [&] {
        return reader.countedObjectList(
            kKey, [](const JsonReader &item) { return static_cast<int>(item.integer(QStringLiteral("n"))); });
    };
    if (throws)
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, read());
    else
        QCOMPARE(read(), records);
}

// A list's items, each read by looking up `keys` in turn: the members found (their text, "-" for none),
// item after item.
void JsonReaderTest::listItemMembers_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("found");

    auto row = [](const char *name, const QByteArray &list, const QStringList &keys,
                  const QStringList &found) { QTest::newRow(name) << list << keys << found; };
    row("in the order sent", R"([{"a":1,"b":2,"c":3}])", {"a", "b", "c"}, {"1", "2", "3"});
    row("in the other order", R"([{"a":1,"b":2,"c":3}])", {"c", "b", "a", "c"}, {"3", "2", "1", "3"});
    row("missing among present", R"([{"a":1}])", {"z", "a", "z"}, {"-", "1", "-"});
    row("like names", R"([{"ab":1,"ba":2,"a":3,"b":4}])", {"ba", "ab", "b", "a"}, {"2", "1", "4", "3"});
    row("a member twice, the last counts", R"([{"a":1,"b":2,"a":3}])", {"a", "b", "a"}, {"3", "2", "3"});
    // The last occurrence wins even when it is null, so a reads as none instead of going back to
    // the earlier 1.
    row("twice, the last null", R"([{"a":1,"b":2,"a":null}])", {"b", "a"}, {"2", "-"});
    row("twice among many", R"([{"q":0,"r":1,"s":2,"t":3,"u":4,"v":5,"w":6,"x":7,"y":8,"z":9,"r":10}])",
        {"r", "z", "r"}, {"10", "9", "10"});
    row("names past ASCII", R"([{"é":1,"e":2,"é":3,"été":4}])", {"e", "é", "été"}, {"2", "3", "4"});
    row("a name past ASCII, once", R"([{"a":0,"\u00e9t\u00e9":4}])", {"\u00e9t\u00e9", "a"}, {"4", "0"});
    row("an empty name", R"([{"":1,"a":2}])", {"a", ""}, {"2", "1"});
    // Four items read with two keys give eight texts. The empty object gives two dashes, so
    // nothing may carry over from the item before it.
    row("each item its own members", R"([{"a":1},{"b":3,"a":2},{},{"a":4,"a":5}])", {"a", "b"},
        {"1", "-", "2", "3", "-", "-", "5", "-"});
}

void JsonReaderTest::listItemMembers()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, found);
    const JsonValue parsed = JsonValue::parse(list);
    QVERIFY(parsed.isList());

    const QList<QStringList> items = JsonReader::readObjectList(
        parsed,
        [&](const JsonReader &item) {
            QStringList read;
            for (const QString &key : keys)
                read.append(item.anyAsText(key, QStringLiteral("-")));
            return read;
        },
        true);
    // The items are joined into one list for the comparison. Each adds one text per key, found or
    // not, so a position still tells which item and key it came from.
    QStringList all;
    for (const QStringList &item : items)
        all += item;
    QCOMPARE(all, found);
}

} // namespace talvix

TALVIX_TEST(talvix::JsonReaderTest);
#include "json-reader-test.moc"
