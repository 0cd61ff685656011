#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include "fixtures/await.h"
#include "fixtures/cut-reply-server.h"
#include "fixtures/export-sample.h"
#include "fixtures/service-fixture.h"
#include "fixtures/temporary-home.h"
#include "fixtures/test-run.h"
#include "services/shell/export.service.h"
#include "stand-in.h"

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;
using testing::kExportPath;
using testing::oneColumn;
using testing::oneRow;

namespace {

QJsonArray asJson(const QList<ExportColumn> &columns)
{
    QJsonArray list;
    for (const ExportColumn &column : columns)
        list.append(column.toJson());
    return list;
}
} // namespace

// Spreadsheet exports: the service renders them, the app saves them in a home of this test's own.
class ExportServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    testing::TemporaryHome _home;

    ExportResult exportOne(const QString &fileName)
    {
        return await(ExportService().exportXlsx(oneColumn(), oneRow, QStringLiteral("Sheet"), fileName));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), _home.downloads());
    }

    void init()
    {
        signInAfresh();
        ExportService::timeout = 30s;
        QDir(_home.downloads()).removeRecursively();
        QDir(_home.documents()).removeRecursively();
        QFile::remove(_home.downloads());
    }

    void cleanup() { QVERIFY(tearDown()); }

    void sanitize_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("baseName");
        QTest::newRow("spaces and signs") << "Main wallet: Q1 / old"
                                          << "Main-wallet-Q1-old";
        QTest::newRow("nothing allowed") << "###"
                                         << "export";
        QTest::newRow("underscores stay") << "my_assets__2"
                                          << "my_assets__2";
        QTest::newRow("dashes at the ends") << "--x--y--"
                                            << "x-y";
        QTest::newRow("letters outside ASCII") << "Café wallet"
                                               << "Caf-wallet";
    }

    void sanitize()
    {
        QFETCH(QString, fileName);
        QTEST(ExportService::sanitize(fileName), "baseName");
    }

    // Each way an export ends, in the order the service checks them.
    void exportOutcomes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("status"); // 0: the stand-in's own answer; -1: signed out
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error"); // empty: saved

        QTest::newRow("no rows, signed out") << 0 << -1 << 0 << "Nothing to export.";
        QTest::newRow("signed out") << 1 << -1 << 0 << "Session expired. Please sign in again.";
        QTest::newRow("refused") << 1 << 500 << 1 << "Export failed (500).";
        QTest::newRow("no content") << 1 << 204 << 1 << "Export failed (204).";
        QTest::newRow("created") << 1 << 201 << 1 << "";
        QTest::newRow("workbook") << 1 << 0 << 1 << "";
    }

    void exportOutcomes()
    {
        QFETCH(int, rows);
        QFETCH(int, status);
        if (status < 0)
            QVERIFY(signOut());
        if (status > 0)
            _service.override("POST", kExportPath, Reply{.status = status, .body = "PK-bytes"});
        _service.clearRequests();
        const QJsonArray data = rows ? oneRow() : QJsonArray();
        const ExportResult result = await(ExportService().exportXlsx(
            oneColumn(), [data] { return data; }, QStringLiteral("My Assets"), QStringLiteral("a")));
        QFETCH(int, requests);
        QFETCH(QString, error);
        QCOMPARE(int(_service.requests().size()), requests);
        QCOMPARE(result.error.value_or(QString()), error);
        QCOMPARE(result.succeeded(), error.isEmpty());
        if (!error.isEmpty())
            return;
        QCOMPARE(*result.path, _home.downloads() + QStringLiteral("/a.xlsx"));
        QFile saved(*result.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("PK")); // a zip container: the workbook
        const QJsonObject body = _service.requests().last().body.toObject();
        QCOMPARE(body.value(QStringLiteral("sheetName")).toString(), QStringLiteral("My Assets"));
        QCOMPARE(body.value(QStringLiteral("columns")).toArray(), asJson(oneColumn()));
        QCOMPARE(body.value(QStringLiteral("rows")).toArray(), oneRow());
    }

    // A long table's rows are made and written out in a worker: the UI thread only sends the bytes.
    void rowsAreMadeOffTheUiThread()
    {
        QThread *madeOn = nullptr;
        const ExportResult result = await(ExportService().exportXlsx(
            oneColumn(),
            [&madeOn] {
                madeOn = QThread::currentThread();
                return oneRow();
            },
            QStringLiteral("Sheet"), QStringLiteral("a")));
        QVERIFY(result.succeeded());
        QVERIFY(madeOn);
        QVERIFY(madeOn != qApp->thread());
        const QJsonObject body = _service.requestsTo(kExportPath).last().body.toObject();
        QCOMPARE(body.value(QStringLiteral("rows")).toArray(), oneRow());
    }

    void noReplyInTime()
    {
        ExportService::timeout = 150ms;
        _service.override("POST", kExportPath, Reply{.status = 200, .body = "PK", .delay = 2s});
        QCOMPARE(exportOne(QStringLiteral("late")).error, QStringLiteral("Could not reach the server."));
    }

    // Only a whole reply becomes a file: one cut short or stalled leaves nothing in the folder, not even
    // part of the bytes under another name.
    void onlyAWholeReplyIsSaved_data()
    {
        using testing::CutReplyServer;
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<CutReplyServer::Then>("then");
        QTest::addColumn<bool>("saved");

        const QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                   "Content-Length: 5000\r\n\r\n";
        const QByteArray start = "PK\x03\x04" + QByteArray(196, 'w');
        QTest::newRow("cut after the headers") << headers << CutReplyServer::Then::hangUp << false;
        QTest::newRow("cut mid-body") << headers + start << CutReplyServer::Then::hangUp << false;
        QTest::newRow("stalled mid-body") << headers + start << CutReplyServer::Then::stall << false;
        QTest::newRow("whole") << "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + start
                               << CutReplyServer::Then::hangUp << true;
    }

    void onlyAWholeReplyIsSaved()
    {
        QFETCH(QByteArray, answer);
        QFETCH(testing::CutReplyServer::Then, then);
        QFETCH(bool, saved);
        testing::CutReplyServer server(answer, then);
        QVERIFY(server.listen());
        reachPort(server.port());
        ExportService::timeout = 300ms; // only the stalled reply waits for it

        const ExportResult result = exportOne(QStringLiteral("cut"));

        QCOMPARE(server.requests, 1);
        const QStringList left =
            QDir(_home.downloads())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!saved) {
            QCOMPARE(result.error.value_or(QString()), QStringLiteral("Could not reach the server."));
            QCOMPARE(left, QStringList());
            return;
        }
        QVERIFY(result.succeeded());
        QCOMPARE(left, QStringList{QStringLiteral("cut.xlsx")});
        QFile file(*result.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), answer.mid(answer.indexOf("\r\n\r\n") + 4));
    }

    // A name that is taken, by a file or by a link, moves to the next counter; nothing in the way is
    // written through or replaced.
    void namesInTheWay()
    {
        QVERIFY(QDir().mkpath(_home.downloads()));
        QFile existing(_home.downloads() + QStringLiteral("/talvix-my-assets.xlsx"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
        const QString target = _home.filePath(QStringLiteral("elsewhere.txt"));
        QFile outside(target);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("keep");
        outside.close();
        QVERIFY(QFile::link(target, _home.downloads() + QStringLiteral("/talvix-my-assets-1.xlsx")));
        QVERIFY(QFile::link(_home.filePath(QStringLiteral("nowhere")),
                            _home.downloads() + QStringLiteral("/talvix-my-assets-2.xlsx")));

        const ExportResult first = exportOne(QStringLiteral("talvix-my-assets"));
        QCOMPARE(*first.path, _home.downloads() + QStringLiteral("/talvix-my-assets-3.xlsx"));
        const ExportResult second = exportOne(QStringLiteral("talvix-my-assets"));
        QCOMPARE(*second.path, _home.downloads() + QStringLiteral("/talvix-my-assets-4.xlsx"));
        QFile check(_home.downloads() + QStringLiteral("/talvix-my-assets.xlsx"));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("mine"));
        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), QByteArray("keep"));
        QVERIFY(!QFile::exists(_home.filePath(QStringLiteral("nowhere"))));
    }

    void folders_data()
    {
        QTest::addColumn<QString>("downloadsIs"); // "missing", "file"
        QTest::addColumn<QString>("savedIn");
        QTest::newRow("Downloads is made") << "missing"
                                           << "Downloads";
        QTest::newRow("Documents when Downloads cannot be") << "file"
                                                            << "Documents";
    }

    void folders()
    {
        QFETCH(QString, downloadsIs);
        QFETCH(QString, savedIn);
        if (downloadsIs == QLatin1String("file")) {
            QFile blocker(_home.downloads());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            QVERIFY(QDir().mkpath(_home.documents()));
        }
        const ExportResult result = exportOne(QStringLiteral("x"));
        QVERIFY(result.succeeded());
        QCOMPARE(*result.path, _home.filePath(savedIn + QStringLiteral("/x.xlsx")));
    }

    void unwritableFolder()
    {
        QFile blocker(_home.downloads());
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // no Downloads, and no Documents either
        QCOMPARE(exportOne(QStringLiteral("x")).error, QStringLiteral("Could not save the file."));
    }

    // Never over a file already there; Documents when Downloads cannot be had.
    void savePicture()
    {
        QDir(_home.downloads()).removeRecursively();
        QVERIFY(QDir().mkpath(_home.downloads()));
        QFile taken(QDir(_home.downloads()).filePath(QStringLiteral("card.png")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("mine");
        taken.close();
        const std::optional<ExportService::SavedPicture> first = ExportService::savePicture("card", "png1");
        QVERIFY(first);
        QCOMPARE(first->folder, QStringLiteral("Downloads"));
        QCOMPARE(first->path, QDir(_home.downloads()).filePath(QStringLiteral("card-1.png")));
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("mine"));
        taken.close();

        // A file where the folder should be.
        QDir(_home.downloads()).removeRecursively();
        QFile blocker(_home.downloads());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(QDir().mkpath(_home.documents()));
        const std::optional<ExportService::SavedPicture> second = ExportService::savePicture("card", "png2");
        QVERIFY(second);
        QCOMPARE(second->folder, QStringLiteral("Documents"));
        QCOMPARE(second->path, QDir(_home.documents()).filePath(QStringLiteral("card.png")));
        QFile::remove(_home.downloads());
    }
};

TALVIX_TEST(ExportServiceTest);
#include "export-service-test.moc"
