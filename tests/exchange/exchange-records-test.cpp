/*
 * Feeds JSON texts to the read functions of the exchange, trading and wallet records and compares
 * each result, flattened to one line of text, with an expected line. A data slot fills a table
 * through columns() and row(); its test slot then runs check() for every row, which looks the
 * record's name up in readers(), parses the text and either compares the shown record or expects
 * JsonTypeError. The shown() overloads build the line and nest for records that hold lists. Two
 * more tests read an order book made by the shared reply helper and send alert preferences through
 * writing and reading again.
 */
#include <QJsonDocument>
#include <QTest>

#include "core/errors.h"
#include "core/json-reader.h"
#include "core/value-history.h"
#include "exchange-replies.h"
#include "fixtures/json-reader-of.h"
#include "fixtures/test-run.h"
#include "services/exchange/exchange-models.h"
#include "services/exchange/trading-models.h"
#include "services/wallets/wallet-models.h"

#include <functional>

namespace talvix {

namespace {

// Twelve significant digits without trailing zeros: 64000.5 shows as "64000.5", 2.0 as "2", and
// the rounding noise of a double stays out of the expected texts. From 1e12 on the format changes
// to an exponent.
QString number(double value)
{
    return QString::number(value, 'g', 12);
}

// A time with its kind: Z for UTC, L for local, "-" for none.
QString time(const std::optional<QDateTime> &value)
{
    if (!value)
        return QStringLiteral("-");
    // Every kind other than UTC gets "L", so a time kept with a fixed offset would show as local
    // too. Milliseconds are written even when they are zero, which is why expected times end in
    // ".000Z" or ".000L".
    return value->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           (value->timeSpec() == Qt::UTC ? QStringLiteral("Z") : QStringLiteral("L"));
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString joined(const QStringList &parts)
{
    // Nothing is escaped and empty fields keep their place, so "m1|kestrel|kestrel||" is five
    // fields of which the last two are empty. Reordering the fields of a record breaks the
    // expected texts of its rows.
    return parts.join(QLatin1Char('|'));
}

// Every record shown as its fields in order, joined by "|"; lists by their shown items in brackets.
QString shown(const ExchangeConnection &r)
{
    return joined({r.id, r.exchange, r.exchangeName, r.label, r.apiKeyHint});
}
QString shown(const ExchangeInfo &r)
{
    return joined({r.slug, r.name});
}
QString shown(const ExchangeHolding &r)
{
    return joined({r.asset, number(r.free), number(r.locked), number(r.total), number(r.priceUsd),
                   number(r.valueUsd), r.iconUrl});
}
QString shown(const ExchangePosition &r)
{
    // Answers derived from the fields are appended with a label, here "long=", so a row also pins
    // how the record interprets its own side text, not just that the text was copied.
    return joined({r.id, r.symbol, r.side, number(r.size), number(r.entryPrice), number(r.markPrice),
                   number(r.unrealizedPnl), number(r.leverage), number(r.tp), number(r.sl),
                   QStringLiteral("long=") + flag(r.isLong())});
}
QString shown(const ExchangeOrder &r)
{
    return joined({r.orderId, r.symbol, r.side, r.type, number(r.price), number(r.qty), r.status,
                   QStringLiteral("buy=") + flag(r.isBuy())});
}
QString shown(const TransferEntry &r)
{
    return joined({r.type, r.asset, number(r.amount), r.network, r.address, r.txHash, r.status, time(r.time),
                   r.iconUrl, QStringLiteral("deposit=") + flag(r.isDeposit())});
}
QString shown(const DepositAsset &r)
{
    return joined({r.asset, r.name, r.iconUrl});
}
QString shown(const DepositNetwork &r)
{
    return joined({r.network, r.address, r.memo, number(r.minDeposit), flag(r.depositEnabled),
                   number(r.minWithdraw), number(r.fee), flag(r.withdrawEnabled)});
}
QString shown(const DepthLevel &r)
{
    return joined({number(r.price), number(r.quantity), number(r.total)});
}
QString shown(const Market &r)
{
    return joined({r.symbol, r.baseAsset, r.quoteAsset, number(r.price), number(r.change24h),
                   QString::number(r.amountPrecision), QString::number(r.pricePrecision)});
}
QString shown(const TradeHistoryEntry &r)
{
    return joined({r.symbol, r.side, r.type, number(r.price), number(r.avgPrice), number(r.qty),
                   number(r.filledQty), r.status, number(r.fee), r.feeAsset, time(r.time),
                   QStringLiteral("buy=") + flag(r.isBuy())});
}
QString shown(const PositionHistoryEntry &r)
{
    return joined({r.id, r.symbol, r.side, number(r.size), number(r.entryPrice), number(r.markPrice),
                   number(r.leverage), number(r.pnl), number(r.fee), number(r.funding), r.status,
                   time(r.openedAt), time(r.closedAt), QStringLiteral("open=") + flag(r.isOpen())});
}
QString shown(const PnlDay &r)
{
    return joined({time(r.date), number(r.pnl), QString::number(r.trades)});
}
QString shown(const LeaderboardEntry &r)
{
    return joined({QString::number(r.rank), r.username, r.avatar, number(r.pnl), number(r.pnlPercent),
                   QString::number(r.profitDays), QString::number(r.lossDays),
                   QString::number(r.tradedDays)});
}
QString shown(const TraderIdea &r)
{
    // The missing symbol shows as "-", which keeps it apart from a symbol that was sent as an
    // empty text.
    return joined({r.title, r.category, r.assetSymbol.value_or(QStringLiteral("-")),
                   QString::number(r.upvotes), QString::number(r.downvotes)});
}
QString shown(const AlertPrefs &r)
{
    return joined({flag(r.positionOpen), flag(r.positionClose), flag(r.pnlMoves), number(r.pnlStepPct),
                   flag(r.autoBreakeven), number(r.breakevenTriggerPct)});
}
QString shown(const WalletChartPoint &r)
{
    // The time is shown as milliseconds since the epoch plus a flag for its local kind, so the
    // expected text doesn't depend on the time zone of the machine that runs the test.
    return joined({QString::number(r.time.toMSecsSinceEpoch()), flag(r.time.timeSpec() == Qt::LocalTime),
                   number(r.usd)});
}

// The overloads for the item types have to stand above this template: the call inside finds
// functions of an unnamed namespace only where the template is defined, not later through the
// argument's type. Records that hold lists come below it for the same reason, as they call the
// template.
template <typename T> QString shown(const QList<T> &items)
{
    QStringList parts;
    for (const T &item : items)
        parts << QStringLiteral("[") + shown(item) + QStringLiteral("]");
    // Items follow one another without a separator, as in "[2|1|1]". An empty list becomes an
    // empty text, so "0||-" is a total of 0, no items and no time.
    return parts.join(QString());
}

QString shown(const ExchangeBalances &r)
{
    return joined({number(r.totalValueUsd), shown(r.balances), time(r.fetchedAt)});
}
QString shown(const ExchangePositions &r)
{
    return joined({number(r.totalUnrealizedPnl), shown(r.positions), time(r.fetchedAt)});
}
QString shown(const ExchangeOrders &r)
{
    return joined({shown(r.orders), time(r.fetchedAt)});
}
QString shown(const DepositAddressInfo &r)
{
    return joined({r.asset, shown(r.networks)});
}
QString shown(const OrderBook &r)
{
    return joined({r.symbol, number(r.buyPrice), number(r.sellPrice), shown(r.asks), shown(r.bids)});
}
QString shown(const TraderProfile &r)
{
    return joined({QString::number(r.rank), r.username, r.avatar, number(r.pnl), number(r.pnlPercent),
                   QString::number(r.profitDays), QString::number(r.lossDays), QString::number(r.tradedDays),
                   shown(r.daily), QString::number(r.followersCount), QString::number(r.followingCount),
                   flag(r.isFollowing), flag(r.isSelf), shown(r.recentIdeas)});
}
QString shown(const WalletChartData &r)
{
    return joined({flag(r.syncing), shown(r.points)});
}

using Reader = std::function<QString(const JsonReader &)>;

// Wraps the static read() of a record and its shown() overload into one function, so that records
// of unrelated types fit in one table. It is a different function from testing::readerOf, which
// makes a JsonReader from a JSON object.
template <typename T> Reader readerOf()
{
    // An exception from read() passes through to the caller, which is how check() sees a
    // JsonTypeError.
    return [](const JsonReader &json) { return shown(T::read(json)); };
}

// Maps the record name used in the rows to the function that reads and shows it. A new record
// needs a shown() overload and an entry here before a row can name it.
const QHash<QString, Reader> &readers()
{
    // Built on the first call and shared by all rows after that. The entry "history per market"
    // reads a connection like the one above it but shows just one derived answer, "1" or "0".
    static const QHash<QString, Reader> table{
        {QStringLiteral("connection"), readerOf<ExchangeConnection>()},
        {QStringLiteral("history per market"),
         [](const JsonReader &json) { return flag(ExchangeConnection::read(json).tradeHistoryPerMarket()); }},
        {QStringLiteral("catalog"), readerOf<ExchangeInfo>()},
        {QStringLiteral("holding"), readerOf<ExchangeHolding>()},
        {QStringLiteral("balances"), readerOf<ExchangeBalances>()},
        {QStringLiteral("position"), readerOf<ExchangePosition>()},
        {QStringLiteral("positions"), readerOf<ExchangePositions>()},
        {QStringLiteral("order"), readerOf<ExchangeOrder>()},
        {QStringLiteral("orders"), readerOf<ExchangeOrders>()},
        {QStringLiteral("transfer"), readerOf<TransferEntry>()},
        {QStringLiteral("deposit asset"), readerOf<DepositAsset>()},
        {QStringLiteral("deposit address"), readerOf<DepositAddressInfo>()},
        {QStringLiteral("network"), readerOf<DepositNetwork>()},
        {QStringLiteral("market"), readerOf<Market>()},
        {QStringLiteral("book"), readerOf<OrderBook>()},
        {QStringLiteral("level"), readerOf<DepthLevel>()},
        {QStringLiteral("trade"), readerOf<TradeHistoryEntry>()},
        {QStringLiteral("position history"), readerOf<PositionHistoryEntry>()},
        {QStringLiteral("pnl day"), readerOf<PnlDay>()},
        {QStringLiteral("leaderboard"), readerOf<LeaderboardEntry>()},
        {QStringLiteral("profile"), readerOf<TraderProfile>()},
        {QStringLiteral("idea"), readerOf<TraderIdea>()},
        {QStringLiteral("prefs"), readerOf<AlertPrefs>()},
        {QStringLiteral("chart"), readerOf<WalletChartData>()},
    };
    return table;
}

// Can't be mistaken for a shown record: the records have at least two fields and therefore contain
// a "|", and the one entry without it answers "1" or "0".
const QString kThrows = QStringLiteral("throws");

// Has to run first in each data slot, since rows can only be added to columns that exist. Names
// and types must match the QFETCH lines in check().
void columns()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // the record shown, or "throws" for JsonTypeError
}

// The JSON goes in as the raw bytes of the source, so characters such as the "…" in a key hint
// reach the parser as UTF-8. The record name is plain Latin-1 and must be a key of readers().
void row(const char *name, const char *record, const char *json, const QString &expected)
{
    QTest::newRow(name) << QString::fromLatin1(record) << QByteArray(json) << expected;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus "_data" and runs it once for every
// row added there, so a renamed slot must take its data slot along.
class ExchangeRecordsTest : public QObject
{
    Q_OBJECT

private:
    // Does the work of the three table-driven slots. The checking macros leave just this function
    // when they fail, which is enough because each slot calls it as its last step.
    static void check()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        // Proves that the row's own JSON is well formed and an object. Otherwise a typing mistake
        // in a row could look like a record refusing its input.
        QVERIFY2(doc.isObject(), qPrintable(error.errorString()));
        // An unknown name would make value() return an empty function, and calling that throws
        // std::bad_function_call instead of telling which row is wrong.
        QVERIFY(readers().contains(record));
        const JsonReader reader = JsonReader::parse(json);
        // The macro wants JsonTypeError or a type derived from it; a normal return or another kind
        // of exception fails the row.
        if (expected == kThrows)
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, readers().value(record)(reader));
        else
            QCOMPARE(readers().value(record)(reader), expected);
    }

private slots:
    // The id is lenient: "id" first, then "_id", numbers turned into text. The other texts are
    // strict: missing or null gives an empty text, any other type throws.
    void connectionRecords_data()
    {
        columns();
        row("full", "connection",
            R"({"id":"c1","exchange":"kestrel","exchangeName":"Kestrel","label":"Main","apiKeyHint":"ab…cd"})",
            QStringLiteral("c1|kestrel|Kestrel|Main|ab…cd"));
        // Without an exchangeName the slug stands in for it, hence "kestrel" twice. The missing
        // label and key hint leave the two empty fields at the end.
        row("_id, name from the slug", "connection", R"({"_id":"m1","exchange":"kestrel"})",
            QStringLiteral("m1|kestrel|kestrel||"));
        row("null id falls back to _id", "connection", R"({"id":null,"_id":"m2"})", QStringLiteral("m2||||"));
        row("number id", "connection", R"({"id":17})", QStringLiteral("17||||"));
        // With neither id nor _id the record gets the text "null" as its id instead of throwing or
        // staying empty.
        row("no id at all", "connection", R"({})", QStringLiteral("null||||"));
        row("nulls are defaults", "connection", R"({"id":"c","label":null,"apiKeyHint":null})",
            QStringLiteral("c||||"));
        row("exchange not a text", "connection", R"({"id":"c","exchange":5})", kThrows);
        row("name not a text", "connection", R"({"id":"c","exchangeName":["K"]})", kThrows);
        row("hint not a text", "connection", R"({"apiKeyHint":false})", kThrows);
        row("an exchange that lists trades market by market", "history per market",
            R"({"id":"c","exchange":"bitunix"})", QStringLiteral("1"));
        // Same record with a different exchange slug and the opposite answer from the row above:
        // the slug alone decides here whether trades are listed market by market.
        row("an exchange that lists them all", "history per market", R"({"id":"c","exchange":"kestrel"})",
            QStringLiteral("0"));
        row("catalog entry", "catalog", R"({"id":3,"slug":"kestrel","name":"Kestrel","supported":false})",
            QStringLiteral("kestrel|Kestrel"));
        // Neither the catalog's id nor its supported flag is shown, and this row proves that their
        // types aren't checked: an object and a text pass, and slug and name fall back to empty.
        row("catalog id and flag of any type", "catalog", R"({"id":{"a":1},"supported":"maybe"})",
            QStringLiteral("|"));
        row("catalog slug not a text", "catalog", R"({"slug":1})", kThrows);
    }
    void connectionRecords() { check(); }

