// The table of every file on the folder of 100,000 forms: from Ctrl+2 to the first screen of
// rows painted and to every row read; then a click's sort by a text column (one answer shared
// by every form, and the names, each different) and by a number column, each to the rows
// painted; and the bytes the table's cells take.

#include "benchwindow.h"
#include "inputs.h"

#include <QHeaderView>
#include <QTest>
#include <benchmark/benchmark.h>

namespace velquor::bench {
namespace {

// Rows sorted by `column` and painted, in milliseconds.
double sortedAndPainted(FolderTable &table, int column)
{
    PaintCounter painted(table.viewport());
    QElapsedTimer timer;
    timer.start();
    table.horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder); // what a click on it does
    table.viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_TableOf100000Forms(benchmark::State &state)
{
    const QString folder = formsFolder();
    std::vector<double> firstScreen, everyRow, textSort, nameSort, numberSort;
    double cellMiB = 0;
    int rows = 0;
    for (auto _ : state) {
        Bench bench(QByteArray(), folder);
        Form1 &w = *bench.window;
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        w.showFolderView(FolderView::AllFiles); // as Ctrl+2 does
        FolderTable &table = *w.Table1;
        FirstPaint painted(table.viewport(), [&table] { return table.model()->rowCount() > 0; });
        painted.arm(timer);
        if (!runUntil([&] { return painted.at >= 0; }, 10000)) {
            state.SkipWithError("no row was painted");
            return;
        }
        firstScreen.push_back(double(painted.at) / 1e6);
        if (!runUntil([&] { return !table.reading(); }, 60000)) {
            state.SkipWithError("the table was not read to the end");
            return;
        }
        everyRow.push_back(double(timer.nsecsElapsed()) / 1e6);
        rows = table.model()->rowCount();
        cellMiB = double(table.rows().table().cellBytes()) / (1 << 20);
        const int number = table.model()->columnCount() - 1; // n: the file's number
        // The bench's forms share their text answers; their names are each other's.
        textSort.push_back(sortedAndPainted(table, FolderTableModel::FirstQuestionColumn));
        nameSort.push_back(sortedAndPainted(table, FolderTableModel::NameColumn));
        numberSort.push_back(sortedAndPainted(table, number));
        state.SetIterationTime(everyRow.back() / 1e3);
    }
    state.counters["first_screen_ms"] = median(firstScreen);
    state.counters["every_row_ms"] = median(everyRow);
    state.counters["text_sort_ms"] = median(textSort);
    state.counters["name_sort_ms"] = median(nameSort);
    state.counters["number_sort_ms"] = median(numberSort);
    state.counters["rows"] = rows;
    state.counters["cell_MiB"] = cellMiB;
    state.SetLabel("targets: first screen <= 100 ms, every row <= 1000 ms, text sort <= 150 ms, number sort <= 50 ms");
}

} // namespace

BENCHMARK(BM_TableOf100000Forms)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace velquor::bench
