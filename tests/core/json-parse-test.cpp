/*
 * Checks how JSON texts are parsed, how a cut text is told from a whole or faulty one, and how
 * lists are read into records. The tables state by hand what JsonValue::parse and
 * JsonValue::endsEarly have to answer. The list tests read with the static
 * JsonReader::piecedListItems at its largest and at small values and compare the results, or
 * compare the addresses of texts to see that a TextPool gave out one copy. That setting outlives a
 * test, so cleanup restores it.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "core/errors.h"
#include "core/json-reader.h"
#include "core/text-pool.h"
#include "fixtures/test-run.h"

#include <limits>

namespace talvix {

namespace {
// What one list entry is read into. The defaulted comparison looks at both fields, so comparing
// whole lists notices a wrong number, a wrong name and a changed order.
struct Item
{
    int n = 0;
    QString name;
    bool operator==(const Item &) const = default;
};

Item readItem(const JsonReader &json)
{
    return {static_cast<int>(json.integer(QStringLiteral("n"))),
            TextPool::shared(json.text(QStringLiteral("name")))};
}

// The items of `list` read with JsonReader::readObjectList, or the failure's text.
std::pair<QList<Item>, QString> readItems(const JsonValue &list, bool strict, qsizetype piecedFrom)
{
    // Static, so it stays in force after the return, until the next call or cleanup.
    JsonReader::piecedListItems = piecedFrom;
    // Named, so that it lives until the function returns; an unnamed pool would be gone before the
    // list is read.
    const TextPool pool;
    try {
        return {JsonReader::readObjectList(list, readItem, strict), {}};
    } catch (const JsonTypeError &e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}
} // namespace

// A reply is JSON or nothing, and a long list read in pieces on every core gives what one loop would, and
// fails as it would.
class JsonParseTest : public QObject
{
    Q_OBJECT

private:
    const qsizetype _piecedItems = JsonReader::piecedListItems;

private slots:
    // Runs after each data row as well, and after a test that a failed check ended early.
    void cleanup() { JsonReader::piecedListItems = _piecedItems; }

    void parsesJsonOnly_data();
    void parsesJsonOnly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, parses);
        QCOMPARE(JsonValue::parse(json).type() != JsonValue::Type::missing, parses);
    }

    // A text that does not parse was cut when some JSON text starts with it; otherwise it is garbled.
    void endsEarly_data();
    void endsEarly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, early);
        // A cut text cannot parse, so the rows marked early are held to that too. The other rows
        // mix whole and faulty texts, so their parse is not checked here.
        if (early)
            QCOMPARE(JsonValue::parse(json).type(), JsonValue::Type::missing);
        QCOMPARE(JsonValue::endsEarly(json), early);
    }

    // Of a member given twice, the last counts.
    void lastOfTwice()
    {
        // Covers both directions: data goes from a list to 0, and n from a number to a list of one
        // object.
        const JsonReader reader = JsonReader::parse(R"({"data":[1,2,3],"data":0,"n":1,"n":[{"a":1}]})");
        QCOMPARE(reader.number(QStringLiteral("data")), 0.0);
        QCOMPARE(reader.value(QStringLiteral("n")).items().size(), 1);
    }

    // A heavy trader's list, read in pieces.
    void longList()
    {
        QJsonArray positions;
        for (int i = 0; i < 20000; ++i) {
            positions.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("T%1").arg(i)},
                                         {QStringLiteral("note"), QStringLiteral("],[{\"%1\\").arg(i)},
                                         {QStringLiteral("pnl"), i * 0.25 - 900},
                                         {QStringLiteral("tags"), QJsonArray{i, QStringLiteral("a,b")}}});
        }
        const QJsonObject body{
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("positions"), positions}}},
            {QStringLiteral("total"), 20000}};
        const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Indented);
        JsonReader::piecedListItems = 2;
        const TextPool pool;
        // The reader that parse returns is a temporary and gone after this statement, so the
        // reader kept here has to stay usable without it.
        const JsonReader read = JsonReader::parse(json).objectOrEmpty(QStringLiteral("data"));
        const QList<QString> notes =
            read.objectListStrict(QStringLiteral("positions"), [](const JsonReader &item) {
                // Joins the four members into one text, so a single comparison shows one lost or
                // mixed up with another record's. QString::number writes six significant digits by
                // default, just enough for 4099.75.
                return item.text(QStringLiteral("id")) + item.text(QStringLiteral("note")) +
                       QString::number(item.number(QStringLiteral("pnl"))) +
                       item.value(QStringLiteral("tags")).toText();
            });
        QCOMPARE(notes.size(), 20000);
        // 7 * 0.25 - 900 is -898.25. The tags come out without the blanks and line breaks of the
        // indented source.
        QCOMPARE(notes.at(7), QStringLiteral("T7],[{\"7\\-898.25[7,\"a,b\"]"));
        QCOMPARE(notes.last(), QStringLiteral("T19999],[{\"19999\\4099.75[19999,\"a,b\"]"));
        // Takes off the outer closing brace and the line breaks around it: all 20000 records are
        // there, yet nothing may be returned.
        QCOMPARE(JsonValue::parse(json.chopped(3)).type(), JsonValue::Type::missing);
    }

    void readsAsALoop_data();
    void readsAsALoop()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, strict);
        const JsonValue list = JsonValue::parse(json);
        // Without this, a row with a broken text could pass because both ways of reading it came
        // out alike.
        QVERIFY(list.isList());
        const auto loop = readItems(list, strict, std::numeric_limits<qsizetype>::max());
        // With 5, the row of four records is shorter than the setting, while the rows of five and
        // seven items are not.
        for (const qsizetype from : {1, 2, 5}) {
            const auto pieces = readItems(list, strict, from);
            QCOMPARE(pieces.second, loop.second);
            QCOMPARE(pieces.first, loop.first);
        }
    }

    // Records read on several threads hold one copy of each text they repeat.
    void piecesShareTexts()
    {
        QJsonArray list;
        for (int i = 0; i < 5000; ++i)
            list.append(
                QJsonObject{{QStringLiteral("n"), i}, {QStringLiteral("name"), i % 2 ? "odd" : "even"}});
        JsonReader::piecedListItems = 1;
        const TextPool pool;
        const QList<Item> items =
            JsonReader::readObjectList(JsonValue::parse(QJsonDocument(list).toJson()), readItem, true);
        QCOMPARE(items.size(), list.size());
        // Compares addresses, so two equal copies would fail. Records 0 and 1 are the first of
        // each name.
        for (const Item &item : items)
            QCOMPARE(item.name.constData(),
                     items.at(item.name == QLatin1String("odd") ? 1 : 0).name.constData());
    }

    // Texts read as shared are the pool's, in a loop or in pieces: one copy of each, that of a text the pool
    // met before, and a line cut from two texts is one copy too.
    void sharedReadsArePooled()
    {
        // Five characters longer than a line, so the digit added to each note lies past the cut:
        // three different notes give the same line.
        const QString longText(JsonReader::kLineLength + 5, QLatin1Char('a'));
        QJsonArray list;
        for (int i = 0; i < 400; ++i)
            list.append(QJsonObject{{QStringLiteral("side"), i % 2 ? "LONG" : "SHORT"},
                                    {QStringLiteral("note"), longText + QString::number(i % 3)}});
        const JsonValue parsed = JsonValue::parse(QJsonDocument(list).toJson());
        // Both values need the type qsizetype, as the loop cannot deduce one list type from mixed
        // ones.
        for (const qsizetype piecedFrom : {std::numeric_limits<qsizetype>::max(), qsizetype(1)}) {
            JsonReader::piecedListItems = piecedFrom;
            const TextPool pool;
            // Put into the pool before the read, so the LONG of the records has to be this very
            // copy.
            const QString longSide = TextPool::shared(QStringLiteral("LONG"));
            // No record has a status, so each read of it falls back to the default, and that too
            // has to come from the pool rather than from the literal.
            const QString closed = TextPool::shared(QStringLiteral("closed"));
            const QList<QStringList> read = JsonReader::readObjectList(
                parsed,
                [](const JsonReader &json) {
                    // The checks below go by this order: 0 note, 1 side, 2 side as a line, 3 note
                    // as a line, 4 status.
                    return QStringList{
                        json.sharedText(QStringLiteral("note")), json.sharedText(QStringLiteral("side")),
                        json.sharedLine(QStringLiteral("side")), json.sharedLine(QStringLiteral("note")),
                        json.sharedText(QStringLiteral("status"), QStringLiteral("closed"))};
                },
                true);
            QCOMPARE(read.size(), list.size());
            const QString cut = read.first().at(3);
            QCOMPARE(cut, JsonReader::shown(longText, JsonReader::kLineLength));
            for (qsizetype i = 0; i < read.size(); ++i) {
                const QStringList &texts = read.at(i);
                QCOMPARE(texts.at(0), longText + QString::number(i % 3));
                // Even records are SHORT and are measured against the first record's copy, odd
                // ones are LONG and measured against the copy made before the read.
                const QString &side = texts.at(1) == longSide ? longSide : read.first().at(1);
                QCOMPARE(texts.at(1).constData(), side.constData());
                // Both sides are shorter than a line, so nothing is cut and the line has to be the
                // same copy as the text.
                QCOMPARE(texts.at(2).constData(), side.constData());
                QCOMPARE(texts.at(3).constData(), cut.constData());
                QCOMPARE(texts.at(4).constData(), closed.constData());
            }
            // Makes sure that LONG was met at all; the loop would also pass if each record had
            // come out as SHORT.
            QCOMPARE(read.at(1).at(1).constData(), longSide.constData());
        }
    }
};

void JsonParseTest::parsesJsonOnly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("parses");
    const auto parses = [](const char *name, const QByteArray &json) { QTest::newRow(name) << json << true; };
    const auto fails = [](const char *name, const QByteArray &json) { QTest::newRow(name) << json << false; };

    parses("list in data", R"({"data":[{"a":1},{"b":"x"},{"c":[1,2]}],"total":3})");
    parses("list in an object", R"({"data":{"positions":[{"s":"BTC"},{"s":"ETH"},{"s":"SOL"}]}})");
    parses("list alone", "[1, 2, 3, 4]");
    parses("list alone in white space", " \r\n[1, 2, 3, 4]\t\n");
    parses("brackets and commas in texts", R"({"data":[{"t":"],[\"}"},{"t":"a,b"},{"t":"{[,"},"]"]})");
    parses("escaped backslashes before quotes", R"({"data":[{"t":"\\"},{"t":"\\\""},"\\\\",","]})");
    parses("escaped brackets", R"({"data":["\u005d","\u0022,[","x"]})");
    parses("nested lists", "[[1,[2,3]],[4],[[5,6],7],8]");
    parses("longest list not the first", R"({"tags":["a","b"],"data":[1,2,3,4,5,6,7,8],"more":[9,10]})");
    parses("empty list", R"({"data":[]})");
    parses("one item", R"({"data":[{"a":1}]})");
    parses("white space around items", "{ \"data\" : [ 1 , 2 ,\n 3\t] }\n");
    parses("list under a repeated key, last", R"({"data":0,"data":[1,2,3]})");
    parses("list under a repeated key, replaced", R"({"data":[1,2,3],"data":0})");
    parses("two lists under one key", R"({"data":[1,2],"data":[3,4,5]})");
    parses("list in a list", R"([0,{"data":[1,2,3,4,5]},6])");
    parses("no list", R"({"data":{"a":1,"b":2}})");

    fails("empty text", "");
    fails("cut in the list", R"({"data":[1,2,3)");
    fails("cut in an item", R"({"data":[{"a":1},{"b":)");
    fails("cut after the list", R"({"data":[1,2,3])");
    fails("a comma too many", R"({"data":[1,2,]})");
    fails("two commas in a row", R"({"data":[1,,2]})");
    fails("a comma first", R"({"data":[,1,2]})");
    fails("no comma between items", R"({"data":[{"a":1} {"b":2},{"c":3}]})");
    fails("brackets that do not match", R"({"data":[1,2}})");
    fails("a text left open", R"({"data":["a,"b",3]})");
    fails("more after the document", R"({"data":[1,2]} x)");
    // JSON takes only space, tab, line feed and carriage return as white space.
    fails("list alone after a form feed", "\f[1, 2, 3]");
    fails("list alone, more after it", "[1, 2, 3] 4");
    fails("a bare word as an item", R"({"data":[1,nope,3]})");
    fails("a member without its value", R"({"data":[{"a":},1]})");
    fails("two values in one place", R"({"data":[1,2] [3,4]})");
    fails("nested too deep", "[1," + QByteArray(3000, '[') + QByteArray(3000, ']') + ",2]");
}

void JsonParseTest::endsEarly_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("early");
    const auto cut = [](const char *name, const QByteArray &json) { QTest::newRow(name) << json << true; };
    const auto notCut = [](const char *name, const QByteArray &json) {
        QTest::newRow(name) << json << false;
    };
    // Holds each kind of value, a number with sign, fraction and exponent, both forms of escape
    // and characters of two, three and four bytes, so that its prefixes end inside each of them.
    const QByteArray whole =
        "{\"data\":[{\"id\":-12.5e+3,\"name\":\"a\\\"\\u00e9\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\","
        "\"on\":true,\"off\":false,\"none\":null,\"list\":[],\"object\":{}}],\"n\":0}";
    // The prefixes below prove something only if the whole text is JSON. It has to be an object,
    // too: a number's prefix can be whole itself, as 1 is of 12.
    QVERIFY(JsonValue::parse(whole).isObject());

    // Cut anywhere, the start of a JSON text is no other failure: every prefix of this one.
    for (qsizetype size = 0; size < whole.size(); ++size)
        cut(QByteArray("prefix ").append(QByteArray::number(size)).constData(), whole.left(size));
    cut("blanks only", " \r\n\t");
    cut("a list of lists left open", "[[[1],[2");
    cut("after a member's name", R"({"a" )");
    cut("after a comma", "[1, ");
    cut("a text alone", R"("abc)");
    cut("inside an escape", R"(["a\)");
    cut("inside a code point escape", R"(["a\u00)");
    cut("a literal alone", "fals");
    cut("a minus alone", "-");
    cut("a number's point alone", "1.");
    cut("an exponent's sign", "[1e-");
    cut("a number's exponent alone", "1E");
    cut("in a two-byte character", "\"\xc3");
    cut("in a four-byte character", "[\"\xf0\x9f\x98");
    // The depth the parser takes, whole.
    QVERIFY(JsonValue::parse(QByteArray(1025, '[') + QByteArray(1025, ']')).isList());
    // One level more than the line above, with the brackets still balanced, so depth is the only
    // reason to refuse it.
    QVERIFY(!JsonValue::parse(QByteArray(1026, '[') + QByteArray(1026, ']')).isPresent());
    // 1025 closing brackets would still complete this.
    cut("as deep as a reply is read", QByteArray(1025, '['));

    // Whole texts, and texts with a fault before their end.
    notCut("whole", whole);
    // More digits could follow, but the text is JSON as it stands, so it is not cut.
    notCut("a whole number alone", "12");
    notCut("a whole text in blanks", " \"a\" \n");
    notCut("not JSON", "<html>Bad gateway</html>");
    notCut("more after the text", R"({"a":1}})");
    // Nothing but white space may follow the first value, so the open brace is a fault and not a
    // beginning.
    notCut("a second text begun", R"({"a":1}{)");
    notCut("a comma too many", "[1,]");
    notCut("a missing value", R"({"a":,)");
    // The bracket stands where the e of true has to come; without it, [tru would be cut.
    notCut("a literal cut and closed", "[tru]");
    notCut("a literal misspelt", "[nil");
    notCut("a leading zero", "[01");
    // Against the 1. above, which may still get its digits, the bracket here ends the number
    // without one.
    notCut("a point without digits", "[1.]");
    notCut("single quotes", "{'a'");
    notCut("a control character in a text", "[\"a\tb");
    notCut("a bad escape", R"(["\x)");
    notCut("a bad code point escape", R"(["\u00g)");
    notCut("invalid UTF-8", "[\"a\xff");
    notCut("an overlong character", "[\"\xc0\xaf");
    // The byte ed does begin valid characters, but only with 80 to 9f after it; a0 is the fault.
    notCut("an encoded surrogate", "[\"\xed\xa0\x80");
    notCut("brackets that do not match", "[1}");
    notCut("a key that is no text", "{1:");
    notCut("a form feed", "\f[1");
    // No ending can make this readable, as the limit is passed before the text stops.
    notCut("deeper than a reply is read", QByteArray(1026, '['));
}

void JsonParseTest::readsAsALoop_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("strict");
    for (const bool strict : {true, false}) {
        const QByteArray prefix = strict ? "strict: " : "lenient: ";
        const auto row = [&](const char *name, const QByteArray &json) {
            QTest::newRow((prefix + name).constData()) << json << strict;
        };
        row("records in order", R"([{"n":1,"name":"a"},{"n":2,"name":"b"},{"n":3,"name":"a"},{"n":4}])");
        // Four of the seven items are no objects. The test does not say what becomes of them, only
        // that pieces and loop treat them alike.
        row("items that are not objects", R"([{"n":1}, 2, "x", null, [], {"n":3}, {"n":5}])");
        row("the first failure of several", R"([{"n":1}, {"n":"two"}, 3, {"name":4}, {"n":5}])");
        // The records before the last one read well, perhaps in pieces of their own, and still
        // must not hide a failure at the end.
        row("a failure last", R"([{"n":1}, {"n":2}, {"n":3}, {"n":4}, {"n":[]}])");
        row("empty", "[]");
    }
}

} // namespace talvix

TALVIX_TEST(talvix::JsonParseTest);
#include "json-parse-test.moc"
