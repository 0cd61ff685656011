// The steps every table benchmark measures on a table already filled, and the program around them.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include "widgets/app-fonts.h"
#include "widgets/table-view.h"

#include <functional>

namespace talvix::bench {

// Waits until the table shows what it was given: a large table is arranged in a worker, so a step's time is
// until the table shows its result, and its CPU column the UI thread's part of it.
inline void settle(TableView *table)
{
    while (table->isArranging())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Sorts by `column` one way, then the other, on each step; leaves the table sorted as `restore` says.
inline void sortSteps(benchmark::State &state, TableView *table, const QString &column,
                      const QString &restore, Qt::SortOrder restoreOrder)
{
    bool ascending = false;
    for (auto _ : state) {
        ascending = !ascending;
        table->sortBy(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        settle(table);
    }
    table->sortBy(restore, restoreOrder);
    settle(table);
}

// Searches for `query` and clears the search, step by step.
inline void filterSteps(benchmark::State &state, TableView *table, const QString &query)
{
    bool searching = false;
    for (auto _ : state) {
        searching = !searching;
        table->setQuery(searching ? query : QString());
        settle(table);
    }
    state.counters["shown"] = table->shownRowCount();
    table->setQuery(QString());
    settle(table);
}

// What a page's scroll area shows of the table: its top `size`.
inline void paintSteps(benchmark::State &state, TableView *table, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        table->render(&painter, QPoint(), QRegion(QRect(QPoint(), size)));
    }
}

// Runs the registered benchmarks on the offscreen platform with the app's fonts, after `prepare`.
inline int run(int argc, char *argv[], const std::function<void()> &prepare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadAppFonts();
    if (prepare)
        prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace talvix::bench
