#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "core/errors.h"
#include "core/json-reader.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/account/auth.service.h"
#include "services/wallets/wallet-send.h"
#include "services/wallets/wallet.service.h"
#include "stand-in.h"
#include "state/api-config.h"

using namespace talvix;
using standin::Reply;

namespace {
// Must stay above kRoutes, which builds its paths from it while statics are initialised; within
// one file that happens in order of definition.
const QString kWallets = QStringLiteral("/api/3005/web3/wallets");

// readAs calls this inside its try block, so a JsonTypeError raised while parsing would also come
// out as "throws".
JsonReader object(const QByteArray &json)
{
    return JsonReader::parse(json);
}

// Keeps an absent number apart from 0 in the expected texts: no block number prints "none", block
// 0 would print "0".
QString opt(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

// A record read from JSON, its fields in one line; "throws" when the reader refuses it.
QString readAs(const QString &record, const QByteArray &json)
{
    // Only JsonTypeError becomes "throws". Another kind of exception leaves this function and is
    // not mistaken for a refused record.
    try {
        const JsonReader in = object(json);
        // The first five parts are stored fields, the last two are worked out from them. Printing
        // both shows where they differ: with network "BASE" and label "" the label part stays
        // empty, while displayName() gives "BASE wallet". An absent label prints "none", so it
        // can't be confused with an empty one.
        if (record == QLatin1String("Wallet")) {
            const Wallet w = Wallet::read(in);
            return QStringList{w.id,
                               w.network,
                               w.address,
                               w.label.value_or(QStringLiteral("none")),
                               w.origin,
                               w.displayName(),
                               w.isCustodial() ? QStringLiteral("custodial") : QStringLiteral("watch")}
                .join(QLatin1Char('|'));
        }
        // The amount is taken from amount() and not from a raw field, so these rows also cover the
        // choice between "valueDecimal" and "value" and the trimming of zeros.
        if (record == QLatin1String("WalletTransaction")) {
            const WalletTransaction t = WalletTransaction::read(in);
            return QStringList{t.txHash,   t.direction,        t.tokenSymbol,
                               t.amount(), opt(t.blockNumber), opt(t.blockTimestamp)}
                .join(QLatin1Char('|'));
        }
        // A bool passed to arg() prints as 1 or 0, so the last part is 1 when isUp() holds. The
        // doubles print in their short form: 7.0 gives "7".
        if (record == QLatin1String("WalletSummary")) {
            const WalletSummary s = WalletSummary::read(in);
            return QStringLiteral("%1|%2|%3|%4")
                .arg(s.totalUsd)
                .arg(s.assetCount)
                .arg(s.walletCount)
                .arg(s.isUp());
        }
        if (record == QLatin1String("AssetBalance")) {
            const AssetBalance b = AssetBalance::read(in);
            return QStringLiteral("%1|%2|%3|%4").arg(b.symbol).arg(b.isNative).arg(b.amount).arg(b.valueUsd);
        }
        // One wallet prints as its display name and its number of balances, as in "BSC wallet:1".
        // With no wallets the join is empty and the line ends in the bar, as in "12.5|".
        if (record == QLatin1String("AllWalletBalances")) {
            const AllWalletBalances all = AllWalletBalances::read(in);
            QStringList wallets;
            for (const WalletBalances &w : all.wallets)
                wallets << QStringLiteral("%1:%2").arg(w.displayName()).arg(w.balances.size());
            return QStringLiteral("%1|%2").arg(all.totalUsd).arg(wallets.join(QLatin1Char(',')));
        }
        if (record == QLatin1String("HeldAsset")) {
            const HeldAsset a = HeldAsset::read(in);
            return QStringLiteral("%1|%2|%3|%4")
                .arg(a.symbol, a.name, a.networks.join(QLatin1Char(',')))
                .arg(a.priceUsd);
        }
        // Points print as usd@milliseconds, joined by commas, so both the order and the number of
        // points that survived reading show up in one comparison.
        if (record == QLatin1String("WalletChartData")) {
            const WalletChartData c = WalletChartData::read(in);
            QStringList points;
            for (const WalletChartPoint &p : c.points)
                points << QStringLiteral("%1@%2").arg(p.usd).arg(p.time.toMSecsSinceEpoch());
            return QStringLiteral("%1|%2").arg(c.syncing).arg(points.join(QLatin1Char(',')));
        }
        // The two flags are printed side by side because they are separate questions: an
        // allocation can be empty with dust ("0|1|1") or without it ("0|1|0").
        if (record == QLatin1String("WalletAllocation")) {
            const WalletAllocation a = WalletAllocation::read(in);
            return QStringLiteral("%1|%2|%3").arg(a.segments.size()).arg(a.isEmpty()).arg(a.isOnlyDust());
        }
        if (record == QLatin1String("NetworkInfo")) {
            const NetworkInfo n = NetworkInfo::read(in);
            return QStringList{n.network, n.nativeSymbol, n.addressType}.join(QLatin1Char('|'));
        }
        if (record == QLatin1String("SendAsset")) {
            const SendAsset s = SendAsset::read(in);
            return QStringLiteral("%1|%2|%3").arg(s.network, s.symbol).arg(s.isNative);
        }
    } catch (const JsonTypeError &) {
        return QStringLiteral("throws");
    }
    // No row expects this text, so a record name that matches no branch above fails its row.
    return QStringLiteral("unknown record");
}

// A wallet call's outcome: "ok" or a count for a value, else "error:<text>" and the failure's kind.
struct Outcome
{
    QString line;
    // Empty on success. Comparing it with a kind therefore proves both that the call failed and
    // why.
    std::optional<ApiFailureKind> kind;
};

// The caller builds `value` before this function looks at the result. A caller that reads the
// value out of the result must check it first, as runCall does with "list ? ... : QString()"; on
// failure the text given here is ignored.
template <typename T>
Outcome outcomeOf(const ApiResult<T> &result, const QString &value = QStringLiteral("ok"))
{
    if (result)
        return {value, std::nullopt};
    // The prefix keeps a failure with an empty message visible: it comes out as "error:", not as
    // an empty line.
    return {QStringLiteral("error:") + result.failure().text, result.failure().kind};
}

// A wallet call by name, with the wallet id `id`.
QCoro::Task<Outcome> runCall(QString call, QString id)
{
    // Both parameters are taken by value and the service is a local, so they live in the
    // coroutine's frame and are still valid when a co_await resumes.
    WalletService wallets;
    if (call == QLatin1String("list")) {
        const auto list = co_await wallets.list();
        co_return outcomeOf(list, list ? QString::number(list->size()) : QString());
    }
    if (call == QLatin1String("summary")) {
        const auto result = co_await wallets.summary();
        co_return outcomeOf(result);
    }
    if (call == QLatin1String("heldAssets")) {
        const auto result = co_await wallets.heldAssets();
        co_return outcomeOf(result);
    }
    // The period is fixed because these rows look at the outcome; the query it produces is checked
    // in queries().
    if (call == QLatin1String("balanceHistory")) {
        const QString week = QStringLiteral("1w");
        const auto result = co_await wallets.balanceHistory(week);
        co_return outcomeOf(result);
    }
    if (call == QLatin1String("allocation")) {
        const auto result = co_await wallets.allocation();
        co_return outcomeOf(result);
    }
    // Asks for page 3, so that a reply without a page number shows which default is used: the
    // expected text is "page 3 of 1, total 0", with the page taken from the request.
    if (call == QLatin1String("transactions")) {
        const auto page = co_await wallets.transactions(id, 3);
        co_return outcomeOf(
            page,
            page ? QStringLiteral("page %1 of %2, total %3").arg(page->page).arg(page->pages).arg(page->total)
                 : QString());
    }
    if (call == QLatin1String("walletBalances")) {
        const auto balances = co_await wallets.walletBalances(id);
        co_return outcomeOf(balances, balances ? QString::number(balances->size()) : QString());
    }
    const QString network = QStringLiteral("ERC20");
    const QString address = QStringLiteral("0xabc");
    if (call == QLatin1String("create")) {
        // create gives back an Intent, and awaiting it through sendAlone yields the result that
        // outcomeOf reads. generate, transfer and withdraw take the same route, while updateLabel,
        // remove and sync are awaited directly.
        const Intent<> creating = wallets.create(address, QString(), network);
        const auto result = co_await sendAlone(creating);
        co_return outcomeOf(result);
    }
    if (call == QLatin1String("generate")) {
        const Intent<> generating = wallets.generate(QString(), network);
        const auto result = co_await sendAlone(generating);
        co_return outcomeOf(result);
    }
    if (call == QLatin1String("updateLabel")) {
        const QString label = QStringLiteral("x");
        const auto result = co_await wallets.updateLabel(id, label);
        co_return outcomeOf(result);
    }
    if (call == QLatin1String("delete")) {
        const auto result = co_await wallets.remove(id);
        co_return outcomeOf(result);
    }
    if (call == QLatin1String("sync")) {
        const auto result = co_await wallets.sync(id);
        co_return outcomeOf(result);
    }
    if (call == QLatin1String("transfer")) {
        const QString to = QStringLiteral("w-2");
        const Intent<QJsonObject> transferring = wallets.transfer(id, to, 1, std::nullopt);
        const auto result = co_await sendAlone(transferring);
        co_return outcomeOf(result);
    }
    // Withdraw has no name check: a name that matched nothing above ends here. A new call needs
    // its branch before this line, or it would be sent as a withdrawal.
    const Intent<QJsonObject> withdrawing = wallets.withdraw(id, address, 1, std::nullopt);
    const auto result = co_await sendAlone(withdrawing);
    co_return outcomeOf(result);
}

// The method and path each call sends, with the wallet id "w-1".
const QHash<QString, QPair<QByteArray, QString>> kRoutes{
    {QStringLiteral("list"), {"GET", kWallets}},
    {QStringLiteral("summary"), {"GET", kWallets + QStringLiteral("/summary")}},
    {QStringLiteral("heldAssets"), {"GET", kWallets + QStringLiteral("/assets")}},
    {QStringLiteral("balanceHistory"), {"GET", kWallets + QStringLiteral("/history")}},
    {QStringLiteral("allocation"), {"GET", kWallets + QStringLiteral("/allocation")}},
    {QStringLiteral("transactions"), {"GET", kWallets + QStringLiteral("/:id/transactions")}},
    {QStringLiteral("walletBalances"), {"GET", kWallets + QStringLiteral("/:id/balances")}},
    {QStringLiteral("create"), {"POST", kWallets}},
    {QStringLiteral("generate"), {"POST", kWallets + QStringLiteral("/generate")}},
    {QStringLiteral("updateLabel"), {"PATCH", kWallets + QStringLiteral("/:id")}},
    {QStringLiteral("delete"), {"DELETE", kWallets + QStringLiteral("/:id")}},
    {QStringLiteral("sync"), {"POST", kWallets + QStringLiteral("/:id/sync")}},
    {QStringLiteral("transfer"), {"POST", kWallets + QStringLiteral("/:id/transfer")}},
    {QStringLiteral("withdraw"), {"POST", kWallets + QStringLiteral("/:id/withdraw")}},
};
} // namespace

class WalletsTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    // Needs at least one recorded request, since last() on an empty list is not allowed. A body
    // that isn't a JSON object comes back as an empty object.
    QJsonObject lastBody() const { return _service.requests().last().body.toObject(); }

private slots:
    void init()
    {
        // The cache is static and outlives both the service objects and the session. Without this,
        // networks loaded by one test would hide the fallback list that networksFallBack expects.
        WalletService::resetNetworkCache();
        signInAfresh();
    }