    // Strictness differs between these records. Numbers of a holding, position or order fall back
    // to 0 when their type is wrong, totals over a list are required, and numbers of transfers and
    // networks throw on a wrong type.
    void accountRecords_data()
    {
        columns();
        row("holding", "holding",
            R"({"asset":"BTC","free":1.5,"locked":0.5,"total":2,"priceUsd":60000,"valueUsd":120000,"iconUrl":"i"})",
            QStringLiteral("BTC|1.5|0.5|2|60000|120000|i"));
        // The text "12" isn't parsed but counts as 0, as do the flag and the null, so the five
        // numbers show as "0|0|0|0|0".
        row("holding numbers of other types are 0", "holding", R"({"free":"12","locked":true,"total":null})",
            QStringLiteral("|0|0|0|0|0|"));
        row("holding asset not a text", "holding", R"({"asset":1})", kThrows);
        row("holding icon not a text", "holding", R"({"iconUrl":{}})", kThrows);
        // Unlike a holding's numbers, the total may be sent as text: "9" is read as 9, while "n/a"
        // and true throw further down. The fetch time comes out as a local time although it was
        // sent with a Z.
        row("balances", "balances",
            R"({"totalValueUsd":"9","balances":[{"asset":"ETH"}],"fetchedAt":"2024-03-05T10:00:00Z"})",
            QStringLiteral("9|[ETH|0|0|0|0|0|]|2024-03-05T10:00:00.000L"));
        // A fetch time of the wrong type counts as none and doesn't throw, and a missing list of
        // balances counts as empty. Only the total is insisted on.
        row("balances time of any type", "balances", R"({"totalValueUsd":0,"fetchedAt":20240305})",
            QStringLiteral("0||-"));
        row("balances without a total", "balances", R"({"balances":[]})", kThrows);
        row("balances total null", "balances", R"({"totalValueUsd":null,"balances":[]})", kThrows);
        row("balances total not a number", "balances", R"({"totalValueUsd":"n/a"})", kThrows);
        row("balances total a flag", "balances", R"({"totalValueUsd":true})", kThrows);
        row("balances not a list", "balances", R"({"totalValueUsd":1,"balances":{}})", kThrows);
        // One entry that isn't an object fails the whole reply. The networks of a deposit address
        // and the levels of a book skip such an entry instead.
        row("balances holding a number", "balances", R"({"totalValueUsd":1,"balances":[{"asset":"A"},1]})",
            kThrows);
        // With both ids present tradeId wins and is turned into the text "991". The side is
        // lower-cased, the unusable tp becomes 0, and the unreadable liqPrice doesn't matter.
        row("position, tradeId first", "position",
            R"({"tradeId":991,"positionId":"p","symbol":"BTCUSDT","side":"SHORT","size":1,"entryPrice":2,)"
            R"("markPrice":3,"unrealizedPnl":-1,"leverage":10,"tp":"x","sl":1.5,"liqPrice":"n/a"})",
            QStringLiteral("991|BTCUSDT|short|1|2|3|-1|10|0|1.5|long=0"));
        // "Buy" is lower-cased to "buy" and counts as long, so both ways of naming a side lead to
        // long=1.
        row("position id from positionId", "position", R"({"positionId":"p7","side":"Buy"})",
            QStringLiteral("p7||buy|0|0|0|0|0|0|0|long=1"));
        row("position without ids", "position", R"({"side":true})",
            QStringLiteral("||true|0|0|0|0|0|0|0|long=0"));
        row("position symbol not a text", "position", R"({"symbol":5})", kThrows);
        row("positions", "positions", R"({"totalUnrealizedPnl":-2.5,"positions":[]})",
            QStringLiteral("-2.5||-"));
        row("positions without a total", "positions", R"({"positions":[]})", kThrows);
        row("positions total not a number", "positions", R"({"totalUnrealizedPnl":[],"positions":[]})",
            kThrows);
        row("positions without their list", "positions", R"({"totalUnrealizedPnl":0})", kThrows);
        row("positions holding a number", "positions", R"({"totalUnrealizedPnl":0,"positions":[3]})",
            kThrows);
        // The numeric orderId and status become text, the side is lower-cased and the type keeps
        // its capitals. The quantity "2" is a text and therefore 0, and an unreadable createdAt
        // does no harm.
        row("order", "order",
            R"({"orderId":123,"symbol":"ETHUSDT","side":"LONG","type":"Limit","price":3,"qty":"2","status":7,)"
            R"("createdAt":"yesterday"})",
            QStringLiteral("123|ETHUSDT|long|Limit|3|0|7|buy=1"));
        row("order symbol not a text", "order", R"({"symbol":[]})", kThrows);
        row("orders not a list", "orders", R"({"orders":"none"})", kThrows);
        row("orders without their list", "orders", R"({"fetchedAt":"2024-03-05 10:00"})", kThrows);
        row("orders list null", "orders", R"({"orders":null})", kThrows);
        // A space instead of the T and missing seconds are both accepted, and a time without a
        // zone counts as local.
        row("orders with a fetch time", "orders", R"({"orders":[],"fetchedAt":"2024-03-05 10:00"})",
            QStringLiteral("|2024-03-05T10:00:00.000L"));
        // Here the Z survives: a transfer's time stays UTC and keeps its milliseconds, so
        // 10:00:00.250Z is shown unchanged.
        row("transfer", "transfer",
            R"({"type":"withdrawal","asset":"USDT","amount":25,"network":"TRC20","address":"T1","txHash":"h",)"
            R"("status":"completed","time":"2024-03-05T10:00:00.250Z","iconUrl":"i","explorerUrl":null})",
            QStringLiteral("withdrawal|USDT|25|TRC20|T1|h|completed|2024-03-05T10:00:00.250Z|i|deposit=0"));
        row("transfer without a type is a deposit", "transfer", R"({"time":"2024-03-05 10:00"})",
            QStringLiteral("deposit||0|||||2024-03-05T10:00:00.000L||deposit=1"));
        // The comparison with "deposit" is exact, so a type in capitals is kept as sent but gives
        // deposit=0. The unreadable time "soon" becomes no time, whereas a time that isn't a text
        // throws.
        row("transfer type in capitals", "transfer", R"({"type":"DEPOSIT","time":"soon"})",
            QStringLiteral("DEPOSIT||0|||||-||deposit=0"));
        row("transfer amount a text", "transfer", R"({"amount":"5"})", kThrows);
        row("transfer time not a text", "transfer", R"({"time":1709632800000})", kThrows);
        // The explorer link isn't part of the shown line, yet its type is checked. This row is
        // what pins that.
        row("transfer explorer link not a text", "transfer", R"({"explorerUrl":5})", kThrows);
        row("transfer status not a text", "transfer", R"({"status":1})", kThrows);
        row("deposit asset", "deposit asset", R"({"asset":"BTC","name":"Bitcoin","iconUrl":""})",
            QStringLiteral("BTC|Bitcoin|"));
        row("deposit asset name not a text", "deposit asset", R"({"name":1})", kThrows);
        // The bare 1 among the networks is skipped and the object after it is read. A flag has to
        // be a real true: the text "true" in withdrawEnabled gives the 0 at the end.
        row("deposit address, networks lenient", "deposit address",
            R"({"asset":"XRP","name":"XRP","networks":[1,{"network":"XRP","address":"r1","memo":"42",)"
            R"("minDeposit":1,"depositEnabled":true,"minWithdraw":20,"fee":0.2,"withdrawEnabled":"true"}]})",
            QStringLiteral("XRP|[XRP|r1|42|1|1|20|0.2|0]"));
        row("deposit address name not a text", "deposit address", R"({"name":4})", kThrows);
        row("deposit networks not a list", "deposit address", R"({"networks":{}})", kThrows);
        row("network defaults", "network", R"({"network":"SOL"})", QStringLiteral("SOL|||0|0|0|0|0"));
        row("network minimum a text", "network", R"({"minDeposit":"1"})", kThrows);
        row("network fee a flag", "network", R"({"fee":true})", kThrows);
        row("network memo not a text", "network", R"({"memo":42})", kThrows);
    }
    void accountRecords() { check(); }

