/*
 * Checks that reading a long JSON text or list in pieces changes nothing in the outcome. The table
 * tests first take the result of QJsonDocument or of a read without pieces, then run
 * JsonChunks::parse or JsonReader::readObjectList with very small pieces and compare the two. The
 * piece sizes are static settings which the tests overwrite, so cleanup has to put them back.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "core/errors.h"
#include "core/json-chunks.h"
#include "core/json-reader.h"
#include "core/text-pool.h"
#include "fixtures/test-run.h"

#include <limits>

namespace talvix {

namespace {
struct Item
{
    int n = 0;
    QString name;
    bool operator==(const Item &) const = default;
};

// The name goes through TextPool::shared, so records that repeat a name can hold one buffer, which
// piecesShareTexts checks by address. A JsonTypeError thrown while reading passes through to
// readItems.
Item readItem(const JsonReader &json)
{
    return {static_cast<int>(json.integer(QStringLiteral("n"))),
            TextPool::shared(json.text(QStringLiteral("name")))};
}

// The items of `list` read with JsonReader::readObjectList, or the failure's text.
std::pair<QList<Item>, QString> readItems(const QJsonArray &list, bool strict, qsizetype piecedFrom)
{
    JsonReader::piecedListItems = piecedFrom;
    const TextPool pool;
    try {
        return {JsonReader::readObjectList(list, readItem, strict), {}};
    } catch (const JsonTypeError &e) {
        // The text tells a failure from an empty list that was read well, whose text is empty.
        return {{}, QString::fromUtf8(e.what())};
    }
}
} // namespace

// A long reply parsed and read in pieces on every core gives what one piece would, and fails as it would.
class JsonChunksTest : public QObject
{
    Q_OBJECT

private:
    // Taken when the test object is made, before a test changes the settings, so cleanup has the
    // starting values.
    const qsizetype _pieceBytes = JsonChunks::pieceBytes;
    const qsizetype _piecedItems = JsonReader::piecedListItems;

private slots:
    // QTest calls this after each test and each data row, also when a failed QCOMPARE left the
    // test early, so a tiny piece size does not reach the next one.
    void cleanup()
    {
        JsonChunks::pieceBytes = _pieceBytes;
        JsonReader::piecedListItems = _piecedItems;
    }

    void sameAsWhole_data();
    void sameAsWhole()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, parses);
        const QJsonDocument whole = QJsonDocument::fromJson(json);
        // Checks the table itself: a row filed as parsing that Qt's parser refuses, or the other
        // way round, stops here.
        QCOMPARE(!whole.isNull(), parses);
        // The rows are short, so the pieces must be tiny to cut them: even the 12 bytes of [1, 2,
        // 3, 4] are more than a piece of 8.
        for (const qsizetype bytes : {1, 3, 8}) {
            JsonChunks::pieceBytes = bytes;
            const QJsonDocument pieces = JsonChunks::parse(json);
            QCOMPARE(pieces.isNull(), whole.isNull());
            QCOMPARE(pieces, whole);
        }
    }

    // A heavy trader's list, in pieces of the size replies are cut into.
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
        JsonChunks::pieceBytes = 64 * 1024;
        QVERIFY(json.size() > 16 * JsonChunks::pieceBytes);
        QCOMPARE(JsonChunks::parse(json), QJsonDocument(body));
        // Indented output ends with a line break, the closing brace and a line break. Without
        // these three bytes the list is complete but the outer object stays open, and that has to
        // fail the whole parse.
        QVERIFY(JsonChunks::parse(json.chopped(3)).isNull());
    }

    void readsAsALoop_data();
    void readsAsALoop()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, strict);
        const QJsonArray list = QJsonDocument::fromJson(json).array();
        // No list is as long as the largest qsizetype, so this is the read without pieces.
        const auto loop = readItems(list, strict, std::numeric_limits<qsizetype>::max());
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
        const QList<Item> items = JsonReader::readObjectList(list, readItem, true);
        QCOMPARE(items.size(), list.size());
        // constData gives addresses, so equal pointers mean one shared buffer, not just equal
        // letters. Item 0 holds the first "even" and item 1 the first "odd"; the others have to
        // point at the buffer of their kind.
        for (const Item &item : items)
            QCOMPARE(item.name.constData(),
                     items.at(item.name == QLatin1String("odd") ? 1 : 0).name.constData());
    }
};

void JsonChunksTest::sameAsWhole_data()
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
    // The raw strings keep each backslash. Two before a quote are an escaped backslash, and the
    // quote closes the text; three escape the quote too, so the text goes on.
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
    fails("list alone after a form feed", "\f[1, 2, 3]");
    fails("list alone, more after it", "[1, 2, 3] 4");
    fails("a bare word as an item", R"({"data":[1,nope,3]})");
    fails("a member without its value", R"({"data":[{"a":},1]})");
    fails("a marker's place taken by two values", R"({"data":[1,2] [3,4]})");
    // The brackets balance, so it is the 3001 levels alone that make Qt's parser refuse this.
    fails("nested too deep", "[1," + QByteArray(3000, '[') + QByteArray(3000, ']') + ",2]");
}

void JsonChunksTest::readsAsALoop_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("strict");
    for (const bool strict : {true, false}) {
        const QByteArray prefix = strict ? "strict: " : "lenient: ";
        const auto row = [&](const char *name, const QByteArray &json) {
            QTest::newRow((prefix + name).constData()) << json << strict;
        };
        row("records in order", R"([{"n":1,"name":"a"},{"n":2,"name":"b"},{"n":3,"name":"a"},{"n":4}])");
        row("items that are not objects", R"([{"n":1}, 2, "x", null, [], {"n":3}, {"n":5}])");
        // Several items can fail here, and pieces may finish in another order than they stand in,
        // yet the text has to be that of the failure the loop meets.
        row("the first failure of several", R"([{"n":1}, {"n":"two"}, 3, {"name":4}, {"n":5}])");
        row("a failure last", R"([{"n":1}, {"n":2}, {"n":3}, {"n":4}, {"n":[]}])");
        row("empty", "[]");
    }
}

} // namespace talvix

TALVIX_TEST(talvix::JsonChunksTest);
#include "json-chunks-test.moc"
