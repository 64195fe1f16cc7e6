// The table of every file on the folder of 100,000 forms: from Ctrl+2 to the first screen of
// rows painted and to every row read; then a click's sort by a text column (one answer shared
// by every form, and the names, each different) and by a number column, each to the rows
// painted; and the bytes the table's cells take, beside a QStandardItemModel of the same.
// The same folder read while sorted, and paged through; and a folder of a million small
// files in a window of its own: its memory and its sorts.

#include "benchwindow.h"
#include "children.h"
#include "inputs.h"

#include "foldersearch.h"
#include "looks.h"

#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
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
        const auto bench = shownOn(state, folder);
        if (!bench)
            return;
        Form1 &w = *bench->window;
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

// A window showing the table of `folder`, every row read; null when it could not be.
std::unique_ptr<Bench> filledTable(benchmark::State &state, const QString &folder)
{
    auto bench = shownOn(state, folder);
    if (!bench)
        return nullptr;
    Form1 &w = *bench->window;
    w.showFolderView(FolderView::AllFiles);
    FolderTable &table = *w.Table1;
    if (!runUntil([&] { return !table.reading() && table.model()->rowCount() > 0; }, 60000)) {
        state.SkipWithError("the table was not read to the end");
        return nullptr;
    }
    return bench;
}

// Ctrl+2 and a click on a text column's heading as soon as the first rows show: from the key
// to every row read and in its sorted place, each report of the reading merged into the rows
// sorted so far.
void BM_TableSortedAsItFills_100000Forms(benchmark::State &state)
{
    const QString folder = formsFolder();
    std::vector<double> everyRow;
    int rows = 0;
    for (auto _ : state) {
        const auto bench = shownOn(state, folder);
        if (!bench)
            return;
        Form1 &w = *bench->window;
        QElapsedTimer timer;
        timer.start();
        w.showFolderView(FolderView::AllFiles);
        FolderTable &table = *w.Table1;
        if (!runUntil([&] { return table.model()->rowCount() > 0; }, 10000)) {
            state.SkipWithError("no row came");
            return;
        }
        table.horizontalHeader()->setSortIndicator(FolderTableModel::FirstQuestionColumn, Qt::AscendingOrder);
        if (!runUntil([&] { return !table.reading(); }, 300000)) {
            state.SkipWithError("the table was not read to the end");
            return;
        }
        table.viewport()->repaint();
        everyRow.push_back(double(timer.nsecsElapsed()) / 1e6);
        state.SetIterationTime(everyRow.back() / 1e3);
        rows = table.model()->rowCount();
    }
    state.counters["every_row_sorted_ms"] = median(everyRow);
    state.counters["rows"] = rows;
    state.SetLabel("the unsorted fill: BM_TableOf100000Forms's every_row_ms");
}

// Page Down in the table of the 100,000 forms, every row read: from the key to the rows painted.
void BM_TablePageStep_100000Forms(benchmark::State &state)
{
    const auto bench = filledTable(state, formsFolder());
    if (!bench)
        return;
    FolderTable &table = *bench->window->Table1;
    table.setFocus();
    table.setCurrentIndex(table.model()->index(0, 0));
    bench->window->repaint();
    PaintCounter painted(table.viewport());
    std::vector<double> seconds;
    for (auto _ : state) {
        const int before = table.verticalScrollBar()->value();
        const int paints = painted.paints;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&table, Qt::Key_PageDown);
        untilPainted(painted, paints);
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        state.SetIterationTime(seconds.back());
        if (table.verticalScrollBar()->value() == before) {
            state.SkipWithError("the table did not move");
            return;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = 1e3 * seconds[seconds.size() / 2];
    state.counters["p95_ms"] = 1e3 * seconds[seconds.size() * 95 / 100];
    state.SetLabel("target <= 16 ms, median and p95");
}

#ifdef __linux__
constexpr int kMillion = 1000000;
constexpr const char *kMillionFolderVariable = "VELQUOR_BENCH_MILLION_FOLDER";

// A million files of 20 bytes, a number and one of five cities each, written once (on a few
// threads, as a folder that size takes a while) when first asked for and removed at the
// benchmark's end; empty when they could not be written.
QString millionFolder()
{
    static QTemporaryDir folder;
    static const bool made = [] {
        if (!folder.isValid())
            return false;
        const QByteArray path = QFile::encodeName(folder.path());
        constexpr int kThreads = 6;
        std::vector<std::thread> writers;
        std::vector<char> failed(kThreads, 0);
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&, t] {
                static const char *const cities[] = {"Bergen", "Tromso", "Aarhus", "Odense", "Malmoe"};
                char name[64], body[32];
                for (int i = t; i < kMillion; i += kThreads) {
                    std::snprintf(name, sizeof name, "%s/f%07d.txt", path.constData(), i);
                    const int n = std::snprintf(body, sizeof body, "n=%06d&city=%s", int((qint64(i) * 7919) % kMillion),
                                                cities[i % 5]);
                    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0 || ::write(fd, body, std::size_t(n)) != n)
                        failed[std::size_t(t)] = 1;
                    if (fd >= 0)
                        ::close(fd);
                }
            });
        }
        for (std::thread &writer : writers)
            writer.join();
        return std::none_of(failed.begin(), failed.end(), [](char f) { return f != 0; });
    }();
    return made ? folder.path() : QString();
}
#endif

} // namespace