    // The check is made here so that a failed teardown is reported against the test that has just
    // run.
    void cleanup() { QVERIFY(tearDown()); }

    void readers_data()
    {
        // A plain string literal streamed into a row is stored as a QString. It suits the QString
        // columns as it is, but the JSON has to be wrapped in QByteArray to match its column.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        // "_id" wins over "id" when both are present, so the id is "a1". The origin "generated" is
        // what makes the wallet custodial.
        QTest::newRow("wallet") << "Wallet"
                                << QByteArray(
                                       R"({"_id":"a1","id":"b2","network":"BSC","address":"0x1","label":"Hot",
                                                  "origin":"generated","lastSyncedAt":5})")
                                << "a1|BSC|0x1|Hot|generated|Hot|custodial";
        // A numeric id is accepted and becomes the text "42". With no network either, the display
        // name is the network's empty text plus " wallet", hence the leading space.
        QTest::newRow("wallet numeric id")
            << "Wallet" << QByteArray(R"({"id":42})") << "42|||none|MANUAL| wallet|watch";
        // An id that is null or absent reads as the text "null", not as an empty one. Calls made
        // with that text are refused before anything is sent, see idsThatNameNothing.
        QTest::newRow("wallet without id, nulls")
            << "Wallet" << QByteArray(R"({"_id":null,"network":"TRC20","label":null,
                                                                    "origin":null})")
            << "null|TRC20||none|MANUAL|TRC20 wallet|watch";
        QTest::newRow("wallet empty label") << "Wallet" << QByteArray(R"({"network":"BASE","label":""})")
                                            << "null|BASE|||MANUAL|BASE wallet|watch";
        // Labels and addresses are strict where ids are not: a number is refused and not turned
        // into text.
        QTest::newRow("wallet numeric label") << "Wallet" << QByteArray(R"({"label":7})") << "throws";
        QTest::newRow("wallet numeric address") << "Wallet" << QByteArray(R"({"address":7})") << "throws";

        // Trailing zeros of the decimal are cut, "1.2500" to "1.25", and a fractional block number
        // drops its fraction, 12.9 to 12.
        QTest::newRow("tx seconds") << "WalletTransaction"
                                    << QByteArray(
                                           R"({"txHash":"0xh","valueDecimal":"1.2500","direction":"out",
                                                      "blockNumber":12.9,"blockTimestamp":1700000000})")
                                    << "0xh|out||1.25|12|1700000000";
        // Without "valueDecimal" the amount comes from "value", which may be a number. A
        // transaction with no direction counts as "in".
        QTest::newRow("tx defaults") << "WalletTransaction" << QByteArray(R"({"value":100})")
                                     << "|in||100|none|none";
        // A block number sent as text counts as absent. It is neither converted to 12 nor refused.
        QTest::newRow("tx text block")
            << "WalletTransaction"
            << QByteArray(R"({"blockNumber":"12","blockTimestamp":null,"value":"2.000"})")
            << "|in||2|none|none";
        // A qint64 ends near 9.2e18, so neither 1e300 nor -1e19 fits. Casting such a double to an
        // integer is undefined in C++, so the range has to be checked first; the result is an
        // absent value.
        QTest::newRow("tx block beyond integers")
            << "WalletTransaction" << QByteArray(R"({"blockNumber":1e300,"blockTimestamp":-1e19})")
            << "|in||0|none|none";
        QTest::newRow("tx hash a number") << "WalletTransaction" << QByteArray(R"({"txHash":5})") << "throws";

        // Money may arrive as text with spaces around it, " 7 " reading as 7, while counts are cut
        // to whole numbers, 3.9 to 3. With both changes below zero isUp() is false, which prints
        // the final 0.
        QTest::newRow("summary") << "WalletSummary"
                                 << QByteArray(R"({"totalUsd":" 7 ","assetCount":3.9,"walletCount":2,
                                                   "change24hUsd":-1,"change24hPercent":"-0.5"})")
                                 << "7|3|2|0";
        // The summary's money figures are required. Reading an absent one as 0 would show an empty
        // portfolio where the figure is really unknown.
        QTest::newRow("summary without its figures") << "WalletSummary" << QByteArray("{}") << "throws";
        QTest::newRow("summary total not a number")
            << "WalletSummary" << QByteArray(R"({"totalUsd":"n/a","change24hUsd":0,"change24hPercent":0})")
            << "throws";
        QTest::newRow("summary change null")
            << "WalletSummary" << QByteArray(R"({"totalUsd":1,"change24hUsd":null,"change24hPercent":0})")
            << "throws";
        // Counts are stricter than money: the text "3" is refused here, though a total may be
        // text.
        QTest::newRow("summary count as text")
            << "WalletSummary"
            << QByteArray(R"({"totalUsd":1,"change24hUsd":0,"change24hPercent":0,"assetCount":"3"})")
            << "throws";

        // A single balance is lenient: "1,200" doesn't parse as a number because of its comma and
        // counts as 0, where the summary's total would be refused.
        QTest::newRow("money texts") << "AssetBalance"
                                     << QByteArray(R"({"symbol":"ETH","isNative":true,"amount":"12.5",
                                                       "valueUsd":"1,200"})")
                                     << "ETH|1|12.5|0";
        // A boolean amount also counts as 0, and a null flag as false.
        QTest::newRow("money boolean")
            << "AssetBalance" << QByteArray(R"({"amount":true,"isNative":null})") << "|0|0|0";
        QTest::newRow("flag as text") << "AssetBalance" << QByteArray(R"({"isNative":"yes"})") << "throws";

        // An empty label falls back to the network's name, the same rule as for Wallet. The
        // balance needs no amount to be counted.
        QTest::newRow("all balances")
            << "AllWalletBalances" << QByteArray(R"({"totalUsd":10,"wallets":[{"network":"BSC","label":"",
                                                        "address":"0x","balances":[{"symbol":"BNB"}]}]})")
            << "10|BSC wallet:1";
        QTest::newRow("all balances without a total") << "AllWalletBalances" << QByteArray("{}") << "throws";
        // The total may be text, and an absent wallet list reads as an empty one. A list that is
        // present with the wrong shape is refused, as the rows after this show.
        QTest::newRow("all balances total as text")
            << "AllWalletBalances" << QByteArray(R"({"totalUsd":"12.5"})") << "12.5|";
        QTest::newRow("all balances total an object")
            << "AllWalletBalances" << QByteArray(R"({"totalUsd":{},"wallets":[]})") << "throws";
        QTest::newRow("balances not a list")
            << "AllWalletBalances" << QByteArray(R"({"totalUsd":0,"wallets":{}})") << "throws";
        QTest::newRow("balances item not an object")
            << "AllWalletBalances" << QByteArray(R"({"totalUsd":0,"wallets":[1]})") << "throws";
        QTest::newRow("balance address a number")
            << "AllWalletBalances" << QByteArray(R"({"totalUsd":0,"wallets":[{"address":1}]})") << "throws";

        // Symbols and network names take numbers as text, 7 becoming "7" and the list item 1
        // becoming "1". SendAsset is different: there a numeric name is refused.
        QTest::newRow("held asset") << "HeldAsset"
                                    << QByteArray(R"({"symbol":7,"name":"Seven","networks":["ERC20",1],
                                                      "priceUsd":"0.5"})")
                                    << "7|Seven|ERC20,1|0.5";
        QTest::newRow("held asset networks not a list")
            << "HeldAsset" << QByteArray(R"({"networks":"ERC20"})") << "throws";

        // Three rules at once: the text "true" doesn't count as syncing, the item 3 is skipped
        // because it isn't an object, and a point without "usd" has the value 0. The time 2000.7
        // is cut to 2000 milliseconds.
        QTest::newRow("history mixed points")
            << "WalletChartData" << QByteArray(R"({"type":"1w","syncing":"true",
                                                                "points":[{"t":1000,"usd":5},3,{"t":2000.7}]})")
            << "0|5@1000,0@2000";
        QTest::newRow("history syncing, no points")
            << "WalletChartData" << QByteArray(R"({"syncing":true})") << "1|";
        // Once "usd" is present it must be a number. Text is refused here, unlike the totals of
        // the other records.
        QTest::newRow("history usd as text")
            << "WalletChartData" << QByteArray(R"({"points":[{"t":1,"usd":"5"}]})") << "throws";
        QTest::newRow("history type a number")
            << "WalletChartData" << QByteArray(R"({"type":1})") << "throws";
        QTest::newRow("history points an object")
            << "WalletChartData" << QByteArray(R"({"points":{}})") << "throws";

        // No segments but a dust count of 2: the allocation is empty and only dust at the same
        // time. With a count of 0, in the next row, only the first of these holds.
        QTest::newRow("only dust") << "WalletAllocation" << QByteArray(R"({"totalUsd":0,"dustCount":2})")
                                   << "0|1|1";
        QTest::newRow("empty, no dust")
            << "WalletAllocation" << QByteArray(R"({"totalUsd":0,"dustCount":0})") << "0|1|0";
        QTest::newRow("segments") << "WalletAllocation"
                                  << QByteArray(R"({"totalUsd":5,"segments":[{"symbol":"ETH"}]})") << "1|0|0";
        // Its total is a sum of holdings: never 0 for want of one.
        QTest::newRow("allocation without a total")
            << "WalletAllocation" << QByteArray(R"({"segments":[{"symbol":"ETH"}]})") << "throws";
        // A total of 0 is accepted, a negative one is refused.
        QTest::newRow("allocation total below 0")
            << "WalletAllocation" << QByteArray(R"({"totalUsd":-1,"segments":[]})") << "throws";

        // The reader's defaults don't depend on the network: BSC without a symbol gets "ETH" here,
        // while WalletService::nativeSymbol gives "BNB" for it.
        QTest::newRow("network defaults")
            << "NetworkInfo" << QByteArray(R"({"network":"BSC"})") << "BSC|ETH|evm";
        QTest::newRow("send asset") << "SendAsset" << QByteArray(R"({"network":"ERC20","symbol":"USDT"})")
                                    << "ERC20|USDT|0";
        QTest::newRow("send asset name a number") << "SendAsset" << QByteArray(R"({"name":1})") << "throws";
    }

    void readers()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        // QTEST compares with the current row's value in the named column, so the column need not
        // be fetched first.
        QTEST(readAs(record, json), "expected");
    }

    // The limit lies between 16 and 17 characters. At 17 the first 8 and the last 6 are kept
    // around an ellipsis, "01234567…bcdefg", 15 characters in all.
    void derivedValues_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shortAddress");
        QTest::newRow("16 stays whole") << "0123456789abcdef"
                                        << "0123456789abcdef";
        QTest::newRow("17 is shortened") << "0123456789abcdefg"
                                         << "01234567…bcdefg";
        QTest::newRow("empty") << ""
                               << "";
    }

    void derivedValues()
    {
        QFETCH(QString, address);
        Wallet wallet;
        wallet.address = address;
        QTEST(wallet.shortAddress(), "shortAddress");
    }

    void transactionTimeAndAmount_data()
    {
        // The JSON is put together from a row's own start and the shared addresses, so each start
        // has to end with a comma.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("msecs"); // -1: no time
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("counterparty");

        // "from" has 6 characters and is shown whole; "to" has 22 and is shortened to
        // "0x012345…ef0123". The expected counterparty therefore tells which side was picked.
        const QByteArray ends = R"("from":"0xfrom","to":"0x0123456789abcdef0123")";
        // 1700000000 is multiplied by 1000 to give milliseconds. An incoming transaction names its
        // sender, and one without any value has the amount "0".
        QTest::newRow("ten digits are seconds")
            << QByteArray(R"({"blockTimestamp":1700000000,"direction":"in",)" + ends + "}")
            << qint64(1700000000000) << "0"
            << "0xfrom";
        // A time of this size is used as it stands. The decimal ".000" loses its zeros and its
        // point and becomes "0", not an empty text.
        QTest::newRow("thirteen digits are milliseconds")
            << QByteArray(R"({"blockTimestamp":1700000000123,"valueDecimal":".000",)" + ends + "}")
            << qint64(1700000000123) << "0"
            << "0xfrom";
        // Zero means no time, not 1970. "100" keeps its zeros because they don't follow a decimal
        // point. The direction is compared exactly, so "IN" is not "in" and the receiver is named.
        QTest::newRow("zero") << QByteArray(R"({"blockTimestamp":0,"valueDecimal":"100","direction":"IN",)" +
                                            ends + "}")
                              << qint64(-1) << "100"
                              << "0x012345…ef0123";
        // An empty "valueDecimal" counts as absent, so the amount comes from "value", "2.000" cut
        // to "2".
        QTest::newRow("negative") << QByteArray(R"({"blockTimestamp":-5,"valueDecimal":"","value":"2.000",)" +
                                                ends + "}")
                                  << qint64(-1) << "2"
                                  << "0xfrom";
        QTest::newRow("text")
            << QByteArray(R"({"blockTimestamp":"1700000000","valueDecimal":"1.2500","direction":"out",)" +
                          ends + "}")
            << qint64(-1) << "1.25"
            << "0x012345…ef0123";
    }

    void transactionTimeAndAmount()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, msecs);
        const WalletTransaction tx = WalletTransaction::read(object(json));
        // -1 can stand for "no time" because the rows with a time expect large positive values.
        QCOMPARE(tx.time() ? tx.time()->toMSecsSinceEpoch() : -1, msecs);
        QTEST(tx.amount(), "amount");
        QTEST(tx.counterparty(), "counterparty");
    }

    void addressChecks_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");

        // "0x" and 40 digits, 42 characters. The rows below change this one address by a
        // character, a prefix or an ending, so that a row fails for one reason.
        const QString evm = QStringLiteral("0x") + QString(40, QLatin1Char('a'));
        const QString tron = QStringLiteral("TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7");
        QTest::newRow("EVM") << "ERC20" << evm << true;
        // Letter case matters neither in the network's name nor in the hex digits.
        QTest::newRow("EVM mixed case on base")
            << "base" << QStringLiteral("0x") + QString(20, 'A') + QString(20, 'f') << true;
        QTest::newRow("EVM 39 digits") << "BSC" << evm.chopped(1) << false;
        QTest::newRow("EVM 41 digits") << "POLYGON" << evm + QLatin1Char('a') << false;
        QTest::newRow("EVM without 0x") << "ERC20" << QString(40, QLatin1Char('a')) << false;
        // In Perl-style patterns a plain $ also matches just before a final line feed. This row
        // catches a check anchored that way, which would let the line feed through into the
        // address.
        QTest::newRow("EVM with a line feed") << "ERC20" << evm + QLatin1Char('\n') << false;
        QTest::newRow("TRON") << "TRC20" << tron << true;
        QTest::newRow("TRON with a 0 (not base-58)")
            << "TRC20" << QStringLiteral("T0a2f6VPqDgRE67v1736s7bJ8Ray5wYjU7") << false;
        QTest::newRow("TRON address on an EVM network") << "ERC20" << tron << false;
        QTest::newRow("EVM address on TRON") << "TRC20" << evm << false;
        // A network that isn't known as EVM is checked as TRON, in line with isEvm answering false
        // for it in networkRules.
        QTest::newRow("unknown network takes the TRON pattern") << "SOL" << tron << true;
    }

    void addressChecks()
    {
        QFETCH(QString, network);
        QFETCH(QString, address);
        QTEST(WalletService::isValidAddress(network, address), "valid");
    }

    void networkRules_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<bool>("evm");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("native");

        // Rows mix upper and lower case on purpose: "bsc" has to be found like "BSC".
        QTest::newRow("ERC20") << "ERC20" << true << "Ethereum"
                               << "ETH";
        QTest::newRow("bsc") << "bsc" << true << "BNB Chain"
                             << "BNB";
        QTest::newRow("POLYGON") << "POLYGON" << true << "Polygon"
                                 << "POL";
        QTest::newRow("BASE") << "BASE" << true << "Base"
                              << "ETH";
        QTest::newRow("TRC20") << "TRC20" << false << "Tron"
                               << "TRX";
        // An unknown network is shown under the name it came with and takes ETH as its native
        // symbol, even though it doesn't count as EVM.
        QTest::newRow("other keeps its case") << "Solana" << false << "Solana"
                                              << "ETH";
    }

    void networkRules()
    {
        QFETCH(QString, network);
        QTEST(WalletService::isEvm(network), "evm");
        QTEST(WalletService::networkLabel(network), "label");
        QTEST(WalletService::nativeSymbol(network), "native");
    }

    // Each call against the stand-in: its own success, the service's message (also an empty one, which is
    // still a failure), the fallback text, and the signed-out answer.
    void callOutcomes_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status"); // 0: the stand-in's own answer; -1: signed out
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        // The five bodies cover how a failure's text is chosen. A text message is shown as it is,
        // a list is joined with line feeds, and an empty text is still a message. A number or a
        // body that isn't JSON gives no message, so the call's own fallback text is used.
        const QByteArray message = R"({"message":"Nope"})";
        const QByteArray lines = R"({"message":["first","second"]})";
        const QByteArray empty = R"({"message":""})";
        const QByteArray numeric = R"({"message":5})";
        const QByteArray notJson = "<html>";

        QTest::newRow("list") << "list" << 0 << QByteArray() << "6";
        // The list has one text for its failures: the service's "Nope" is not shown, and being
        // signed out reads the same. The other calls with a signed-out row say that the session
        // expired.
        QTest::newRow("list refused")
            << "list" << 500 << message
            << "error:Could not load your wallets. Check that the web3 service is running.";
        QTest::newRow("list signed out")
            << "list" << -1 << QByteArray()
            << "error:Could not load your wallets. Check that the web3 service is running.";
        QTest::newRow("summary not an object") << "summary" << 200 << QByteArray(R"({"data":[1]})")
                                               << "error:Unexpected response. Please try again.";
        QTest::newRow("summary signed out")
            << "summary" << -1 << QByteArray() << "error:Session expired. Please sign in again.";

        QTest::newRow("assets") << "heldAssets" << 0 << QByteArray() << "ok";
        QTest::newRow("assets message") << "heldAssets" << 500 << message << "error:Nope";
        // The empty message wins over the fallback "Could not load your assets.", because the
        // service did send one.
        QTest::newRow("assets empty message") << "heldAssets" << 403 << empty << "error:";
        QTest::newRow("assets fallback")
            << "heldAssets" << 500 << notJson << "error:Could not load your assets.";
        QTest::newRow("assets unexpected") << "heldAssets" << 200 << QByteArray(R"({"data":"x"})")
                                           << "error:Unexpected response. Please try again.";
        QTest::newRow("assets signed out")
            << "heldAssets" << -1 << QByteArray() << "error:Session expired. Please sign in again.";
        QTest::newRow("history") << "balanceHistory" << 0 << QByteArray() << "ok";
        QTest::newRow("history fallback")
            << "balanceHistory" << 500 << numeric << "error:Could not load the chart.";
        QTest::newRow("allocation") << "allocation" << 0 << QByteArray() << "ok";
        QTest::newRow("allocation lines") << "allocation" << 400 << lines << "error:first\nsecond";
        QTest::newRow("allocation fallback")
            << "allocation" << 502 << QByteArray() << "error:Could not load the allocation.";

        // The outer "data" is the envelope, the inner one the list. Without paging figures the
        // page is the one asked for, 3, with 1 page and a total of 0.
        QTest::newRow("transactions defaults")
            << "transactions" << 200 << QByteArray(R"({"data":{"data":[]}})") << "page 3 of 1, total 0";
        // Transactions also keep their own text and drop the service's message.
        QTest::newRow("transactions refused")
            << "transactions" << 404 << message << "error:Could not load transactions.";
        QTest::newRow("balances") << "walletBalances" << 0 << QByteArray() << "5";
        QTest::newRow("balances refused") << "walletBalances" << 500 << message << "error:Nope";

        QTest::newRow("create message") << "create" << 0 << QByteArray() << "error:Invalid ERC20 address";
        // 201 counts as success for create and withdraw. For rename and delete it is a failure, so
        // the accepted statuses belong to the call and are not simply the 2xx range.
        QTest::newRow("create 201") << "create" << 201 << QByteArray("{}") << "ok";
        QTest::newRow("create fallback") << "create" << 400 << notJson << "error:Could not add the wallet.";
        QTest::newRow("create empty message") << "create" << 400 << empty << "error:";
        QTest::newRow("create signed out")
            << "create" << -1 << QByteArray() << "error:Session expired. Please sign in again.";
        QTest::newRow("generate") << "generate" << 0 << QByteArray() << "ok";
        QTest::newRow("generate fallback")
            << "generate" << 500 << numeric << "error:Could not generate a wallet.";
        QTest::newRow("rename") << "updateLabel" << 0 << QByteArray() << "ok";
        // A failing 201 is handled like an error status: the message in its body becomes the
        // failure's text.
        QTest::newRow("rename 201") << "updateLabel" << 201 << message << "error:Nope";
        QTest::newRow("rename fallback")
            << "updateLabel" << 500 << notJson << "error:Could not rename the wallet.";
        QTest::newRow("delete 201 fails")
            << "delete" << 201 << QByteArray() << "error:Could not delete the wallet.";
        QTest::newRow("delete lines") << "delete" << 404 << lines << "error:first\nsecond";
        QTest::newRow("sync") << "sync" << 0 << QByteArray() << "ok";
        QTest::newRow("sync fallback")
            << "sync" << 500 << QByteArray() << "error:Sync failed. Please try again.";
        QTest::newRow("sync signed out")
            << "sync" << -1 << QByteArray() << "error:Session expired. Please sign in again.";
        QTest::newRow("transfer message")
            << "transfer" << 0 << QByteArray() << "error:Only deposit wallets can send funds.";
        QTest::newRow("transfer fallback") << "transfer" << 500 << notJson << "error:Transfer failed.";
        QTest::newRow("withdraw 201")
            << "withdraw" << 201 << QByteArray(R"({"data":{"txHash":"0x1"}})") << "ok";
        QTest::newRow("withdraw fallback") << "withdraw" << 400 << numeric << "error:Withdrawal failed.";
    }

    void callOutcomes()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // An unknown name would give an empty method and path, so a call needs an entry in kRoutes
        // as well as a branch in runCall.
        const auto [method, pattern] = kRoutes.value(call);
        if (status > 0)
            _service.override(method, pattern, Reply{.status = status, .body = body});
        if (status < 0)
            QVERIFY(signOut());
        // Must follow the sign-out and come right before the call, so that the count below covers
        // the wallet call and nothing that the session sent.
        _service.clearRequests();
        QTEST(await(runCall(call, QStringLiteral("w-1"))).line, "expected");
        // One request exactly, also after a 500 or a 403: a failed call isn't repeated. A
        // signed-out call is stopped before it sends anything.
        QCOMPARE(_service.requests().size(), status < 0 ? 0 : 1);
    }

    // A reply of the wrong shape fails the call, with the text its screen shows.
    void malformedRepliesFail_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString unexpected = QStringLiteral("error:Unexpected response. Please try again.");
        QTest::newRow("list data not a list") << "list" << QByteArray(R"({"data":{}})") << unexpected;
        QTest::newRow("list item not an object") << "list" << QByteArray(R"({"data":[1]})") << unexpected;
        QTest::newRow("summary not json") << "summary" << QByteArray("x") << unexpected;
        QTest::newRow("assets top level a list") << "heldAssets" << QByteArray("[]") << unexpected;
        // The inner list is required, even though the paging figures around it may be absent, as
        // the "transactions defaults" row shows.
        QTest::newRow("transactions without data")
            << "transactions" << QByteArray(R"({"data":{"total":3}})") << unexpected;
        // Balances arrive inside an object. A bare list is the wrong shape even when it is empty.
        QTest::newRow("balances data a list")
            << "walletBalances" << QByteArray(R"({"data":[]})") << unexpected;
        QTest::newRow("sync without data") << "sync" << QByteArray(R"({"fetched":1})") << unexpected;
        QTest::newRow("withdraw data a text") << "withdraw" << QByteArray(R"({"data":"ok"})") << unexpected;
    }

    void malformedRepliesFail()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, body);
        const auto [method, pattern] = kRoutes.value(call);
        // Status 200 rules out a refusal by status, so the failure can only come from reading the
        // body.
        _service.override(method, pattern, Reply{.status = 200, .body = body});
        const Outcome outcome = await(runCall(call, QStringLiteral("w-1")));
        // The kind is checked besides the text because it is what tells a malformed reply from a
        // refused one. An unexpected success has no kind and fails here too.
        QCOMPARE(outcome.kind, std::optional(ApiFailureKind::wrongShape));
        QTEST(outcome.line, "expected");
    }

    void noReplyFails()
    {
        // The id is empty because create doesn't use one.
        reachNobody();
        const Outcome outcome = await(runCall(QStringLiteral("create"), QString()));
        reachStandIn();
        QCOMPARE(outcome.kind, std::optional(ApiFailureKind::noReply));
        QCOMPARE(outcome.line, QStringLiteral("error:Connection error. Check your server."));
    }

    // The question before a send again names the amount as the user typed it, also once the send was kept on
    // disk; one kept by an earlier version, without the typed text, is named from its number.
    void sendAgainNamesTheTypedAmount_data()
    {
        // The typed text and the number are separate columns because the number can't give the
        // text back: 2.50 and 2.5 are the same double.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("named");
        QTest::newRow("whole") << "1" << 1.0 << "withdrawal of 1 USDT";
        QTest::newRow("fraction") << "0.25" << 0.25 << "withdrawal of 0.25 USDT";
        QTest::newRow("trailing zeros") << "2.50" << 2.5 << "withdrawal of 2.50 USDT";
        // A whole number named without its text gets one decimal, "3.0", unlike a typed "3".
        QTest::newRow("kept without its text") << QString() << 3.0 << "withdrawal of 3.0 USDT";
    }

    void sendAgainNamesTheTypedAmount()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        QFETCH(QString, named);
        const WalletSend sent{QStringLiteral("withdrawal"), QStringLiteral("w-1"),
                              QStringLiteral("0xabc"),      amount,
                              QStringLiteral("USDT"),       typed};
        QJsonObject kept = sent.toJson();
        // Taking the key out, and not leaving it empty, gives the stored form that fromJson must
        // accept without the typed text.
        if (typed.isEmpty())
            kept.remove(QStringLiteral("amountText"));
        const WalletSend restored = WalletSend::fromJson(kept);
        QCOMPARE(restored.reconcile().named, named);
        // section(' ', 2) drops the first two words, "withdrawal of 1 USDT" becoming "1 USDT", so
        // the risk text has to contain " sends 1 USDT ". The spaces around it keep "1" from
        // matching inside a longer number.
        QVERIFY(restored.reconcile().risk.contains(QStringLiteral(" sends ") + named.section(' ', 2) + ' '));
    }

    // An id that names nothing, or the "null" of a record without an id, sends nothing.
    void idsThatNameNothing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // The texts are the calls' usual fallbacks, so a user sees the same message as for a
        // refusal by the service.
        QTest::newRow("delete empty") << "delete"
                                      << ""
                                      << "error:Could not delete the wallet.";
        QTest::newRow("rename null") << "updateLabel"
                                     << "null"
                                     << "error:Could not rename the wallet.";
        QTest::newRow("transactions null") << "transactions"
                                           << "null"
                                           << "error:Could not load transactions.";
        // ".." is a step up in a URL path: "/wallets/../withdraw" would resolve to a path outside
        // the wallets.
        QTest::newRow("withdraw dot-dot") << "withdraw"
                                          << ".."
                                          << "error:Withdrawal failed.";
    }

    void idsThatNameNothing()
    {
        QFETCH(QString, call);
        QFETCH(QString, id);
        const Outcome outcome = await(runCall(call, id));
        QTEST(outcome.line, "expected");
        // The kind is the same as for a refusal by the service, so the request log is what shows
        // that the refusal was made locally.
        QCOMPARE(outcome.kind, std::optional(ApiFailureKind::refused));
        // Nothing clears the log in this test, so it relies on init leaving it empty.
        QVERIFY(_service.requests().isEmpty());
    }

    void idIsOnePathSegment()
    {
        // No wallet has this id, so the call fails; what counts is the request it made. The
        // temporary service lives to the end of the full expression, which includes the wait.
        QVERIFY(!await(WalletService().remove(QStringLiteral("a/b?c"))).ok());
        QCOMPARE(_service.requests().last().path, kWallets + QStringLiteral("/a/b?c"));
        // The id arrives whole as one route parameter, so it was percent-encoded on the way. Sent
        // raw, the slash would start a new segment and the question mark a query.
        QCOMPARE(_service.requests().last().params.value(QStringLiteral("id")), QStringLiteral("a/b?c"));
    }

    void requestBodies()
    {
        WalletService wallets;
        QVERIFY(await(wallets.create(QStringLiteral("0x1"), QString(), QStringLiteral("ERC20")))
                    .failedWith(ApiFailureKind::refused)); // not an address
        // An empty label is left out of the body. The extra parentheses are needed because the
        // commas inside the braces would otherwise split the macro's arguments.
        QCOMPARE(lastBody(), (QJsonObject{{"network", "ERC20"}, {"address", "0x1"}}));
        QVERIFY(await(wallets.generate(QStringLiteral("Fresh"), QStringLiteral("TRC20"))).ok());
        QCOMPARE(lastBody(), (QJsonObject{{"network", "TRC20"}, {"label", "Fresh"}}));
        QVERIFY(await(wallets.updateLabel(QStringLiteral("w-1"), QString())).ok());
        // Renaming differs from creating: here the empty label is sent, so a label can be set to
        // nothing.
        QCOMPARE(lastBody(), (QJsonObject{{"label", ""}}));
        QVERIFY(await(wallets.withdraw(QStringLiteral("w-6"), QStringLiteral("0x2"), 0.5, std::nullopt))
                    .failedWith(ApiFailureKind::refused)); // not an address
        // Without an asset the key is left out and not sent as null. The transfer below names one
        // and has the key.
        QCOMPARE(lastBody(), (QJsonObject{{"toAddress", "0x2"}, {"amount", 0.5}}));
        // Looks at the bytes because the parsed body would be equal for other spellings of the
        // same number, such as 5e-1.
        QVERIFY(_service.requests().last().rawBody.contains("\"amount\":0.5"));
        QVERIFY(
            await(wallets.transfer(QStringLiteral("w-6"), QStringLiteral("w-1"), 2, QStringLiteral("USDT")))
                .ok());
        QCOMPARE(lastBody(), (QJsonObject{{"toWalletId", "w-1"}, {"amount", 2}, {"asset", "USDT"}}));
        QVERIFY(_service.requests().last().rawBody.isEmpty() == false);
        QVERIFY(await(wallets.sync(QStringLiteral("w-1"))).ok());
        // sync is a POST with no body at all, not even an empty object.
        QVERIFY(_service.requests().last().rawBody.isEmpty());
    }

    void queries()
    {
        WalletService wallets;
        QVERIFY(await(wallets.balanceHistory(QStringLiteral("1m"))).ok());
        // Without a wallet id the query has no "walletId" key, not one with an empty value.
        QCOMPARE(_service.requests().last().query.toString(), QStringLiteral("type=1m"));
        QVERIFY(await(wallets.balanceHistory(QStringLiteral("all"), QStringLiteral("w 1&x"))).ok());
        // Compared after decoding. An ampersand sent raw would end the value early and leave "w 1"
        // and a separate key "x".
        QCOMPARE(_service.requests().last().query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"type", "all"}, {"walletId", "w 1&x"}}));
        QVERIFY(await(wallets.allocation()).ok());
        // The limit of 12 is the call's own default, as is the page size of 20 below; neither is
        // passed in here.
        QCOMPARE(_service.requests().last().query.toString(), QStringLiteral("limit=12"));
        QVERIFY(await(wallets.transactions(QStringLiteral("w-1"), 2)).ok());
        QCOMPARE(_service.requests().last().query.toString(), QStringLiteral("page=2&limit=20"));
    }

    void networksAreLoadedOnceForTheProcess()
    {
        // Holds because init has just emptied the cache.
        QCOMPARE(WalletService::cachedNetworks().size(), 0);
        const QList<NetworkInfo> first = await(WalletService().supportedNetworks());
        QCOMPARE(first.size(), 5);
        QCOMPARE(first.first().network, QStringLiteral("TRC20"));
        // Signing out and in again is the point of the test: the networks are kept for the
        // process, not for the session or the service object.
        QVERIFY(signOut());
        signIn();
        _service.clearRequests();
        QCOMPARE(await(WalletService().supportedNetworks()).size(), 5);
        QVERIFY(_service.requestsTo(kWallets + QStringLiteral("/meta/networks")).isEmpty());
    }

    void networksFallBack_data()
    {
        QTest::addColumn<int>("status"); // -1: signed out
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("cached"); // networks kept afterwards
        // In all these rows the count kept is 0. The fallback list is handed out but not stored,
        // so a later call can still load the real one.
        QTest::newRow("signed out") << -1 << QByteArray() << 0;
        QTest::newRow("refused") << 500 << QByteArray() << 0;
        QTest::newRow("not json") << 200 << QByteArray("x") << 0;
        // An empty list is treated like a failed load, unlike a list whose items are unusable, see
        // networkListOfNonObjectsIsKeptEmpty.
        QTest::newRow("empty list") << 200 << QByteArray(R"({"data":[]})") << 0;
        QTest::newRow("not a list") << 200 << QByteArray(R"({"data":{}})") << 0;
    }

    void networksFallBack()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (status < 0)
            QVERIFY(signOut());
        else
            _service.override("GET", kWallets + QStringLiteral("/meta/networks"),
                              Reply{.status = status, .body = body});
        const QList<NetworkInfo> networks = await(WalletService().supportedNetworks());
        QCOMPARE(networks.size(), 2);
        QCOMPARE(networks.at(0).network, QStringLiteral("TRC20"));
        QCOMPARE(networks.at(1).nativeSymbol, QStringLiteral("ETH"));
        // QTEST compares values of the same type, and size() is wider than the int of the column,
        // hence the cast.
        QTEST(int(WalletService::cachedNetworks().size()), "cached");
    }

    void networkListOfNonObjectsIsKeptEmpty()
    {
        // The list has items, so it counts as loaded and no fallback is used, but both are numbers
        // and get dropped. The result is an empty list.
        _service.override("GET", kWallets + QStringLiteral("/meta/networks"), Reply::json(QJsonArray{1, 2}));
        QCOMPARE(await(WalletService().supportedNetworks()).size(), 0);
        _service.clearOverrides();
        QCOMPARE(await(WalletService().supportedNetworks()).size(), 0);
        QCOMPARE(_service.requestsTo(kWallets + QStringLiteral("/meta/networks")).size(), 1);
    }

    void sendAssetsOfOneNetwork()
    {
        // The three items differ in network and in letter case. Asking for "Erc20" has to match
        // "erc20" and "ERC20" and leave out BSC, with the order kept, so USDT comes second.
        _service.override("GET", kWallets + QStringLiteral("/meta/assets"),
                          Reply::json(QJsonArray{QJsonObject{{"network", "erc20"}, {"symbol", "ETH"}},
                                                 QJsonObject{{"network", "BSC"}, {"symbol", "BNB"}},
                                                 QJsonObject{{"network", "ERC20"}, {"symbol", "USDT"}}}));
        const ApiResult<QList<SendAsset>> assets = await(WalletService().sendAssets(QStringLiteral("Erc20")));
        QCOMPARE(assets->size(), 2);
        QCOMPARE(assets->at(1).symbol, QStringLiteral("USDT"));
        // When signed out this call reports a failure, while supportedNetworks falls back to its
        // built-in list.
        QVERIFY(signOut());
        QVERIFY(
            await(WalletService().sendAssets(QStringLiteral("ERC20"))).failedWith(ApiFailureKind::signedOut));
    }
};

// WalletsTest is declared in a .cpp file, so the code for its Q_OBJECT comes from the .moc include
// below, which has to follow the complete class.
TALVIX_TEST(WalletsTest);
#include "wallet-service-test.moc"
