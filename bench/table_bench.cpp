// The table of every file on the folder of 100,000 forms: from Ctrl+2 to the first screen of
// rows painted and to every row read; then a click's sort by a text column (one answer shared
// by every form, and the names, each different) and by a number column, each to the rows
// painted; and the bytes the table's cells take, beside a QStandardItemModel of the same.

#include "benchwindow.h"
#include "children.h"
#include "inputs.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Resident KiB once what the process freed has gone back to the system: what is held.
long heldKiB()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return statusKiB("VmRSS:");
}

// The memory a QStandardItemModel takes for the same cells, each whole answer a QString in an
// item of its own, as a table written the plain way holds them: resident KiB it added.
long plainModelKiB(const AnswerTable &table)
{
    const long before = heldKiB();
    QStandardItemModel model(table.rowCount(), 2 + table.questionCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        model.setItem(row, 0, new QStandardItem(table.name(row)));
        model.setItem(row, 1, new QStandardItem(QString::number(table.modifiedNs(row))));
        for (int q = 0; q < table.questionCount(); ++q) {
            const Cell cell = table.cell(row, q);
            if (cell.kind == CellKind::Answer)
                model.setItem(row, 2 + q, new QStandardItem(QString::fromUtf8(cell.text)));
        }
    }
    return heldKiB() - before;
}

void BM_TableOf100000Forms(benchmark::State &state)
{
    const QString folder = formsFolder();
    std::vector<double> firstScreen, everyRow, textSort, nameSort, numberSort;
    double cellMiB = 0, tableMiB = 0, plainMiB = 0;
    int rows = 0;
    for (auto _ : state) {
        Bench bench(QByteArray(), folder);
        Form1 &w = *bench.window;
        w.show();
        if (!QTest::qWaitForWindowExposed(&w)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        const long before = heldKiB();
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
        tableMiB = double(heldKiB() - before) / 1024;
        const int number = table.model()->columnCount() - 1; // n: the file's number
        // The bench's forms share their text answers; their names are each other's.
        textSort.push_back(sortedAndPainted(table, FolderTableModel::FirstQuestionColumn));
        nameSort.push_back(sortedAndPainted(table, FolderTableModel::NameColumn));
        numberSort.push_back(sortedAndPainted(table, number));
        state.SetIterationTime(everyRow.back() / 1e3);
        plainMiB = double(plainModelKiB(table.rows().table())) / 1024;
    }
    state.counters["first_screen_ms"] = median(firstScreen);
    state.counters["every_row_ms"] = median(everyRow);
    state.counters["text_sort_ms"] = median(textSort);
    state.counters["name_sort_ms"] = median(nameSort);
    state.counters["number_sort_ms"] = median(numberSort);
    state.counters["rows"] = rows;
    state.counters["cell_MiB"] = cellMiB;
    state.counters["table_rss_MiB"] = tableMiB; // the window's growth from Ctrl+2 to every row
    state.counters["plain_model_MiB"] = plainMiB;
    state.counters["vs_plain_memory"] = plainMiB > 0 ? tableMiB / plainMiB : 0; // below 0.5: at most half
    state.SetLabel("targets: first screen <= 100 ms, every row <= 1000 ms, text sort <= 150 ms, number sort <= 50 ms, "
                   "vs_plain_memory <= 0.5");
}

} // namespace

BENCHMARK(BM_TableOf100000Forms)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace velquor::bench
