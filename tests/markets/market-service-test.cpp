#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "services/markets/market.service.h"
#include "services/shared-texts.h"
#include "stand-in.h"

#include <exception>
#include <optional>

using namespace talvix;
using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kAssets = QStringLiteral("/api/3004/assets");
const QString kRatePath = QStringLiteral("/api/3004/assets/fiat-rate");
} // namespace

// The market service's calls: the asset listing and the dollar's rate in toman.
class MarketServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    QList<RecordedRequest> listings() const { return _service.requestsTo(kAssets); }

private slots:
    // Seeds the listing and signs in before each test, so a missing Authorization header below is
    // the call's own choice and not the lack of a session.
    void init()
    {
        _service.data().markets.seed();
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    // The asset list is asked for without a token, with page and limit, and a search only when it holds
    // more than blanks, trimmed and written the way a form writes it.
    void listRequest_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("query");
        QTest::newRow("no search") << ""
                                   << "page=1&limit=20";
        QTest::newRow("blanks") << "   "
                                << "page=1&limit=20";
        // Trimmed to "shiba inu & co"; then each blank becomes "+" and the ampersand "%26", as a
        // bare one would begin a new parameter.
        QTest::newRow("words") << "  shiba inu & co "
                               << "page=1&limit=20&search=shiba+inu+%26+co";
    }

    void listRequest()
    {
        QFETCH(QString, search);
        // The empty row passes no search at all, the blank row passes three spaces; both must
        // leave the parameter out.
        const ApiResult<MarketPage> result =
            await(MarketService().list(1, 20, search.isEmpty() ? std::nullopt : std::optional(search)));
        QVERIFY(result);
        const RecordedRequest request = listings().last();
        QTEST(request.query.toString(QUrl::FullyEncoded), "query");
        QVERIFY(request.header("Authorization").isEmpty());
        QCOMPARE(result->page, 1);
    }

    // A page reply without its counts, and assets with numbers of the wrong kind.
    void pageReading()
    {
        // With the counts left out, total falls to 0, pages to 1 and page to the 4 asked for. In
        // the asset the rank 3.7 is cut to 3, the price sent as text reads as 0 and the absent
        // icon is empty.
        _service.override("GET", kAssets,
                          Reply{.body = R"({"data":{"data":[{"symbol":"AB","rank":3.7,"price":"12"}]}})"});
        const ApiResult<MarketPage> result = await(MarketService().list(4, 20));
        QVERIFY(result);
        QCOMPARE(result->total, 0);
        QCOMPARE(result->page, 4);
        QCOMPARE(result->pages, 1);
        QCOMPARE(result->data.first().rank, 3);
        QCOMPARE(result->data.first().price, 0.0);
        QCOMPARE(result->data.first().icon, QString());
        // A symbol that is not text is not replaced by a default: it fails the whole reply.
        _service.override("GET", kAssets, Reply{.body = R"({"data":{"data":[{"symbol":7}]}})"});
        const ApiResult<MarketPage> unread = await(MarketService().list());
        QVERIFY(unread.failedWith(ApiFailureKind::wrongShape));
        QCOMPARE(unread.error(), kUnexpectedResponseText);
    }

    void fiatRate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<double>>("rate");

        const QByteArray good = R"({"data":{"tmnPerUsd":61250.5}})";
        QTest::newRow("good rate") << 200 << good << std::optional(61250.5);
        QTest::newRow("zero") << 200 << QByteArray(R"({"data":{"tmnPerUsd":0}})") << std::optional<double>();
        QTest::newRow("negative") << 200 << QByteArray(R"({"data":{"tmnPerUsd":-5}})")
                                  << std::optional<double>();
        QTest::newRow("a text") << 200 << QByteArray(R"({"data":{"tmnPerUsd":"61250"}})")
                                << std::optional<double>();
        // The number stands outside "data", where it is not looked for.
        QTest::newRow("no data") << 200 << QByteArray(R"({"tmnPerUsd":61250})") << std::optional<double>();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << std::optional<double>();
        // A good body is not enough: 201 gives no rate, as 500 does.
        QTest::newRow("201") << 201 << good << std::optional<double>();
        QTest::newRow("500") << 500 << good << std::optional<double>();
    }

    void fiatRate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<double>, rate);
        _service.override("GET", kRatePath, Reply{.status = status, .body = body});

        QCOMPARE(await(MarketService().fiatRate()), rate);

        const auto sent = _service.requestsTo(kRatePath);
        // One request whatever the reply: a refused one is not tried again.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QVERIFY(!sent.first().headers.contains("authorization"));
    }

    void fiatRateWithoutReply()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Listening without a port number lets the system choose a free one. It is read before
        // close(), after which serverPort() returns 0.
        const quint16 port = closed.serverPort();
        closed.close();
        reachPort(port);

        QCOMPARE(await(MarketService().fiatRate()), std::optional<double>());
    }
};

TALVIX_TEST(MarketServiceTest);
#include "market-service-test.moc"
