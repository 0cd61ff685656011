/*
 * Runs a table of JSON bodies through the readings of ApiReply and compares one text per row.
 * reads_data() fills the table with a reading's name, a body and the expected text; reads() then
 * runs for each row, wraps the body in an ApiReply, finds the reading by its name in readings()
 * and turns the result, or a JsonTypeError, into text. Probe and the helpers flatten records into
 * joined strings, so a change to their member order or separators also changes the expected
 * constants and the rows that patch them.
 */
#include <QDateTime>
#include <QTest>

#include "core/errors.h"
#include "core/json-reader.h"
#include "core/record-page.h"
#include "fixtures/test-run.h"
#include "services/api-client.h"
#include "services/exchange/trading-models.h"

#include <functional>
#include <optional>

namespace talvix {

namespace {

// Seventeen significant digits tell any two different doubles apart, so a value off by its last
// bit fails the row. The price -2.5e-3 therefore shows as -0.0025000000000000001, while 2.5, which
// a double holds exactly, stays 2.5.
QString numberText(double value)
{
    return QString::number(value, 'g', 17);
}

// An absent time becomes the word "none", so it can't be mistaken for a time that was read.
// Milliseconds are always written: 14:30:15Z shows as 14:30:15.000Z.
QString timeText(const std::optional<QDateTime> &time)
{
    return time ? time->toString(Qt::ISODateWithMs) : QStringLiteral("none");
}

// A record that reads a member by every rule, in this order, so a failure names the first rule that refused.
struct Probe
{
    QString text;

