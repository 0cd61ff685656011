#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "stand-in.h"
#include "widgets/remote-images.h"

namespace talvix {

using standin::Reply;

// Pictures from web addresses: which are fetched, how large they may be, and fetching each once.
class RemoteImagesTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        _service.clearOverrides();
        _service.clearRequests();
    }

    // An asset's picture is fetched once and the cell repaints when it comes; one that cannot be had stays
    // null, so the letter circle stands in.
    void remoteImages()
    {
        QImage png(8, 8, QImage::Format_ARGB32);
        png.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        _service.override("GET", QStringLiteral("/icons/eth.png"),
                          Reply{.status = 200, .body = bytes, .contentType = "image/png"});
        QWidget view;
        const QUrl good = QUrl(_service.origin().toString() + QStringLiteral("/icons/eth.png"));
        const QUrl missing = QUrl(_service.origin().toString() + QStringLiteral("/icons/none.png"));
        QVERIFY(RemoteImages::instance().image(good, &view).isNull());
        QVERIFY(RemoteImages::instance().image(missing, &view).isNull());
        // Every retry calls image() again, so the request count of 1 below also shows that
        // repeated calls share one fetch.
        QTRY_VERIFY(!RemoteImages::instance().image(good, &view).isNull());
        QCOMPARE(RemoteImages::instance().image(good, &view).pixelColor(2, 2), QColor(Qt::red));
        QTRY_COMPARE(_service.requestsTo(QStringLiteral("/icons/none.png")).size(), 1);
        // Lets the failed answer come back, so that the next call asks after the failure and not
        // during the load.
        QTest::qWait(50);
        QVERIFY(RemoteImages::instance().image(missing, &view).isNull());
        QCOMPARE(_service.requestsTo(QStringLiteral("/icons/eth.png")).size(), 1);
        QCOMPARE(_service.requestsTo(QStringLiteral("/icons/none.png")).size(), 1);
    }

    void fetchable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("https") << "https://cdn.example.com/btc.png" << true;
        // Plain http passes only for the machine itself, by loopback address or as localhost; the
        // same scheme with another host is refused below.
        QTest::newRow("http, loopback") << "http://127.0.0.1:8787/icons/btc.png" << true;
        QTest::newRow("http, localhost") << "http://localhost/icons/btc.png" << true;
        QTest::newRow("http, elsewhere") << "http://cdn.example.com/btc.png" << false;
        QTest::newRow("file") << "file:///home/me/btc.png" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("relative") << "/icons/btc.png" << false;
    }

    void fetchable()
    {
        QFETCH(QString, url);
        QTEST(RemoteImages::isFetchable(QUrl(url)), "fetchable");
    }

    // A picture above the size cap is refused, so the letter stands in; a small one is kept.
    void pictureSizeCap()
    {
        const auto png = [](QSize size) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        // One side over the limit is enough to refuse a picture, however small the other is.
        QVERIFY(RemoteImages::decode(png({5000, 8})).isNull());
        // A large but acceptable picture is scaled down with its proportions kept: 1024 x 512
        // becomes 512 x 256.
        QCOMPARE(RemoteImages::decode(png({1024, 512})).size(), QSize(512, 256));
        QByteArray huge = png({16, 16});
        // The padding alone is kMaxBytes long, so with the PNG before it the body exceeds the cap.
        // The picture itself is a small valid one, which leaves the byte count as the reason for
        // refusal.
        huge.append(QByteArray(RemoteImages::kMaxBytes, '\0'));
        _service.override("GET", QStringLiteral("/icons/huge.png"),
                          Reply{.body = huge, .contentType = "image/png"});
        const QUrl url(_service.origin().toString() + QStringLiteral("/icons/huge.png"));
        QWidget view;
        QVERIFY(RemoteImages::instance().image(url, &view).isNull());
        // Null means both "still loading" and "refused", so the last check counts only once
        // loading has ended.
        QTRY_VERIFY(!RemoteImages::instance().isLoading(url));
        QVERIFY(RemoteImages::instance().image(url, &view).isNull());
    }
};

} // namespace talvix

TALVIX_TEST(talvix::RemoteImagesTest);
#include "remote-images-test.moc"