    // In these records numbers sent as text throw instead of falling back to 0. Missing or null
    // numbers still take their defaults.
    void tradingRecords_data()
    {
        columns();
        row("market", "market",
            R"({"symbol":"BTCUSDT","baseAsset":"BTC","quoteAsset":"USDT","price":64000.5,"change24h":-1.25,)"
            R"("amountPrecision":5,"pricePrecision":2})",
            QStringLiteral("BTCUSDT|BTC|USDT|64000.5|-1.25|5|2"));
        // Missing precisions are 6 for amounts and 2 for prices, not 0. A null change counts as 0.
        row("market precision defaults", "market", R"({"symbol":"X","change24h":null})",
            QStringLiteral("X|||0|0|6|2"));
        // Fractions are cut towards zero: 3.9 gives 3 and -1.5 gives -1, where rounding down would
        // give -2.
        row("market precision truncated", "market", R"({"amountPrecision":3.9,"pricePrecision":-1.5})",
            QStringLiteral("|||0|0|3|-1"));
        row("market price a text", "market", R"({"price":"1"})", kThrows);
        row("market precision a text", "market", R"({"pricePrecision":"2"})", kThrows);
        row("market symbol not a text", "market", R"({"symbol":1})", kThrows);
        // The "x" among the asks is skipped, so one level remains. Lenient skipping covers entries
        // that aren't objects; an object with a price of the wrong type throws, as a later row
        // shows.
        row("book, levels lenient", "book",
            R"({"symbol":"BTCUSDT","buyPrice":2,"sellPrice":1,"buyQty":null,"sellQty":3,)"
            R"("asks":[{"price":2,"quantity":1,"total":1},"x"],"bids":[]})",
            QStringLiteral("BTCUSDT|2|1|[2|1|1]|"));
        // The best quantities aren't shown either, so the type check on them can be seen only
        // through a throwing row like this one.
        row("book quantity a text", "book", R"({"buyQty":"1"})", kThrows);
        row("book bids not a list", "book", R"({"bids":{}})", kThrows);
        row("book level price a text", "book", R"({"asks":[{"price":"2"}]})", kThrows);
        row("level defaults", "level", R"({})", QStringLiteral("0|0|0"));
        // A trade's side and type are upper-cased, its status is kept as sent, and an orderId of
        // any type is ignored.
        row("trade", "trade",
            R"({"orderId":{},"symbol":"ETHUSDT","side":"sell","type":"limit","price":3,"avgPrice":3.1,"qty":2,)"
            R"("filledQty":1,"status":"Filled","fee":0.01,"feeAsset":"USDT","time":"2024-03-05T10:00:00Z"})",
            QStringLiteral("ETHUSDT|SELL|LIMIT|3|3.1|2|1|Filled|0.01|USDT|2024-03-05T10:00:00.000Z|buy=0"));
        // Texts of a trade accept other types: 7 becomes "7" and true becomes "TRUE" after
        // upper-casing. A numeric time counts as none, and "BUY" gives buy=1.
        row("trade texts of any type", "trade", R"({"symbol":7,"side":"Buy","type":true,"time":1709632800})",
            QStringLiteral("7|BUY|TRUE|0|0|0|0||0||-|buy=1"));
        row("trade time without a zone", "trade", R"({"time":"2024-03-05T10:00:00"})",
            QStringLiteral("|||0|0|0|0||0||2024-03-05T10:00:00.000L|buy=0"));
        row("trade price a text", "trade", R"({"price":"3"})", kThrows);
        // An offset is converted to UTC: 08:00 at +02:00 is shown as 06:00Z. In contrast to an
        // open position, the side keeps its capitals.
        row("position history", "position history",
            R"({"positionId":"p1","symbol":"BTCUSDT","side":"Long","size":1,"entryPrice":2,"markPrice":3,)"
            R"("leverage":5,"pnl":1,"fee":0.1,"funding":-0.2,"status":"open",)"
            R"("openedAt":"2024-03-01T08:00:00+02:00","closedAt":null})",
            QStringLiteral("p1|BTCUSDT|Long|1|2|3|5|1|0.1|-0.2|open|2024-03-01T06:00:00.000Z|-|open=1"));
        row("position history closed by default", "position history", R"({"tradeId":5})",
            QStringLiteral("5|||0|0|0|0|0|0|0|closed|-|-|open=0"));
        // Only the exact text "open" counts as open, so "Open" is kept as sent and gives open=0. A
        // missing status is "closed", as the row above shows.
        row("position history status in capitals", "position history", R"({"status":"Open"})",
            QStringLiteral("|||0|0|0|0|0|0|0|Open|-|-|open=0"));
        row("position history side not a text", "position history", R"({"side":1})", kThrows);
        row("position history time not a text", "position history", R"({"openedAt":1})", kThrows);
        row("position history pnl a text", "position history", R"({"pnl":"1"})", kThrows);
        // The day becomes midnight UTC, so it doesn't shift with the machine's time zone, and 3.7
        // trades are cut to 3.
        row("pnl day", "pnl day", R"({"date":"2024-03-05","pnl":-12.5,"trades":3.7})",
            QStringLiteral("2024-03-05T00:00:00.000Z|-12.5|3"));
        // The date is the one required member of a day and must be a plain, existing calendar day.
        // A time behind it, a number, or 30 February all throw.
        row("pnl day with a time", "pnl day", R"({"date":"2024-03-05T10:00:00"})", kThrows);
        row("pnl day without a date", "pnl day", R"({"pnl":1})", kThrows);
        row("pnl day of a number", "pnl day", R"({"date":20240305})", kThrows);
        row("pnl day that does not exist", "pnl day", R"({"date":"2024-02-30"})", kThrows);
        row("pnl day trades a text", "pnl day", R"({"date":"2024-03-05","trades":"3"})", kThrows);
    }
    void tradingRecords() { check(); }

