/*
 * Proves that the compact holders SentTime, CompactText and PooledText give back the value they
 * were built from. Most slots come in pairs: one named `_data` fills a table, and Qt Test runs its
 * partner once per row, which fetches the value, builds a holder and compares what it reads back.
 * Copies, moves and resets are then checked against the first holder, so a holder that shares
 * state wrongly shows up too. The last test instead fills the text pool with thousands of
 * different texts before reading them back.
 */
#include <QTest>
#include <QThread>

#include "core/compact-text.h"
#include "core/json-reader.h"
#include "core/sent-time.h"
#include "fixtures/test-run.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace talvix {

class CompactFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    // A time kept compactly reads back as the QDateTime it was given: the same instant, the same offset or
    // zone as sent, and the same text shown.
    void sentTimeGivesTheTimeBack_data()
    {
        QTest::addColumn<QDateTime>("time");
        // QVERIFY2 returns only from this lambda: a text that does not parse records a failure and
        // adds no row, and the calls after it still run.
        const auto sent = [](const char *name, const char *text) {
            const std::optional<QDateTime> time = JsonReader::parseIsoTime(QString::fromLatin1(text));
            QVERIFY2(time, text);
            QTest::newRow(name) << *time;
        };
        sent("UTC", "2024-03-05T09:07:00Z");
        sent("UTC with milliseconds", "2024-03-05T09:07:00.123Z");
        sent("sent with an offset", "2024-03-01T08:00:00.5+05:30");
        sent("local", "2024-03-05T09:07:00");
        sent("local with fraction", "2024-03-05 09:07:00.25");
        sent("date alone", "2024-02-29");
        sent("far past", "0001-01-01T00:00:00Z");
        const auto offset = [](const char *name, QDate date, QTime time, int seconds) {
            QTest::newRow(name) << QDateTime(date, time, Qt::OffsetFromUTC, seconds);
        };
        offset("offset east", QDate(2024, 3, 1), QTime(8, 0), 2 * 3600);
        // The same time as the row parsed from "2024-03-01T08:00:00.5+05:30": 5 * 3600 + 1800 is
        // 19800 seconds, and .5 is 500 ms. Here it does not pass through the parser.
        offset("offset of half hours", QDate(2024, 3, 1), QTime(8, 0, 0, 500), 5 * 3600 + 1800);
        offset("offset west", QDate(2023, 12, 31), QTime(23, 59, 59, 999), -8 * 3600);
        // 3599 seconds is 59 minutes 59 seconds, so an offset cut to whole minutes would not come
        // back equal.
        offset("offset with seconds", QDate(2024, 1, 1), QTime(12, 0), 3599);
        offset("far future with offset", QDate(9999, 12, 31), QTime(23, 59, 59, 999), 14 * 3600);
        offset("before the epoch with offset", QDate(1901, 6, 1), QTime(12, 0), -(3 * 3600 + 1800));
        QTest::newRow("long before the epoch") << QDateTime(QDate(-4000, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("local far ahead") << QDateTime(QDate(3000, 7, 1), QTime(6, 30), Qt::LocalTime);
        // An invalid time is still a held value: has_value() must be true for it, unlike the empty
        // SentTime of sentTimeOfNone.
        QTest::newRow("invalid") << QDateTime();
    }
    void sentTimeGivesTheTimeBack()
    {
        QFETCH(QDateTime, time);
        const SentTime kept(time);
        QVERIFY(kept.has_value());
        const QDateTime back = *kept;
        QCOMPARE(back.isValid(), time.isValid());
        // QDateTime's == compares instants only: 08:00+05:30 equals 02:30Z. The spec, offset, date
        // and time therefore need their own comparisons below.
        QCOMPARE(back, time);
        QCOMPARE(back.timeSpec(), time.timeSpec());
        QCOMPARE(back.offsetFromUtc(), time.offsetFromUtc());
        QCOMPARE(back.date(), time.date());
        QCOMPARE(back.time(), time.time());
        QCOMPARE(back.toString(Qt::ISODateWithMs), time.toString(Qt::ISODateWithMs));
        QCOMPARE(kept->toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
        // Only a time that names one instant whatever the system's zone orders as a number.
        const bool fixed = time.isValid() && time.timeSpec() != Qt::LocalTime;
        QCOMPARE(kept.fixedInstant(),
                 fixed ? std::optional<std::int64_t>(time.toMSecsSinceEpoch()) : std::nullopt);
        const std::optional<QDateTime> asOptional = kept;
        QCOMPARE(asOptional, std::optional<QDateTime>(time));
        SentTime copied = kept;
        QCOMPARE(copied, kept);
        // Emptying the copy must leave `kept` as it was. In the "invalid" row this also shows that
        // no time and an invalid time are unequal.
        copied.reset();
        QVERIFY(!copied);
        QVERIFY(copied != kept);
    }

    void sentTimeOfNone()
    {
        const SentTime none = std::optional<QDateTime>();
        QVERIFY(!none);
        QCOMPARE(std::optional<QDateTime>(none), std::nullopt);
        QCOMPARE(none, SentTime());
        // Reading an empty SentTime yields an invalid QDateTime; with std::optional the same
        // dereference would be undefined.
        QVERIFY(!(*none).isValid());
    }

    // Ids read back as sent whether kept in place (short, Latin-1) or apart, and survive copies and moves.
    void compactTextGivesTheTextBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QStringLiteral("T100123");
        QTest::newRow("fifteen") << QStringLiteral("123456789012345");
        QTest::newRow("sixteen") << QStringLiteral("1234567890123456");
        QTest::newRow("uuid") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        // ß and Ü lie below U+0100 and fit Latin-1's one byte each; the € of the next row is
        // U+20AC and does not.
        QTest::newRow("latin-1") << QStringLiteral("Straße-Ü");
        QTest::newRow("beyond latin-1") << QStringLiteral("€12");
        // Three characters with a NUL in the middle: a text measured up to its first NUL would
        // read back as "a".
        QTest::newRow("nul inside") << QString(QStringLiteral("a%1b").arg(QChar(0)));
    }
    void compactTextGivesTheTextBack()
    {
        QFETCH(QString, text);
        const CompactText kept(text);
        QCOMPARE(kept.toString(), text);
        QCOMPARE(kept.isEmpty(), text.isEmpty());
        QVERIFY(kept == text);
        CompactText copied(kept);
        QCOMPARE(copied.toString(), text);
        QVERIFY(copied == kept);
        // Starts out with a long text, so the assignment has to replace one kept apart, by a short
        // text in some rows and a long one in others.
        CompactText assigned(QStringLiteral("something else entirely, kept apart"));
        assigned = copied;
        QCOMPARE(assigned.toString(), text);
        CompactText moved(std::move(copied));
        QCOMPARE(moved.toString(), text);
        assigned = std::move(moved);
        QCOMPARE(assigned.toString(), text);
        QVERIFY(!(CompactText(text + QLatin1Char('x')) == kept));
    }

    // A pooled text reads back as sent; equal texts are equal whichever thread pooled them, others differ.
    void pooledTextGivesTheTextBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("symbol") << QStringLiteral("BTCUSDT");
        QTest::newRow("side") << QStringLiteral("LONG");
        QTest::newRow("long") << QStringLiteral(
            "a symbol of a market that goes on and on beyond any inline room");
        QTest::newRow("beyond latin-1") << QStringLiteral("ÉTH€");
    }
    void pooledTextGivesTheTextBack()
    {
        QFETCH(QString, text);
        const PooledText kept(text);
        QCOMPARE(kept.toString(), text);
        QCOMPARE(kept.isEmpty(), text.isEmpty());
        QVERIFY(kept == text);
        PooledText elsewhere;
        // The copy is built from the characters, so it has a buffer of its own and equality cannot
        // rest on sharing one. wait() must come before `elsewhere` is read, since the worker
        // writes it.
        QThread *worker = QThread::create(
            [&elsewhere, copy = QString(text.data(), text.size())] { elsewhere = PooledText(copy); });
        worker->start();
        QVERIFY(worker->wait());
        delete worker;
        QVERIFY(elsewhere == kept);
        QCOMPARE(elsewhere.toString(), text);
        QVERIFY(!(PooledText(text + QLatin1Char('x')) == kept));
    }

    // A service that keeps sending new texts fills the pool's first places and goes on into larger ones;
    // every text still reads back as sent, the first as the last.
    void pooledTextsBeyondTheFirstPlaces()
    {
        // All 8000 stay held, and reading starts only after the last is added, so growth of the
        // pool that disturbed an earlier text would show.
        QList<PooledText> kept;
        for (int i = 0; i < 8000; ++i)
            kept.append(PooledText(QStringLiteral("pool-filler-%1").arg(i)));
        for (int i = 0; i < 8000; ++i)
            QCOMPARE(kept.at(i).toString(), QStringLiteral("pool-filler-%1").arg(i));
    }
};

} // namespace talvix

TALVIX_TEST(talvix::CompactFieldsTest);
#include "compact-fields-test.moc"