    static Probe read(const JsonReader &json)
    {
        // Reads one element of "items". The lenient list drops what is not an object before this
        // runs, so [{"n":1},2,{"n":3}] gives "1,3".
        const auto n = [](const JsonReader &item) {
            return QString::number(item.integer(QStringLiteral("n")));
        };
        // Elements of a braced list are evaluated from left to right, which is what fixes the
        // order of the reads. With function arguments the order would be open, and the row where
        // both name and price are wrong could report either one.
        const QStringList parts{
            json.anyAsText(json.pick({"id", "_id"}), QStringLiteral("no id")),
            json.text(QStringLiteral("name"), QStringLiteral("no name")),
            QString::number(json.line(QStringLiteral("name")).size()),
            numberText(json.number(QStringLiteral("price"))),
            QString::number(json.integer(QStringLiteral("count"))),
            numberText(json.money(QStringLiteral("amount"))),
            numberText(json.figureOr0(QStringLiteral("share"))),
            json.flag(QStringLiteral("on")) ? QStringLiteral("on") : QStringLiteral("off"),
            timeText(json.timeAsSent(QStringLiteral("at"))),
            json.anyAsText(QStringLiteral("any"), QStringLiteral("no any")),
            json.objectOrEmpty(QStringLiteral("inner"))
                .text(QStringLiteral("name"), QStringLiteral("no inner")),
            json.objectListLenient(QStringLiteral("items"), n).join(QLatin1Char(',')),
        };
        return {parts.join(QLatin1Char('|'))};
    }
};

// One position per line of fields split by spaces, positions split by semicolons. The order of the
// fields must match the text expected by the "positions" row.
QString positions(const QList<PositionHistoryEntry> &entries)
{
    QStringList lines;
    for (const PositionHistoryEntry &e : entries)
        lines << QStringList{e.id,
                             e.symbol,
                             e.side,
                             numberText(e.size),
                             numberText(e.pnl),
                             e.status,
                             timeText(e.closedAt)}
                     .join(QLatin1Char(' '));
    return lines.join(QLatin1Char(';'));
}

QString probes(const QList<Probe> &list)
{
    QStringList texts;
    for (const Probe &probe : list)
        texts << probe.text;
    return texts.join(QLatin1Char(';'));
}

// Each way the app reads a reply's body, named; what it read as one text.
const QMap<QString, std::function<QString(const ApiReply &)>> &readings()
{
    static const QMap<QString, std::function<QString(const ApiReply &)>> ways{
        {QStringLiteral("positions"),
         [](const ApiReply &r) {
             // Through this reading one item that is not an object fails the whole list, unlike
             // the lenient list in Probe, which skips it.
             return positions(JsonReader::readObjectList(r.dataList(), PositionHistoryEntry::read, true));
         }},
        {QStringLiteral("data object"), [](const ApiReply &r) { return Probe::read(r.dataObject()).text; }},
        {QStringLiteral("payload"), [](const ApiReply &r) { return Probe::read(r.payload()).text; }},
        {QStringLiteral("page"),
         [](const ApiReply &r) {
             // The 3 is the page number taken when the body gives none: the "page" row expects "3
             // of 6", while the row whose body says "page":1 expects "1 of 1".
             const RecordPage<Probe> page = RecordPage<Probe>::read(r.bodyObject(), 3);
             // The probes' text goes in last, so a percent sign with a digit in it can't be taken
             // for a place still to be filled.
             return QStringLiteral("%1 of %2, %3 in all: %4")
                 .arg(page.page)
                 .arg(page.pages)
                 .arg(page.total)
                 .arg(probes(page.data));
         }},
        {QStringLiteral("figure"),
         [](const ApiReply &r) { return numberText(r.bodyObject().figure(QStringLiteral("total"))); }},
        {QStringLiteral("counted"),
         [](const ApiReply &r) {
             return probes(r.dataObject().countedObjectList(QStringLiteral("open"), Probe::read));
         }},
        {QStringLiteral("message"), [](const ApiReply &r) { return r.message(QStringLiteral("fallback")); }},
        {QStringLiteral("first line"),
         [](const ApiReply &r) { return r.firstLine(QStringLiteral("fallback")); }},
        {QStringLiteral("message text"),
         [](const ApiReply &r) { return r.messageText().value_or(QStringLiteral("none")); }},
        {QStringLiteral("non-empty message"),
         [](const ApiReply &r) { return r.nonEmptyMessage(QStringLiteral("fallback")); }},
    };
    return ways;
}

// Wraps `inner` in `depth` lists: nested(2, "1") gives [[1]].
QByteArray nested(int depth, const QByteArray &inner)
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// A probe member whose value is `json`, in a body whose `data` is the probe.
QByteArray probeWith(const QByteArray &member, const QByteArray &json)
{
    return "{\"data\":{\"" + member + "\":" + json + "}}";
}

// The two records differ on purpose: the first has a tradeId and no status, and is expected to
// read as "closed"; the second has a numeric positionId, expected as the text 77, and no closing
// time.
const QByteArray kPositions = R"({"data":[
    {"tradeId":"t1","symbol":"BTCUSDT","side":"LONG","size":0.5,"pnl":-12.25,"closedAt":"2024-03-05T14:30:15Z"},
    {"positionId":77,"symbol":"ETHUSDT","side":"SHORT","size":2,"pnl":3,"status":"open"}]})";
// Covers the conversions of each rule: the id is found under its second name, the count 3.9 is cut
// to 3, amount and share are numbers sent as texts, and the time at +02:00 is expected in UTC, two
// hours earlier.
const QByteArray kProbe = R"({"data":{"_id":"p1","name":"Main","price":2.5,"count":3.9,"amount":"12.5",
    "share":"7","on":true,"at":"2024-03-05T14:30:15.123+02:00","any":false,"inner":{"name":"in"},
    "items":[{"n":1},2,{"n":3}]}})";
const QString kProbeRead = QStringLiteral("p1|Main|4|2.5|3|12.5|7|on|2024-03-05T12:30:15.123Z|false|in|1,3");
// The five zeros are, in order, the length of the name, price, count, amount and share; the
// closing bar stands before an empty list of items. Rows below replace parts of this text by
// pattern, so a new member in Probe::read means adjusting those patterns too.
const QString kEmptyProbe = QStringLiteral("no id|no name|0|0|0|0|0|off|none|no any|no inner|");

} // namespace