    void rankingRecords_data()
    {
        columns();
        // Counts are whole numbers, so 14.9 traded days are cut to 14, while the profit and its
        // percentage keep their fractions.
        row("leaderboard entry", "leaderboard",
            R"({"rank":1,"username":"quantqueen","avatar":"f1","pnl":1200.5,"pnlPercent":4.2,"profitDays":10,)"
            R"("lossDays":4,"tradedDays":14.9})",
            QStringLiteral("1|quantqueen|f1|1200.5|4.2|10|4|14"));
        row("leaderboard anonymous", "leaderboard", R"({"username":null})",
            QStringLiteral("0|anonymous||0|0|0|0|0"));
        row("leaderboard rank a text", "leaderboard", R"({"rank":"1"})", kThrows);
        row("leaderboard avatar not a text", "leaderboard", R"({"avatar":7})", kThrows);
        // The bare 1 in daily and the "y" in recentIdeas are skipped. isFollowing was sent as the
        // text "true" and stays 0, isSelf is a real true and gives 1, and the idea without a
        // symbol shows "-".
        row("profile", "profile",
            R"({"username":"luna","rank":2,"daily":[1,{"date":"2024-03-05","pnl":5,"trades":1}],)"
            R"("followersCount":10,"followingCount":3,"isFollowing":"true","isSelf":true,)"
            R"("recentIdeas":[{"title":"T","category":"Feature","upvotes":3,"id":9,"createdAt":"x"},"y"]})",
            QStringLiteral("2|luna||0|0|0|0|0|[2024-03-05T00:00:00.000Z|5|1]|10|3|0|1|[T|Feature|-|3|0]"));
        row("profile defaults", "profile", R"({})", QStringLiteral("0|anonymous||0|0|0|0|0||0|0|0|0|"));
        // Skipping covers entries that aren't objects. A day that is an object but has an
        // unreadable date fails the whole profile.
        row("profile day with a bad date", "profile", R"({"daily":[{"date":"March"}]})", kThrows);
        row("profile daily not a list", "profile", R"({"daily":{}})", kThrows);
        row("profile followers a text", "profile", R"({"followersCount":"1"})", kThrows);
        row("idea with a symbol", "idea", R"({"title":"T","assetSymbol":"SOL","downvotes":2})",
            QStringLiteral("T||SOL|0|2"));
        row("idea symbol not a text", "idea", R"({"assetSymbol":5})", kThrows);
        row("idea votes a text", "idea", R"({"upvotes":"3"})", kThrows);
        // The defaults aren't all zero: the three notices are on, the step is 5 percent, automatic
        // breakeven is off and its trigger is 1 percent.
        row("prefs defaults", "prefs", R"({})", QStringLiteral("1|1|1|5|0|1"));
        row("prefs", "prefs",
            R"({"positionOpen":false,"positionClose":true,"pnlMoves":false,"pnlStepPct":2.5,)"
            R"("autoBreakeven":true,"breakevenTriggerPct":0.5})",
            QStringLiteral("0|1|0|2.5|1|0.5"));
        // A percentage of the wrong type falls back to its default, 5 and 1, and not to 0. The
        // flags are stricter and throw, as the next two rows show.
        row("prefs percentages of other types", "prefs", R"({"pnlStepPct":"3","breakevenTriggerPct":null})",
            QStringLiteral("1|1|1|5|0|1"));
        row("prefs flag a text", "prefs", R"({"positionOpen":"true"})", kThrows);
        row("prefs flag a number", "prefs", R"({"autoBreakeven":1})", kThrows);
        // The fraction of the time in milliseconds is cut off, the bare 2 is skipped, and a point
        // without a time lies at the epoch with value 0, shown as "[0|1|0]".
        row("chart", "chart",
            R"({"type":"1w","syncing":true,"points":[{"t":1709632800000.7,"usd":10.5},2,{"usd":null}]})",
            QStringLiteral("1|[1709632800000|1|10.5][0|1|0]"));
        row("chart syncing only when true", "chart", R"({"syncing":"true","type":null})",
            QStringLiteral("0|"));
        row("chart value a text", "chart", R"({"points":[{"usd":"1"}]})", kThrows);
        row("chart time a text", "chart", R"({"points":[{"t":"1"}]})", kThrows);
        row("chart points not a list", "chart", R"({"points":{}})", kThrows);
        row("chart type not a text", "chart", R"({"type":5})", kThrows);
    }
    void rankingRecords() { check(); }

