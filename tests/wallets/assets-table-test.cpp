#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QStandardPaths>
#include <QTest>

#include "fixtures/await.h"
#include "fixtures/export-sample.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/temporary-home.h"
#include "fixtures/test-run.h"
#include "screens/wallets/assets-table.h"
#include "services/shell/export.service.h"
#include "stand-in.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/export-button.h"
#include "widgets/load-state-view.h"
#include "widgets/record-table.h"
#include "widgets/table-proxy.h"
#include "widgets/table-search-field.h"

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;
using testing::kExportPath;

namespace {
const QString kAssetsPath = QStringLiteral("/api/3005/web3/wallets/assets");
} // namespace

// The held-assets card of the wallets, and its number and colour texts.
class AssetsTableTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Must be in place before an export runs, as the export writes a file into the download
    // folder; initTestCase() checks that this folder is the one inside this home.
    testing::TemporaryHome _home;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(
            QLocale(QLocale::English, QLocale::UnitedStates)); // the user's locale sorts texts
        QVERIFY(_home.isValid());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), _home.downloads());
        // Long enough that a toast is still up when a test reads its text.
        AppToast::lifetime = 60s;
    }

    void init() { signInAfresh(); }

    void cleanup() { QVERIFY(tearDown()); }

    // Amounts from a thousand up get two fixed decimals, while smaller ones drop trailing zeros:
    // 1234.5 gives "1234.50" but 2.5 stays "2.5". Prices go the other way, with more decimals the
    // smaller they are: "$1235", "$2.50", "$0.5000".
    void amountsAndPrices_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("price");
        QTest::newRow("0") << 0.0 << "0"
                           << "$0.0000";
        QTest::newRow("1234.5") << 1234.5 << "1234.50"
                                << "$1235";
        QTest::newRow("2.5") << 2.5 << "2.5"
                             << "$2.50";
        QTest::newRow("1.0") << 1.0 << "1"
                             << "$1.00";
        QTest::newRow("0.5") << 0.5 << "0.5"
                             << "$0.5000";
        QTest::newRow("0.00012") << 0.00012 << "0.00012"
                                 << "$0.0001";
        QTest::newRow("0.00005") << 0.00005 << "0.00005"
                                 << "<$0.0001";
        // The amount rounds away to "0", but the price still says that it is above zero.
        QTest::newRow("0.0000001") << 0.0000001 << "0"
                                   << "<$0.0001";
        QTest::newRow("65432.7") << 65432.7 << "65432.70"
                                 << "$65433";
    }

    void amountsAndPrices()
    {
        QFETCH(double, value);
        QTEST(AssetsTable::amount(value), "amount");
        QTEST(AssetsTable::price(value), "price");
    }

    void brand_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QColor>("brand");
        QTest::newRow("red") << "#FF0000" << QColor(Qt::red);
        // The text is trimmed, the "#" may be missing and lower case is read.
        QTest::newRow("spaces, no #") << " 00ff00 " << QColor(Qt::green);
        QTest::newRow("short") << "#FFF" << AppColors::accent();
        QTest::newRow("a name") << "orange" << AppColors::accent();
        // Six characters long, as RRGGBB is, so a check of the length alone would let it through;
        // the "x" has to be refused too.
        QTest::newRow("hex prefix") << "0xFFFF" << AppColors::accent();
    }

    void brand()
    {
        QFETCH(QString, color);
        QTEST(AssetsTable::brand(color), "brand");
    }

    // The held-assets card against the stand-in: order, sort taps, search, export of what is shown, and
    // how a refresh that fails keeps or replaces the table.
    void heldAssets()
    {
        QWidget *page = showPage(new QWidget, {1000, 800});
        QVERIFY(page);
        auto *card = new AssetsTable(page);
        card->resize(900, 700);
        card->show();
        QTRY_COMPARE(card->body()->state(), LoadStateView::State::content);
        RecordTable<HeldAsset> *table = card->table();
        QCOMPARE(table->proxy()->index(0, 0).data().toString(),
                 QStringLiteral("USDT, ERC20, BSC, TRC20")); // highest value first

        // Reads the symbols through the proxy's source rows, so the list follows both the sort and
        // the search.
        const auto order = [table] {
            QStringList shown;
            for (const int row : table->proxy()->sourceRows())
                shown << table->records()->row(row).symbol;
            return shown;
        };
        // The table starts with the highest value first, so one tap on that column turns it round.
        // A tap on another column starts descending: ETH leads by price, and only the second tap
        // brings PEPE up.
        card->sortBy(QStringLiteral("value"));
        QCOMPARE(order().first(), QStringLiteral("PEPE")); // lowest value first
        card->sortBy(QStringLiteral("price"));
        QCOMPARE(order().first(), QStringLiteral("ETH"));
        card->sortBy(QStringLiteral("price"));
        QCOMPARE(order().first(), QStringLiteral("PEPE"));
        card->sortBy(QStringLiteral("asset"));
        QCOMPARE(order(), (QStringList{"USDT", "USDC", "UNI", "TRX", "POL", "PEPE", "LINK", "ETH", "BNB"}));

        auto *search = card->findChild<TableSearchField *>();
        QTest::keyClicks(search->edit(), QStringLiteral("chain"));
        QCOMPARE(order(), (QStringList{"LINK"})); // by its name, Chainlink
        search->edit()->selectAll();
        // Finds "Tether" only because the leading space is trimmed and letter case ignored. The
        // rows keep the descending asset order chosen before the search.
        QTest::keyClicks(search->edit(), QStringLiteral(" eth"));
        QCOMPARE(order(), (QStringList{"USDT", "ETH"})); // "Tether USD", and ETH by symbol and name
        const ExportResult exported = await(card->exportTable());
        QVERIFY(exported.succeeded());
        const QJsonObject sent = _service.requestsTo(kExportPath).last().body.toObject();
        QCOMPARE(sent.value(QStringLiteral("sheetName")).toString(), QStringLiteral("My Assets"));
        QCOMPARE(sent.value(QStringLiteral("rows")).toArray().size(), 2);
        const QJsonObject first = sent.value(QStringLiteral("rows")).toArray().first().toObject();
        // QJsonObject gives its keys in alphabetical order, so this list says nothing about the
        // order of the columns.
        QCOMPARE(first.keys(), (QStringList{"amount", "change24hPercent", "name", "networks", "percent",
                                            "priceUsd", "symbol", "valueUsd"}));
        QCOMPARE(first.value(QStringLiteral("networks")).toString(), QStringLiteral("ERC20, BSC, TRC20"));
        QCOMPARE(exported.path->section(QLatin1Char('/'), -1), QStringLiteral("talvix-my-assets.xlsx"));

        // Nothing is selected first, so this is added to the text already there, making " ethzzz".
        QTest::keyClicks(search->edit(), QStringLiteral("zzz"));
        QCOMPARE(card->body()->state(), LoadStateView::State::empty);
        QCOMPARE(card->body()->message(), QStringLiteral("No assets match your search."));
        auto *button = card->findChild<ExportButton *>();
        await(button->tap());
        QCOMPARE(toastText(), QStringLiteral("Nothing to export."));

        // A refresh without a reply keeps the table; one with an error text replaces it.
        reachNobody();
        await(card->load());
        reachStandIn();
        QCOMPARE(card->body()->state(), LoadStateView::State::empty); // still the table, filtered to nothing
        _service.override("GET", kAssetsPath, Reply::message(503, QStringLiteral("Indexer down")));
        await(card->load());
        QCOMPARE(card->body()->state(), LoadStateView::State::error);
        QCOMPARE(card->body()->message(), QStringLiteral("Indexer down"));
    }

    void heldAssetsFirstLoad_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reply") << 0 << QByteArray() << "Could not load your assets.";
        QTest::newRow("not an object")
            << 200 << QByteArray(R"({"data":[]})") << "Unexpected response. Please try again.";
        QTest::newRow("refused") << 500 << QByteArray() << "Could not load your assets.";
        QTest::newRow("no assets") << 200 << QByteArray(R"({"data":{"assets":[]}})")
                                   << "No assets yet.\nAdd a wallet to see your holdings here.";
    }

    void heldAssetsFirstLoad()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        if (status == 0)
            reachNobody();
        else
            _service.override("GET", kAssetsPath, Reply{.status = status, .body = body});
        // The constructor starts the load by itself, so the reply has to be set up before this
        // line.
        AssetsTable card;
        QTRY_VERIFY(card.body()->state() != LoadStateView::State::loading);
        // Comes before the comparison, which returns from the test when it fails and would leave
        // the service unreachable.
        reachStandIn();
        QTEST(card.body()->message(), "message");
    }
};

TALVIX_TEST(AssetsTableTest);
#include "assets-table-test.moc"
