/*
 * Follows a spreadsheet export from its rows to the saved file: the rows become a JSON body, the
 * body is posted to the service, and the reply is saved as an .xlsx in Downloads, or in Documents
 * when Downloads cannot be had. Temporary files are sent to a scratch folder and saved ones to a
 * home of the test's own, so both can be listed during and after an export. init removes the saved
 * folders and resets the timeout before each row, and cleanup requires the scratch folder to be
 * empty. Saving a picture is checked for the same naming and fallback.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "fixtures/await.h"
#include "fixtures/cut-reply-server.h"
#include "fixtures/export-sample.h"
#include "fixtures/service-fixture.h"
#include "fixtures/temporary-home.h"
#include "fixtures/test-run.h"
#include "jwt.h"
#include "services/account/auth.service.h"
#include "services/shell/export.service.h"
#include "stand-in.h"

using namespace std::chrono_literals;
using namespace talvix;
using standin::RecordedRequest;
using standin::Reply;
using testing::kExportPath;
using testing::oneColumn;
using testing::oneRow;
using testing::rowsOf;

namespace {

// The columns are written by ExportColumn::toJson itself, so a change there changes what the tests
// expect too.
QJsonArray asJson(const QList<ExportColumn> &columns)
{
    QJsonArray list;
    for (const ExportColumn &column : columns)
        list.append(column.toJson());
    return list;
}

// The body as it was always written: the whole object at once.
// The body as the service reads it: its keys in the order sheetName, columns, rows.
QByteArray wholeBody(const QString &sheetName, const QList<ExportColumn> &columns, const QJsonArray &rows)
{
    // QJsonDocument takes an array or an object, not a bare string, so the name is wrapped in an
    // array and the brackets are cut off again: ["S"] has 5 bytes, and the 3 from index 1 are "S"
    // with its quotes, escaped as JSON needs.
    const QByteArray name = QJsonDocument(QJsonArray{sheetName}).toJson(QJsonDocument::Compact);
    // Joined by hand because QJsonObject sorts its keys and would put columns and rows before
    // sheetName.
    return R"({"sheetName":)" + name.mid(1, name.size() - 2) + R"(,"columns":)" +
           QJsonDocument(asJson(columns)).toJson(QJsonDocument::Compact) + R"(,"rows":)" +
           QJsonDocument(rows).toJson(QJsonDocument::Compact) + "}";
}

// The first label holds quotes, a slash and a euro sign, so the columns need escaping and UTF-8 as
// well as the rows.
const QList<ExportColumn> kColumns{
    {QStringLiteral("symbol"), QStringLiteral("Asset \"name\" / €"), QStringLiteral("text")},
    {QStringLiteral("value"), QStringLiteral("Value (USD)"), QStringLiteral("currency")},
    {QStringLiteral("when"), QStringLiteral("Date"), QStringLiteral("date")}};

// As many rows as a long table has, each unlike the one before.
QJsonArray manyRows(int count)
{
    QJsonArray rows;
    // For i = 30 the row is COIN30USDT, -37.5 and day 3: the day wraps after 28, and the symbol
    // alone already keeps the rows apart.
    for (int i = 0; i < count; ++i)
        rows.append(
            QJsonObject{{QStringLiteral("symbol"), QStringLiteral("COIN%1USDT").arg(i)},
                        {QStringLiteral("value"), i * -1.25},
                        {QStringLiteral("when"), QStringLiteral("2026-03-%1T10:00:00Z").arg(i % 28 + 1)}});
    return rows;
}
} // namespace

// Spreadsheet exports: the service renders them, the app saves them in a home of this test's own.
class ExportServiceTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private:
    testing::TemporaryHome _home;
    // The temporary files' folder while a test runs: every test ends with none left in it.
    QTemporaryDir _scratch;
    // Read as the object is built, before init replaces the variable. A null value means it was
    // not set at all, which differs from set but empty.
    QByteArray _tmpdir = qgetenv("TMPDIR");

    // Hidden and system entries are listed too, so a leftover under a dotted name does not go
    // unnoticed.
    QStringList scratchFiles() const
    {
        return QDir(_scratch.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // A one-row export for the tests about saving, where the file name and what the service or
    // folder does are what matter.
    ExportResult exportOne(const QString &fileName)
    {
        return await(
            ExportService().exportXlsx(oneColumn(), rowsOf(oneRow()), QStringLiteral("Sheet"), fileName));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        QVERIFY(_scratch.isValid());
        // Proves that Qt resolves Downloads inside the temporary home. When initTestCase fails, Qt
        // Test runs no test function, so no export is written to another folder.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), _home.downloads());
    }

    void init()
    {
        signInAfresh();
        // The timeout is static, and several tests shorten it to 150 or 300 ms; without this the
        // short value would reach the next test.
        ExportService::timeout = 30s;
        // Both folders are absent at the start of each test, so one that needs a folder has to
        // make it or rely on the export to do so.
        QDir(_home.downloads()).removeRecursively();
        QDir(_home.documents()).removeRecursively();
        // Some tests put a plain file where Downloads belongs, and removeRecursively does not
        // delete a file.
        QFile::remove(_home.downloads());
        // On Unix, Qt takes its temporary folder from TMPDIR, so this is what brings the export's
        // working files into the scratch folder.
        qputenv("TMPDIR", QFile::encodeName(_scratch.path()));
    }

    void cleanup()
    {
        // Done first because a failing QVERIFY returns at once and would leave the variable
        // changed. A variable that was unset is unset again rather than left empty.
        _tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", _tmpdir);
        QVERIFY(tearDown());
        QCOMPARE(scratchFiles(), QStringList());
    }

    void sanitize_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("baseName");
        // Each run of characters that are not allowed becomes one dash: the colon with its space
        // gives one, and so does the slash with a space on either side.
        QTest::newRow("spaces and signs") << "Main wallet: Q1 / old"
                                          << "Main-wallet-Q1-old";
        // Nothing is left of this name, so a fixed one takes its place and the file still has a
        // base name.
        QTest::newRow("nothing allowed") << "###"
                                         << "export";
        QTest::newRow("underscores stay") << "my_assets__2"
                                          << "my_assets__2";
        // Dashes already in the name are treated alike: a run shrinks to one, and those at either
        // end are dropped.
        QTest::newRow("dashes at the ends") << "--x--y--"
                                            << "x-y";
        // The accented letter and the space after it form one run, hence a single dash.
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

        // Both reasons to stop apply here; the message shows that the empty table is noticed
        // before the missing session.
        QTest::newRow("no rows, signed out") << 0 << -1 << 0 << "Nothing to export.";
        QTest::newRow("signed out") << 1 << -1 << 0 << "Session expired. Please sign in again.";
        QTest::newRow("refused") << 1 << 500 << 1 << "Export failed (500).";
        // 204 is a success status, but it carries no workbook, so it counts as a failure; 201 with
        // a body is saved.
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
        // Comes after the sign-out, so that what went out before the export is not counted.
        _service.clearRequests();
        const QJsonArray data = rows ? oneRow() : QJsonArray();
        const ExportResult result = await(ExportService().exportXlsx(
            oneColumn(), rowsOf(data), QStringLiteral("My Assets"), QStringLiteral("a")));
        QFETCH(int, requests);
        QFETCH(QString, error);
        // Requests to every path are counted, so an extra call elsewhere would fail the row as
        // well.
        QCOMPARE(int(_service.requests().size()), requests);
        QCOMPARE(result.error.value_or(QString()), error);
        QCOMPARE(result.succeeded(), error.isEmpty());
        // The failing rows end here: the path is dereferenced below, and they have no file to
        // read.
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
        // Set from the worker through a reference and read once await has returned; it stays null
        // if the row function is never called.
        QThread *madeOn = nullptr;
        const ExportResult result = await(ExportService().exportXlsx(
            oneColumn(),
            [&madeOn](const ExportRowSink &row) {
                madeOn = QThread::currentThread();
                row(oneRow().first().toObject());
            },
            QStringLiteral("Sheet"), QStringLiteral("a")));
        QVERIFY(result.succeeded());
        QVERIFY(madeOn);
        // Being called is not enough: the thread also has to differ from the one the application
        // object lives in.
        QVERIFY(madeOn != qApp->thread());
        const QJsonObject body = _service.requestsTo(kExportPath).last().body.toObject();
        QCOMPARE(body.value(QStringLiteral("rows")).toArray(), oneRow());
    }

    // The body goes out exactly as it always did, written at once: a row at a time, the same bytes.
    void bodyAsEverWritten_data()
    {
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QJsonArray>("rows");

        QTest::newRow("one row") << "My Assets" << oneRow();
        // Covers quotes, backslashes, line breaks, control characters and an emoji, which takes
        // two UTF-16 units but one four-byte UTF-8 sequence. An escape or encoding that differs by
        // a byte shows up in the comparison.
        QTest::newRow("texts to escape")
            << QStringLiteral("Q1 \"best\" \\ wallet\n\t€ 😀")
            << QJsonArray{QJsonObject{{QStringLiteral("symbol"), QStringLiteral("a\"b\\c</d>\u0001\u001f")},
                                      {QStringLiteral("value"), QStringLiteral("")},
                                      {QStringLiteral("when"), QStringLiteral("ü€😀\r\n")}}};
        // Numbers whose text is easy to get wrong. 9007199254740993 is 2^53 + 1, which a double
        // cannot hold, so it is already 9007199254740992 before it is written; 1e21 and 1e-7 test
        // very large and very small values.
        QTest::newRow("numbers") << "N"
                                 << QJsonArray{QJsonObject{{QStringLiteral("symbol"), 0},
                                                           {QStringLiteral("value"), -1234.5678},
                                                           {QStringLiteral("when"), 9007199254740993.0}},
                                               QJsonObject{{QStringLiteral("symbol"), 1e21},
                                                           {QStringLiteral("value"), 0.1},
                                                           {QStringLiteral("when"), 1e-7}},
                                               QJsonObject{{QStringLiteral("symbol"), qint64(-7)},
                                                           {QStringLiteral("value"), 3.0},
                                                           {QStringLiteral("when"), 12.5}}};
        // zeta and Alpha are not among the columns, yet they have to be sent, as does the row with
        // no keys: rows are passed on as they are, not trimmed to the columns.
        QTest::newRow("keys in any order, other values")
            << "K"
            << QJsonArray{QJsonObject{{QStringLiteral("when"), QJsonValue::Null},
                                      {QStringLiteral("zeta"), true},
                                      {QStringLiteral("Alpha"), false},
                                      {QStringLiteral("symbol"), QJsonArray{1, QStringLiteral("x")}}},
                          QJsonObject{}};
        // Long enough that separators between thousands of rows are checked, not just one or two.
        QTest::newRow("a long table") << "Long" << manyRows(5000);
    }

    void bodyAsEverWritten()
    {
        QFETCH(QString, sheetName);
        QFETCH(QJsonArray, rows);
        _service.override("POST", kExportPath, Reply{.status = 200, .body = "PK"});

        const ExportResult result =
            await(ExportService().exportXlsx(kColumns, rowsOf(rows), sheetName, QStringLiteral("a")));

        QVERIFY(result.succeeded());
        const QList<RecordedRequest> sent = _service.requestsTo(kExportPath);
        QCOMPARE(sent.size(), 1);
        const QByteArray expected = wholeBody(sheetName, kColumns, rows);
        // Raw bytes are compared because parsing would hide a different key order, escape or
        // number format.
        QCOMPARE(sent.first().rawBody, expected);
        QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
        // The length has to be known before sending, although the rows are produced one at a time.
        QCOMPARE(sent.first().header("Content-Length"), QByteArray::number(expected.size()));
    }

    // The service refused the session's token: the session is renewed and the whole body goes again. Only
    // the second reply's bytes are saved, none of the refusal's before them.
    void renewalSendsTheWholeBodyAgain()
    {
        // The expiry is 900 seconds ahead, so the old token still looks valid to the app and the
        // refusal is what starts the renewal. The jti makes the two tokens differ even when both
        // are signed in the same second.
        const auto token = [](const QString &name) {
            return standin::Jwt::sign(
                QJsonObject{{QStringLiteral("exp"), QDateTime::currentSecsSinceEpoch() + 900},
                            {QStringLiteral("jti"), name}});
        };
        const QString fresh = token(QStringLiteral("fresh"));
        await(AuthService::storeSession(token(QStringLiteral("old")), QStringLiteral("refresh-1"), false));
        _service.override(
            "POST", QStringLiteral("/api/3001/auth/refresh"),
            Reply::json(QJsonObject{{QStringLiteral("access_token"), fresh},
                                    {QStringLiteral("refresh_token"), QStringLiteral("refresh-2")}}));
        const QByteArray workbook = "PK\x03\x04 the workbook";
        // The answer depends on the token alone, so the workbook can be had only with the renewed
        // one. Both values are captured by copy, as the handler is called later.
        _service.override("POST", kExportPath, [fresh, workbook](const RecordedRequest &request) {
            if (request.header("Authorization") == "Bearer " + fresh.toUtf8())
                return Reply{.status = 200, .body = workbook};
            // 64 KiB of x, far longer than the workbook, so any part of the refusal kept in the
            // file would show in the last comparison.
            return Reply{.status = 401, .body = QByteArray(64 * 1024, 'x')};
        });
        const QJsonArray rows = manyRows(3000);

        const ExportResult result = await(
            ExportService().exportXlsx(kColumns, rowsOf(rows), QStringLiteral("S"), QStringLiteral("again")));

        QVERIFY(result.succeeded());
        const QList<RecordedRequest> sent = _service.requestsTo(kExportPath);
        QCOMPARE(sent.size(), 2);
        const QByteArray expected = wholeBody(QStringLiteral("S"), kColumns, rows);
        QCOMPARE(sent.at(0).rawBody, expected);
        // The second attempt has to start from the first byte again; continuing where the first
        // one stopped would send a short or empty body.
        QCOMPARE(sent.at(1).rawBody, expected);
        QFile saved(*result.path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), workbook);
    }

    // The body is sent from a temporary file, and the reply goes into another as it arrives, so that neither
    // is held; both go as the export ends, however it ends (cleanup checks that for every test).
    void bodyAndWorkbookGoThroughFiles_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply in time

        QTest::newRow("saved") << 200;
        QTest::newRow("refused") << 500;
        QTest::newRow("no reply in time") << 0;
    }

    void bodyAndWorkbookGoThroughFiles()
    {
        QFETCH(int, status);
        // Well below the 3 s delay set in the handler, so the export gives up before the reply
        // arrives.
        if (status == 0)
            ExportService::timeout = 300ms;
        QStringList seen;
        QByteArray bodyFile;
        // The handler runs while the export waits for its answer, the moment when both temporary
        // files should exist, so the folder is listed and the body copied here.
        _service.override("POST", kExportPath, [this, status, &seen, &bodyFile](const RecordedRequest &) {
            seen = scratchFiles();
            // as_const keeps the loop from detaching the shared list.
            for (const QString &name : std::as_const(seen)) {
                QFile file(QDir(_scratch.path()).filePath(name));
                if (name.endsWith(QLatin1String(".json")) && file.open(QIODevice::ReadOnly))
                    bodyFile = file.readAll();
            }
            // Status 0 is sent as 200 after 3 s, so that row differs from the saved one only in
            // being late.
            return Reply{.status = status ? status : 200, .body = "PK", .delay = status ? 0ms : 3s};
        });

        const ExportResult result = await(ExportService().exportXlsx(
            kColumns, rowsOf(manyRows(10)), QStringLiteral("S"), QStringLiteral("f")));

        QCOMPARE(result.succeeded(), status == 200);
        // One is the JSON body and the other the .xlsx that takes the reply; it is there before
        // any reply has been sent.
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.filter(QStringLiteral(".xlsx")).size() == 1);
        QCOMPARE(bodyFile, _service.requestsTo(kExportPath).last().rawBody);
        // cleanup checks this too, but here it is tied to the moment the result is handed over:
        // the files are gone by then.
        QCOMPARE(scratchFiles(), QStringList());
    }

    void noReplyInTime()
    {
        // 150 ms against a reply held back for 2 s, and the message is the same as for a server
        // that cannot be reached.
        ExportService::timeout = 150ms;
        _service.override("POST", kExportPath, Reply{.status = 200, .body = "PK", .delay = 2s});
        QCOMPARE(exportOne(QStringLiteral("late")).error, QStringLiteral("Could not reach the server."));
    }

    // Only a whole reply becomes a file: one cut short or stalled leaves nothing in the folder, not even
    // part of the bytes under another name. A reply that did not announce its length is told whole by the
    // workbook's own end, the last record of its archive.
    void onlyAWholeReplyIsSaved_data()
    {
        using testing::CutReplyServer;
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<CutReplyServer::Then>("then");
        QTest::addColumn<QByteArray>("saved"); // empty: nothing saved

        // Announces 5000 bytes; the rows using it send none or 200 of them.
        const QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                   "Content-Length: 5000\r\n\r\n";
        // 4 + 196 = 200 bytes that begin like a zip archive but have no end record.
        const QByteArray start = "PK\x03\x04" + QByteArray(196, 'w');
        // Adds the zip end record, whose comment length of 2 matches the "ok" after it, so the end
        // has to be found even when a comment follows. The explicit size 4 keeps the zero byte, at
        // which a C string would stop.
        const QByteArray archive =
            start + QByteArray("PK\x05\x06", 4) + QByteArray(16, '\0') + QByteArray("\x02\0ok", 4);
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray closed = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        // Chunk sizes are written in hexadecimal: the 200 bytes of start are announced as c8.
        const auto chunk = [](const QByteArray &bytes) {
            return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
        };
        const auto hangUp = CutReplyServer::Then::hangUp;
        QTest::newRow("cut after the headers") << headers << hangUp << QByteArray();
        QTest::newRow("cut mid-body") << headers + start << hangUp << QByteArray();
        QTest::newRow("stalled mid-body") << headers + start << CutReplyServer::Then::stall << QByteArray();
        // The announced 200 bytes all arrive, so this is saved although it has no end record: a
        // length that is met is enough.
        QTest::newRow("whole") << "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + start << hangUp << start;
        // The chunk itself is complete, but the closing chunk of size 0 never comes.
        QTest::newRow("chunked, cut after a whole chunk") << chunked + chunk(start) << hangUp << QByteArray();
        // 100 is hexadecimal for 256 bytes, of which three arrive before the connection closes.
        QTest::newRow("chunked, cut inside a chunk")
            << chunked + chunk(start) + "100\r\nwww" << hangUp << QByteArray();
        QTest::newRow("chunked, whole")
            << chunked + chunk(start) + chunk(archive.mid(start.size())) + "0\r\n\r\n"
            << hangUp << archive;
        // Here closing the connection is the regular end of the body, so HTTP cannot tell a cut
        // from a finish; the missing end record does.
        QTest::newRow("ended by closing, cut") << closed + start << hangUp << QByteArray();
    }

    void onlyAWholeReplyIsSaved()
    {
        QFETCH(QByteArray, answer);
        QFETCH(testing::CutReplyServer::Then, then);
        QFETCH(QByteArray, saved);
        testing::CutReplyServer server(answer, then);
        QVERIFY(server.listen());
        reachPort(server.port());
        ExportService::timeout = 300ms; // only the stalled reply waits for it

        const ExportResult result = exportOne(QStringLiteral("cut"));

        // A broken reply is not asked for a second time.
        QCOMPARE(server.requests, 1);
        // Hidden entries count as well, so a partial file under a dotted name would be found.
        const QStringList left =
            QDir(_home.downloads())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (saved.isEmpty()) {
            QCOMPARE(result.error.value_or(QString()), QStringLiteral("Could not reach the server."));
            QCOMPARE(left, QStringList());
            return;
        }
        QVERIFY2(result.succeeded(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(left, QStringList{QStringLiteral("cut.xlsx")});
        QFile file(*result.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), saved);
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
        // A link to a real file: writing through it would overwrite "keep" in elsewhere.txt.
        QVERIFY(QFile::link(target, _home.downloads() + QStringLiteral("/talvix-my-assets-1.xlsx")));
        // A link to nothing. QFile::exists follows links and reports false for it, so the name
        // would look free, and writing to it would create the file "nowhere".
        QVERIFY(QFile::link(_home.filePath(QStringLiteral("nowhere")),
                            _home.downloads() + QStringLiteral("/talvix-my-assets-2.xlsx")));

        // The plain name, -1 and -2 are taken, so the first export gets -3 and the second, finding
        // that one too, gets -4.
        const ExportResult first = exportOne(QStringLiteral("talvix-my-assets"));
        QCOMPARE(*first.path, _home.downloads() + QStringLiteral("/talvix-my-assets-3.xlsx"));
        const ExportResult second = exportOne(QStringLiteral("talvix-my-assets"));
        QCOMPARE(*second.path, _home.downloads() + QStringLiteral("/talvix-my-assets-4.xlsx"));
        QFile check(_home.downloads() + QStringLiteral("/talvix-my-assets.xlsx"));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("mine"));
        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), QByteArray("keep"));
        // Shows that the dangling link was not written through.
        QVERIFY(!QFile::exists(_home.filePath(QStringLiteral("nowhere"))));
    }

    void folders_data()
    {
        QTest::addColumn<QString>("downloadsIs"); // "missing", "file"
        QTest::addColumn<QString>("savedIn");
        // init has already removed the folder, so this row needs no preparation.
        QTest::newRow("Downloads is made") << "missing"
                                           << "Downloads";
        QTest::newRow("Documents when Downloads cannot be") << "file"
                                                            << "Documents";
    }

    void folders()
    {
        QFETCH(QString, downloadsIs);
        QFETCH(QString, savedIn);
        // Opening for writing creates an empty file, and a folder of the same name cannot then be
        // made. Documents is made here because the export falls back to it only if it exists, as
        // unwritableFolder shows.
        if (downloadsIs == QLatin1String("file")) {
            QFile blocker(_home.downloads());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            QVERIFY(QDir().mkpath(_home.documents()));
        }
        const ExportResult result = exportOne(QStringLiteral("x"));
        QVERIFY(result.succeeded());
        QCOMPARE(*result.path, _home.filePath(savedIn + QStringLiteral("/x.xlsx")));
    }

    // Differs from the fallback row in one thing: Documents is left missing, so there is nowhere
    // to save although the service answered.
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
        // card.png is taken, so the picture follows the same counter rule as a workbook and
        // becomes card-1.png.
        const std::optional<ExportService::SavedPicture> first =
            await(ExportService::savePicture("card", "png1"));
        QVERIFY(first);
        // The folder is given as a plain name, apart from the full path.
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
        const std::optional<ExportService::SavedPicture> second =
            await(ExportService::savePicture("card", "png2"));
        QVERIFY(second);
        QCOMPARE(second->folder, QStringLiteral("Documents"));
        // The counter starts over in each folder: card.png is free in Documents, so no number is
        // added.
        QCOMPARE(second->path, QDir(_home.documents()).filePath(QStringLiteral("card.png")));
        // Takes the blocking file away again, so that Downloads can be made as a folder
        // afterwards.
        QFile::remove(_home.downloads());
    }
};

TALVIX_TEST(ExportServiceTest);
#include "export-service-test.moc"
