/*
 * Takes chart host messages through their text form and back, and through the reader that cuts a
 * byte stream into lines. The round-trip rows are encoded, stripped of the line end and decoded
 * again; the stream tests then give ChartHostReader the same bytes in pieces and whole. The
 * refused rows go first to decode alone and then into a stream between two good messages, which
 * shows that the reader stays broken after a bad line.
 */
#include <QTest>

#include "fixtures/test-run.h"
#include "services/markets/chart-host-messages.h"

// Lets QTest carry the message as a column of a data table; it has to stand at global scope, ahead
// of the first addColumn that uses it.
Q_DECLARE_METATYPE(talvix::ChartHostMessage)

namespace talvix {

// The chart host's channel: every message survives the trip whatever the stream's cuts, and a line that
// is not a message breaks the channel rather than being half read.
class ChartHostRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        using M = ChartHostMessage;
        QTest::addColumn<ChartHostMessage>("message");
        QTest::newRow("open") << M::open(1, QStringLiteral("BTCUSD"), true, {900, 640});
        // A quote, a letter outside ASCII, a line break and a backslash: an unescaped line break
        // would cut the message in two.
        QTest::newRow("open, light, odd symbol") << M::open(7, QStringLiteral("\"é\n\\"), false, {0, 0});
        QTest::newRow("resize") << M::resize(2, {1280, 320});
        QTest::newRow("focus backwards") << M::focus(3, false);
        QTest::newRow("closed") << M::closed(4);
        // The highest 32-bit value, which would come back as -1 from a signed 32-bit integer.
        QTest::newRow("shown") << M::shown(5, 0xFFFFFFFFull);
        QTest::newRow("loaded without chart") << M::loaded(6, false);
        QTest::newRow("loaded") << M::loaded(6, true);
        QTest::newRow("failed") << M::failed(8);
        QTest::newRow("leave forwards") << M::leave(9, true);
        QTest::newRow("browse") << M::browse(
            10, QUrl(QStringLiteral("https://www.tradingview.com/symbols/BTCUSD/?a=1 2")));
    }

    void roundTrip()
    {
        QFETCH(ChartHostMessage, message);
        const QByteArray line = message.encode();
        QVERIFY(line.endsWith('\n'));
        // Together with the check above, the one line break is the last byte, so a reader may cut
        // at it.
        QCOMPARE(line.count('\n'), 1);
        const std::optional<ChartHostMessage> back = ChartHostMessage::decode(line.chopped(1));
        QVERIFY(back);
        QVERIFY(*back == message);
    }

    // Three messages arriving a byte at a time, then all at once.
    void readsAcrossCuts()
    {
        const QList<ChartHostMessage> sent{ChartHostMessage::shown(1, 42), ChartHostMessage::loaded(1, true),
                                           ChartHostMessage::leave(1, false)};
        QByteArray stream;
        for (const ChartHostMessage &message : sent)
            stream += message.encode();

        ChartHostReader trickle;
        QList<ChartHostMessage> received;
        // The reader has to keep an unfinished line from one call to the next.
        for (const char byte : stream)
            received += trickle.read(QByteArray(1, byte));
        QVERIFY(received == sent);
        QVERIFY(!trickle.broken());

        ChartHostReader whole;
        QVERIFY(whole.read(stream) == sent);
    }

    void refusesWhatIsNotAMessage_data();

    void refusesWhatIsNotAMessage()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!ChartHostMessage::decode(line));
        // What came before it is read; nothing after it is.
        ChartHostReader reader;
        // The rows carry no line end, so it is added here; failed(1) is the one message expected
        // back.
        const QList<ChartHostMessage> read = reader.read(ChartHostMessage::failed(1).encode() + line + '\n' +
                                                         ChartHostMessage::failed(2).encode());
        QCOMPARE(read.size(), 1);
        QVERIFY(reader.broken());
        QVERIFY(reader.read(ChartHostMessage::failed(3).encode()).isEmpty());
    }

    // Something that never ends its line is not buffered without bound.
    void breaksOnAnEndlessLine()
    {
        ChartHostReader reader;
        const QByteArray chunk(4096, 'x');
        // Eight chunks make 32768 bytes without a line end; the reader has to break by then, and
        // each read up to that point returns nothing.
        for (int i = 0; i < 8 && !reader.broken(); ++i)
            QVERIFY(reader.read(chunk).isEmpty());
        QVERIFY(reader.broken());
    }
};

// Defined outside the class: moc skips a class whose body holds these raw strings.
void ChartHostRecordsTest::refusesWhatIsNotAMessage_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("not JSON") << QByteArray("hello");
    QTest::newRow("a list") << QByteArray("[1]");
    QTest::newRow("no kind") << QByteArray(R"({"page":1})");
    QTest::newRow("unknown kind") << QByteArray(R"({"kind":"exec","page":1})");
    QTest::newRow("no page") << QByteArray(R"({"kind":"closed"})");
    QTest::newRow("page 0") << QByteArray(R"({"kind":"closed","page":0})");
    // Must not be cut down to page 1.
    QTest::newRow("fractional page") << QByteArray(R"({"kind":"closed","page":1.5})");
    QTest::newRow("open without symbol")
        << QByteArray(R"({"kind":"open","page":1,"dark":true,"width":1,"height":1})");
    QTest::newRow("open, dark as text")
        << QByteArray(R"({"kind":"open","page":1,"symbol":"X","dark":"yes","width":1,"height":1})");
    QTest::newRow("negative size") << QByteArray(R"({"kind":"resize","page":1,"width":-1,"height":1})");
    // 1e9 still fits a 32-bit int, so a limit on the size has to refuse it, not an overflow.
    QTest::newRow("huge size") << QByteArray(R"({"kind":"resize","page":1,"width":1e9,"height":1})");
    QTest::newRow("window 0") << QByteArray(R"({"kind":"shown","page":1,"window":"0"})");
    // The id has to be text: 42 is refused as a number, though shown(1, 42) itself is a valid
    // message.
    QTest::newRow("window as number") << QByteArray(R"({"kind":"shown","page":1,"window":42})");
    QTest::newRow("loaded without flag") << QByteArray(R"({"kind":"loaded","page":1})");
    QTest::newRow("leave without direction") << QByteArray(R"({"kind":"leave","page":1})");
    QTest::newRow("relative link") << QByteArray(R"({"kind":"browse","page":1,"url":"/x"})");
}

} // namespace talvix

TALVIX_TEST(talvix::ChartHostRecordsTest);
#include "chart-host-records-test.moc"