    // Ties the reply helper shared with the screen tests to the record that has to read it, so a
    // change to one of them that the other can't follow shows here.
    void bookParse()
    {
        const OrderBook book =
            OrderBook::read(testing::readerOf(bookJson(QStringLiteral("BTCUSDT"), 50010, 49990)));
        QCOMPARE(book.symbol, QStringLiteral("BTCUSDT"));
        QCOMPARE(book.buyPrice, 50010.0);
        QCOMPARE(book.sellPrice, 49990.0);
        QCOMPARE(book.asks.size(), 12);
        // Bids go down by 1 a level from 49990, so the third one is 49988. Each level adds 0.2 to
        // the running total, which makes 0.2 * 3 there.
        QCOMPARE(book.bids.at(2).price, 49988.0);
        QCOMPARE(book.bids.at(2).total, 0.2 * 3);
    }

    void alertPrefsWriteAllSixMembers()
    {
        // The percentages differ from the defaults 5 and 1, so one that got lost on the way out
        // would come back as its default and be noticed.
        const AlertPrefs prefs{false, true, false, 2.5, true, 0.75};
        const QJsonObject json = prefs.toJson();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and says
        // nothing about the order of writing. Comparing the whole list also catches a member too
        // many.
        QCOMPARE(json.keys(),
                 (QStringList{QStringLiteral("autoBreakeven"), QStringLiteral("breakevenTriggerPct"),
                              QStringLiteral("pnlMoves"), QStringLiteral("pnlStepPct"),
                              QStringLiteral("positionClose"), QStringLiteral("positionOpen")}));
        QCOMPARE(shown(AlertPrefs::read(testing::readerOf(json))), shown(prefs));
        // The JSON types are checked by themselves because the reader treats them differently: a
        // percentage written as text would quietly be read as its default, and a flag written as a
        // number would throw.
        QVERIFY(json.value(QStringLiteral("pnlStepPct")).isDouble());
        QVERIFY(json.value(QStringLiteral("autoBreakeven")).isBool());
    }
};

} // namespace talvix

// The class has Q_OBJECT in a .cpp file, so the moc output included below is needed for its slots
// to be found and for the program to link.
TALVIX_TEST(talvix::ExchangeRecordsTest);

#include "exchange-records-test.moc"