#ifdef __linux__
int millionTableChild(int argc, char **argv)
{
    FolderSearches::prepareProcess(); // as the window's program does
    QApplication app(argc, argv);
    installFontSubstitutions();
    Bench bench(QByteArray(), qEnvironmentVariable(kMillionFolderVariable));
    Form1 &w = *bench.window;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w) || w.File1->fileNames().size() != kMillion)
        return 1;
    const long before = heldKiB();
    QElapsedTimer timer;
    timer.start();
    w.showFolderView(FolderView::AllFiles); // as Ctrl+2 does
    FolderTable &table = *w.Table1;
    if (!runUntil([&] { return !table.reading() && table.model()->rowCount() == kMillion; }, 900000))
        return 1;
    table.viewport()->repaint();
    const double filledMs = double(timer.nsecsElapsed()) / 1e6;
    const long filledPeak = statusKiB("VmHWM:");
    const long filled = heldKiB();
    // n is the first question, a number different in each file; city the second, five texts.
    const double numberSort = sortedAndPainted(table, FolderTableModel::FirstQuestionColumn);
    const double textSort = sortedAndPainted(table, FolderTableModel::FirstQuestionColumn + 1);
    const double nameSort = sortedAndPainted(table, FolderTableModel::NameColumn);
    timer.restart();
    table.horizontalHeader()->setSortIndicator(FolderTableModel::NameColumn, Qt::DescendingOrder); // a second click
    table.viewport()->repaint();
    const double reversed = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%ld %ld %ld %ld %ld %.1f %.1f %.1f %.1f %.1f\n", before, filled, filledPeak, heldKiB(),
                statusKiB("VmHWM:"), filledMs, numberSort, textSort, nameSort, reversed);
    return 0;
}
#else
int millionTableChild(int, char **) { return 1; }
#endif

namespace {

#ifdef __linux__
// A window on a million files of 20 bytes, in a process of its own: the window's memory with
// every row of the table read (and its peak), then sorted; the time to read them; and each
// sort from the click to the rows painted.
void BM_TableOfAMillionFiles(benchmark::State &state)
{
    const QString folder = millionFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("the million files could not be written");
        return;
    }
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kMillionFolderVariable), folder);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kMillionTableChildFlag)});
        std::vector<double> figures;
        if (child.waitForFinished(1800000) && child.exitCode() == 0) {
            for (const QByteArray &word : child.readAllStandardOutput().simplified().split(' '))
                figures.push_back(word.toDouble());
        }
        if (figures.size() != 10) {
            state.SkipWithError("the window's process failed");
            return;
        }
        state.SetIterationTime(figures[5] / 1e3);
        state.counters["window_before_MiB"] = figures[0] / 1024;
        state.counters["window_filled_MiB"] = figures[1] / 1024;
        state.counters["table_MiB"] = (figures[1] - figures[0]) / 1024; // what Ctrl+2 and the rows added
        state.counters["peak_filling_MiB"] = figures[2] / 1024;
        state.counters["window_sorted_MiB"] = figures[3] / 1024;
        state.counters["peak_MiB"] = figures[4] / 1024;
        state.counters["every_row_ms"] = figures[5];
        state.counters["number_sort_ms"] = figures[6];
        state.counters["text_sort_ms"] = figures[7];
        state.counters["name_sort_ms"] = figures[8];
        state.counters["reverse_ms"] = figures[9];
    }
    state.SetLabel("targets: peak_MiB < 600, each sort < 1000 ms");
}
#endif

} // namespace

BENCHMARK(BM_TableOf100000Forms)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableSortedAsItFills_100000Forms)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablePageStep_100000Forms)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
#ifdef __linux__
BENCHMARK(BM_TableOfAMillionFiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace velquor::bench
