#include <QList>
#include <QPoint>
#include <QTest>

#include "fixtures/test-run.h"
#include "widgets/qr-code-view.h"

namespace talvix {

namespace {
const QString kTronAddress = QStringLiteral("TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7");

// The 15 format bits next to the top-left finder, first bit first.
int formatBits(const QrMatrix &m)
{
    QList<QPoint> cells;
    for (int x = 0; x <= 5; ++x)
        cells << QPoint(x, 8);
    cells << QPoint(7, 8) << QPoint(8, 8) << QPoint(8, 7);
    for (int y = 5; y >= 0; --y)
        cells << QPoint(8, y);
    int bits = 0;
    for (const QPoint &cell : cells)
        bits = (bits << 1) | (m.dark(cell.x(), cell.y()) ? 1 : 0);
    return bits;
}

// The valid format word of five data bits: BCH(15,5) with the generator 0x537, masked with 0x5412.
int formatWord(int data)
{
    int remainder = data << 10;
    for (int bit = 14; bit >= 10; --bit) {
        if (remainder & (1 << bit))
            remainder ^= 0x537 << (bit - 10);
    }
    return ((data << 10) | remainder) ^ 0x5412;
}

bool isFinder(const QrMatrix &m, int left, int top)
{
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            if (m.dark(left + x, top + y) != (ring || core))
                return false;
        }
    }
    return true;
}
} // namespace

// The QR code of a deposit address.
class QrCodeTest : public QObject
{
    Q_OBJECT

private slots:
    // A TRON address (34 bytes) needs version 3 at level L: 29 modules a side, three finders, the dark module
    // and format bits that say level L.
    void qrModules()
    {
        const QrMatrix matrix = QrMatrix::encode(kTronAddress);
        QCOMPARE(matrix.size, 29);
        QVERIFY(isFinder(matrix, 0, 0));
        QVERIFY(isFinder(matrix, 22, 0));
        QVERIFY(isFinder(matrix, 0, 22));
        QVERIFY(matrix.dark(8, 21));
        const int bits = formatBits(matrix);
        const int data = (bits ^ 0x5412) >> 10;
        QCOMPARE(data >> 3, 0b01); // level L
        QCOMPARE(bits, formatWord(data));
        QCOMPARE(QrMatrix::encode(kTronAddress.toLower()).size, 29);
        QVERIFY(QrMatrix::encode(kTronAddress).modules != QrMatrix::encode(kTronAddress.toLower()).modules);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::QrCodeTest);
#include "qr-code-test.moc"
