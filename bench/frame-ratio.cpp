// Start-up beside a yardstick: runs talvix-empty-frame (an empty Qt Widgets window) and talvix-first-frame
// (the App) by turns, each in a fresh process on the same display, and prints each run's time to the first
// painted frame and peak resident memory, the App's time to its sign-in screen, their medians and the App's
// ratios to the empty window. Under X11 it also gives each program's last frame (the empty window's only
// one, the App's sign-in screen) once the server has drawn it, and their ratio: the App's sign-in screen
// cannot be painted before the server has drawn its first frame, while the empty window's time ends before
// the server draws its own. Taking turns spreads the machine's ups and downs over both. Run it offscreen and
// under X11:
//   QT_QPA_PLATFORM=offscreen talvix-frame-ratio
//   QT_QPA_PLATFORM=xcb xvfb-run -a talvix-frame-ratio
// Usage: talvix-frame-ratio [runs] (default 15, after one run of each that is not counted).
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "launch-clock.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {
struct Sample
{
    double ms = 0;
    double mb = 0;
    double signInMs = 0; // the App's sign-in screen
    double drawnMs = 0;  // the last frame, once the X server has drawn it; 0 elsewhere
};

double matched(const QString &out, const QString &pattern)
{
    return QRegularExpression(pattern).match(out).captured(1).toDouble();
}

std::optional<Sample> measure(const QString &program)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TALVIX_LAUNCHED_AT"),
                       QString::number(talvix::bench::monotonicNanoseconds(), 'f', 0));
    process.setProcessEnvironment(environment);
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QRegularExpressionMatch frame =
        QRegularExpression(QStringLiteral("first frame: ([0-9.]+) ms")).match(out);
    const QRegularExpressionMatch memory =
        QRegularExpression(QStringLiteral("peak resident memory: ([0-9.]+) MB")).match(out);
    if (!frame.hasMatch() || !memory.hasMatch())
        return std::nullopt;
    return Sample{frame.captured(1).toDouble(), memory.captured(1).toDouble(),
                  matched(out, QStringLiteral("loginScreen painted: ([0-9.]+) ms")),
                  matched(out, QStringLiteral("drawn: ([0-9.]+) ms"))};
}

// A drawn time, or "-" where the display has no server to ask (offscreen).
QByteArray drawnCell(double ms)
{
    return ms > 0 ? QByteArray::number(ms, 'f', 1) : QByteArrayLiteral("-");
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    const QDir here(QCoreApplication::applicationDirPath());
    const QString empty = here.filePath(QStringLiteral("talvix-empty-frame"));
    const QString talvix = here.filePath(QStringLiteral("talvix-first-frame"));

    std::printf("platform: %s\n",
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))));
    std::printf("%4s %14s %14s %14s %14s %14s %14s %14s\n", "run", "empty ms", "Talvix ms", "empty MB",
                "Talvix MB", "sign-in ms", "empty drawn", "sign-in drawn");
    QList<double> emptyMs, talvixMs, emptyMb, talvixMb, signInMs, emptyDrawn, signInDrawn;
    for (int run = 0; run <= runs; ++run) {
        const std::optional<Sample> a = measure(empty);
        const std::optional<Sample> b = measure(talvix);
        if (!a || !b) {
            std::fprintf(stderr, "talvix-frame-ratio: %s did not report its first frame\n",
                         qPrintable(a ? talvix : empty));
            return 1;
        }
        if (run == 0)
            continue; // the files come into the page cache
        emptyMs << a->ms;
        talvixMs << b->ms;
        emptyMb << a->mb;
        talvixMb << b->mb;
        signInMs << b->signInMs;
        emptyDrawn << a->drawnMs;
        signInDrawn << b->drawnMs;
        std::printf("%4d %14.1f %14.1f %14.1f %14.1f %14.1f %14s %14s\n", run, a->ms, b->ms, a->mb, b->mb,
                    b->signInMs, drawnCell(a->drawnMs).constData(), drawnCell(b->drawnMs).constData());
    }
    const double frames = median(talvixMs) / median(emptyMs);
    const double memory = median(talvixMb) / median(emptyMb);
    std::printf("%4s %14.1f %14.1f %14.1f %14.1f %14.1f %14s %14s\n", "med", median(emptyMs),
                median(talvixMs), median(emptyMb), median(talvixMb), median(signInMs),
                drawnCell(median(emptyDrawn)).constData(), drawnCell(median(signInDrawn)).constData());
    std::printf("Talvix to the empty window: first frame %.2fx, peak memory %.2fx; sign-in screen %.2fx\n",
                frames, memory, median(signInMs) / median(emptyMs));
    if (median(emptyDrawn) > 0 && median(signInDrawn) > 0)
        std::printf("Each program's last frame once the X server has drawn it: sign-in screen %.2fx\n",
                    median(signInDrawn) / median(emptyDrawn));
    return 0;
}