// Every shape of reply the app reads, right and wrong, cut and deeply nested, with every kind of text and
// number: the records read, or the failure told.
class ReplyReaderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: the one ending in _data runs first, and reads() is then
    // called once for each row it added.
    void reads_data();
    void reads();
};

void ReplyReaderTest::reads_data()
{
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // `reading` must be a key of readings(). Another name would give an empty function there, and
    // calling that throws an exception reads() doesn't catch.
    const auto row = [](const char *name, const char *reading, const QByteArray &body,
                        const QString &expected) {
        QTest::newRow(name) << QString::fromLatin1(reading) << body << expected;
    };
    // Builds the text reads() makes of a JsonTypeError. The key is mostly a member's name, but
    // "list item" stands for an element of a list and "reply" for the body as a whole.
    const auto fails = [](const char *key, const char *expected) {
        return QStringLiteral("fails: \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected));
    };

    // The shapes read.
    row("positions", "positions", kPositions,
        QStringLiteral("t1 BTCUSDT LONG 0.5 -12.25 closed 2024-03-05T14:30:15.000Z;"
                       "77 ETHUSDT SHORT 2 3 open none"));
    row("positions, none", "positions", R"({"data":[]})", QString());
    row("probe in data", "data object", kProbe, kProbeRead);
    row("probe, all missing", "data object", R"({"data":{}})", kEmptyProbe);
    row("probe, all null", "data object",
        R"({"data":{"id":null,"name":null,"price":null,"count":null,"amount":null,"share":null,"on":null,
            "at":null,"any":null,"inner":null,"items":null}})",
        kEmptyProbe);
    row("payload in data", "payload", kProbe, kProbeRead);
    // With "data" null the payload is the body itself, so the name is found at the top level.
    row("payload in the body", "payload", R"({"name":"Main","data":null})",
        QStringLiteral("no id|Main|4|0|0|0|0|off|none|no any|no inner|"));
    // The first five characters of kEmptyProbe are "no id"; mid(5) drops them, and the ids 1 and 2
    // take their place. Both %1 are filled by the one arg() call.
    row("page", "page", R"({"data":[{"id":1},{"id":2}],"total":12,"pages":6})",
        QStringLiteral("3 of 6, 12 in all: 1%1;2%1").arg(kEmptyProbe.mid(5)));
    row("page, numbers given", "page", R"({"data":[],"total":0,"page":1,"pages":1})",
        QStringLiteral("1 of 1, 0 in all: "));
    row("figure, number", "figure", R"({"total":1234.5})", QStringLiteral("1234.5"));
    row("figure, text", "figure", R"({"total":" -7.25 "})", QStringLiteral("-7.25"));
    row("counted list", "counted", R"({"data":{"open":[{"id":"a"}]}})",
        QLatin1Char('a') + kEmptyProbe.mid(5));
    row("message, text", "message", R"({"message":"Not allowed"})", QStringLiteral("Not allowed"));
    row("message, lines", "message", R"({"message":["one",2,true]})", QStringLiteral("one\n2\ntrue"));
    // An empty message is an answer of its own here and is kept, whereas the first line and the
    // non-empty message give the fallback for the same body.
    row("message, empty", "message", R"({"message":""})", QString());
    row("message, a number", "message", R"({"message":5})", QStringLiteral("fallback"));
    row("message, body a list", "message", R"(["message"])", QStringLiteral("fallback"));
    row("message, not JSON", "message", "<html>Bad gateway</html>", QStringLiteral("fallback"));
    row("message, empty body", "message", "", QStringLiteral("fallback"));
    row("first line of lines", "first line", R"({"message":["one","two"]})", QStringLiteral("one"));
    row("first line, empty list", "first line", R"({"message":[]})", QStringLiteral("fallback"));
    row("first line, empty text", "first line", R"({"message":""})", QStringLiteral("fallback"));
    row("message text", "message text", R"({"message":"Taken"})", QStringLiteral("Taken"));
    // Only a single text counts for this reading; a list, even of one text, gives none, though
    // message() would join its lines.
    row("message text, lines", "message text", R"({"message":["Taken"]})", QStringLiteral("none"));
    row("non-empty message, empty", "non-empty message", R"({"message":""})", QStringLiteral("fallback"));
    row("non-empty message", "non-empty message", R"({"message":"Slow down"})", QStringLiteral("Slow down"));

    // Wrong shapes: refused, the first rule that refuses named.
    row("data an object, list read", "positions", R"({"data":{"a":1}})", fails("data", "a list"));
    row("data missing, list read", "positions", R"({"items":[]})", fails("data", "a list"));
    row("data null, list read", "positions", R"({"data":null})", fails("data", "a list"));
    row("body a list, list read", "positions", R"([{"symbol":"BTCUSDT"}])", fails("data", "a list"));
    row("an item not an object, strict", "positions", R"({"data":[{"symbol":"BTCUSDT"},3]})",
        fails("list item", "an object"));
    row("a field of the wrong type", "positions", R"({"data":[{"symbol":"BTCUSDT","size":"big"}]})",
        fails("size", "a number"));
    row("a time that is no text", "positions", R"({"data":[{"closedAt":1709649015}]})",
        fails("closedAt", "a text"));
    // Replacing the closing braces adds a second wrong member, giving
    // {"data":{"name":5,"price":"x"}}. Probe reads the name before the price, so the name is the
    // one reported.
    row("the first failure of a record", "data object",
        probeWith("name", "5").replace("}}", R"(,"price":"x"}})"), fails("name", "a text"));
    row("the first failing record", "positions", R"({"data":[{"size":"a"},{"pnl":"b"}]})",
        fails("size", "a number"));
    row("data a list, object read", "data object", R"({"data":[]})", fails("data", "an object"));
    row("data a text, object read", "data object", R"({"data":"x"})", fails("data", "an object"));
    row("body a list, payload", "payload", R"([1,2])", fails("data", "an object"));
    row("body a text, page", "page", R"("data")", fails("reply", "an object"));
    row("page without data", "page", R"({"total":3})", fails("data", "a list"));
    row("page, data an object", "page", R"({"data":{}})", fails("data", "a list"));
    row("figure missing", "figure", R"({})", fails("total", "a number"));
    // 1e300 is valid JSON and fits a double, so the refusal comes from the rule for figures. The
    // plain number rule accepts even the largest double, as a price row below shows.
    row("figure past real", "figure", R"({"total":1e300})", fails("total", "a number"));
    row("counted list missing", "counted", R"({"data":{}})", fails("open", "a list"));
    row("counted list, an item no object", "counted", R"({"data":{"open":[{},1]}})",
        fails("list item", "an object"));
    row("a list in place of an object member", "data object", probeWith("items", R"({"n":1})"),
        fails("items", "a list"));
    // A flag of the wrong type reads as off and does not fail, unlike the wrong types in the rows
    // above.
    row("a flag is not read from a text", "data object", probeWith("on", R"("true")"), kEmptyProbe);

    // Bodies cut short or not JSON: nothing of them is read.
    const QByteArray cutAt[] = {kPositions.left(1), kPositions.left(40),
                                kPositions.left(kPositions.size() - 1),
                                kPositions.left(kPositions.indexOf("-12.2") + 2)};
    int cut = 0;
    // The four cuts keep only the first brace, end inside the first record, lose just the last
    // brace, and stop after "-1", which would still be a number by itself. None may yield the
    // records before the cut. The counter gives each row its own name.
    for (const QByteArray &body : cutAt)
        row(QByteArray("positions cut, ").append(QByteArray::number(++cut)).constData(), "positions", body,
            fails("data", "a list"));
    row("probe cut in a text", "data object", kProbe.left(kProbe.indexOf("Main") + 2),
        fails("data", "an object"));
    // The same kind of broken body is reported by where the reading starts: "reply" for the whole
    // body, "data" for the object or list in it, and no failure but the fallback for a message.
    row("page cut", "page", R"({"data":[{"id":1},)", fails("reply", "an object"));
    row("empty body", "data object", "", fails("data", "an object"));
    row("trailing garbage", "data object", kProbe + "x", fails("data", "an object"));
    row("two documents", "data object", kProbe + kProbe, fails("data", "an object"));
    row("a comment", "data object", "/* */" + kProbe, fails("data", "an object"));
    row("single quotes", "message", "{'message':'x'}", QStringLiteral("fallback"));
    row("a control character in a text", "message", "{\"message\":\"a\tb\"}", QStringLiteral("fallback"));
    row("a lone surrogate escaped", "message", R"({"message":"a\ud800"})", QStringLiteral("fallback"));
    // The bad number is in a member that is not read, yet the message is lost too, because the
    // body is parsed as a whole before anything is taken from it.
    row("a number without digits after its point", "message", R"({"message":"x","n":1.})",
        QStringLiteral("fallback"));
    // This is 2 to the power of 64. The smaller 9223372036854775808 is past the signed range as
    // well, but a price row below expects it to be read as a double.
    row("an integer past 64 bits", "message", R"({"message":"x","n":18446744073709551616})",
        QStringLiteral("fallback"));
    row("invalid UTF-8", "message", "{\"message\":\"a\xff\"}", QStringLiteral("fallback"));

    // Nesting: as deep as a reader allows, and one deeper.
    row("nested, deepest read", "data object", probeWith("any", nested(1022, "1")),
        QStringLiteral("no id|no name|0|0|0|0|0|off|none|%1|no inner|")
            .arg(QString::fromLatin1(nested(1022, "1"))));
    // Qt's JSON parser stops at 1024 levels. The body and its data object take two, so 1022 lists
    // just fit and 1023 do not.
    row("nested, one too deep", "data object", probeWith("any", nested(1023, "1")),
        fails("data", "an object"));
    // Each brace becomes {"a": and so opens one level. The outer object is one more, hence the
    // extra closing brace and the limit of 1023 here against 1022 for the lists above.
    const auto objectsDeep = [](int depth) {
        return R"({"message":"read","deep":)" + QByteArray(depth, '{').replace("{", R"({"a":)") + '1' +
               QByteArray(depth + 1, '}');
    };
    row("nested objects, deepest read", "message", objectsDeep(1023), QStringLiteral("read"));
    row("nested objects, one too deep", "message", objectsDeep(1024), QStringLiteral("fallback"));

    // Texts with escapes and characters beyond the basic plane.
    const auto named = [&](const char *name, const QByteArray &json, const QString &read) {
        // Swaps in the name and its length together. The length counts UTF-16 units, so the emoji
        // with "!" makes 3, and line() is expected to keep the length of the text even where that
        // holds line breaks, as the 12 units of "escapes" do.
        row(name, "data object", probeWith("name", json),
            QString(kEmptyProbe)
                .replace(QLatin1String("no name|0"), read + '|' + QString::number(read.size())));
    };
    named("escapes", R"("a\"b\\c\/d\n\t\r\b\f")", QStringLiteral("a\"b\\c/d\n\t\r\b\f"));
    named("escaped letters", R"("\u00e9\u4e2d")", QStringLiteral("é中"));
    named("an escaped pair", R"("\ud83d\ude00!")", QStringLiteral("😀!"));
    named("characters as sent", "\"é中😀\"", QStringLiteral("é中😀"));
    // The length is given because the conversion would otherwise end at the nul and expect just
    // "a".
    named("an escaped nul", R"("a\u0000b")", QString::fromUtf16(u"a\0b", 3));
    named("empty", R"("")", QString());

    // Numbers at the edges.
    const auto priced = [&](const char *name, const QByteArray &json, const QString &price) {
        // The first zero is the length of the name and the second the price. The pattern starts at
        // "no name" because "0|0|" alone would also match the columns after it.
        row(name, "data object", probeWith("price", json),
            QString(kEmptyProbe)
                .replace(QLatin1String("no name|0|0|"), QLatin1String("no name|0|") + price + '|'));
    };
    priced("zero", "0", QStringLiteral("0"));
    priced("minus zero", "-0", QStringLiteral("0"));
    priced("exponent", "1E2", QStringLiteral("100"));
    priced("negative exponent", "-2.5e-3", QStringLiteral("-0.0025000000000000001"));
    priced("largest double", "1.7976931348623157e308", QStringLiteral("1.7976931348623157e+308"));
    priced("smallest double", "5e-324", QStringLiteral("4.9406564584124654e-324"));
    // A double can't hold this value; the nearest one is 2 to the power of 63, so this row and the
    // unsigned one below expect the same text.
    priced("largest 64-bit integer", "9223372036854775807", QStringLiteral("9.2233720368547758e+18"));
    priced("smallest 64-bit integer", "-9223372036854775808", QStringLiteral("-9.2233720368547758e+18"));
    priced("past 64-bit, unsigned", "9223372036854775808", QStringLiteral("9.2233720368547758e+18"));
    row("a number too large", "data object", probeWith("price", "1e400"), fails("data", "an object"));
    row("a leading zero", "data object", probeWith("price", "01"), fails("data", "an object"));
    const auto anyAs = [&](const char *name, const QByteArray &json, const QString &text) {
        row(name, "data object", probeWith("any", json),
            QString(kEmptyProbe).replace(QLatin1String("no any"), text));
    };
    // 2 to the power of 53, plus one: the first whole number a double can't hold. The exact digits
    // show that the id did not pass through a double on its way to text.
    anyAs("an id past a double's digits", "9007199254740993", QStringLiteral("9007199254740993"));
    // These are the shortest digits of the nearest double, filled up with zeros, not the digits
    // sent.
    anyAs("the largest 64-bit id", "9223372036854775807", QStringLiteral("9223372036854776000"));
    anyAs("a negative id", "-42", QStringLiteral("-42"));
    anyAs("a whole number with a point", "42.0", QStringLiteral("42"));
    // The text is the short form, not the seventeen digits of numberText(), which would give
    // 0.10000000000000001.
    anyAs("a fraction", "0.1", QStringLiteral("0.1"));
    anyAs("a list", R"([1,"a",null])", QStringLiteral("[1,\"a\",null]"));
    anyAs("an object", R"({"a":1,"b":[true]})", QStringLiteral("{\"a\":1,\"b\":[true]}"));
    // The count is held at 9200000000000000000, a little under the largest 64-bit integer, since
    // converting 1e300 directly to an integer type is undefined in C++. The zeros before it are
    // the length of the name and the price.
    row("counts truncated at the 64-bit edge", "data object", probeWith("count", "1e300"),
        QString(kEmptyProbe)
            .replace(QLatin1String("no name|0|0|0|"), QLatin1String("no name|0|0|9200000000000000000|")));

    // A member given twice: the last one counts.
    row("a member twice", "data object", R"({"data":{"name":"first","name":"second"}})",
        QString(kEmptyProbe).replace(QLatin1String("no name|0"), QLatin1String("second|6")));
}

void ReplyReaderTest::reads()
{
    QFETCH(QString, reading);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // Whole, by the length it announced: what is cut short here is cut by the service.
    const ApiReply reply{.status = 200, .body = body, .lengthAnnounced = true};

    // Set only once a reading has returned or failed, so a record that fails halfway leaves no
    // partial text to compare.
    QString read;
    try {
        read = readings().value(reading)(reply);
    } catch (const JsonTypeError &e) {
        read = QStringLiteral("fails: ") + QString::fromUtf8(e.what());
    }
    QCOMPARE(read, expected);
}

} // namespace talvix

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file,
// and its generated code must see that definition.
TALVIX_TEST(talvix::ReplyReaderTest);
#include "reply-reader-test.moc"
