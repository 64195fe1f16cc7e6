// The window's memory over many searches of the filter: 200 quick changes of its text over a
// folder of 100,000 forms and over three files of 16 MiB, each in a fresh window process so
// that no other benchmark's memory hides or adds to it.

#include "benchwindow.h"
#include "children.h"
#include "folderfilter.h"
#include "foldersearch.h"
#include "inputs.h"
#include "looks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <fstream>

namespace velquor::bench {

#ifdef __linux__
namespace {

constexpr const char *kFilterFolderVariable = "VELQUOR_BENCH_FILTER_FOLDER";
constexpr int kChanges = 200;

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(ms))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int filterMemoryChild(int argc, char **argv)
{
    FolderSearches::prepareProcess(); // as the window's program does
    QApplication app(argc, argv);
    installFontSubstitutions();
    const QString folder = qEnvironmentVariable(kFilterFolderVariable);
    const int files = int(QDir(folder).entryList(QDir::Files).size());
    Bench bench({}, folder);
    Form1 &w = *bench.window;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w) || w.File1->fileNames().size() != files)
        return 1;
    runFor(2000);
    // What the listing freed goes back first, as after any search: R0 is the window's own.
    malloc_trim(0);
    const long before = statusKiB("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    // Quick changes, as typing and correcting it makes them: each starts a search and cancels
    // the one before, most of them long before they end.
    QLineEdit *field = w.Filter1->FilterText;
    const QString texts[] = {QStringLiteral("4"), QStringLiteral("42"), QStringLiteral("42é"),
                             QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("4242")};
    for (int i = 0; i < kChanges; ++i) {
        field->setText(texts[i % std::size(texts)]);
        runFor(10);
    }
    if (!QTest::qWaitFor([&] { return !w.Filter1->searching(); }, 60000))
        return 1;
    runFor(2000);
    const long searched = statusKiB("VmRSS:");
    field->clear();
    runFor(2000);
    const long emptied = statusKiB("VmRSS:");
    std::printf("%ld %ld %ld %ld\n", before, searched, emptied, statusKiB("VmHWM:"));
    return 0;
}

namespace {

// What a fresh window that searched `folder` 200 times reports, in KiB: before, 2 s after the
// last search, 2 s after the filter was emptied, and the peak; empty when it failed.
std::vector<long> filterMemoryOnce(const QString &folder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFilterFolderVariable), folder);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kFilterMemoryChildFlag)});
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        return {};
    std::vector<long> figures;
    for (const QByteArray &word : child.readAllStandardOutput().simplified().split(' '))
        figures.push_back(word.toLong());
    return figures.size() == 4 ? figures : std::vector<long>();
}

void reportFilterMemory(benchmark::State &state, const QString &folder)
{
    for (auto _ : state) {
        const std::vector<long> kib = filterMemoryOnce(folder);
        if (kib.empty()) {
            state.SkipWithError("the window's process failed");
            return;
        }
        state.counters["R0_MiB"] = double(kib[0]) / 1024;
        state.counters["after_200_MiB"] = double(kib[1]) / 1024;
        state.counters["over_R0_MiB"] = double(kib[1] - kib[0]) / 1024;
        state.counters["emptied_x_R0"] = double(kib[2]) / double(kib[0]);
        state.counters["peak_MiB"] = double(kib[3]) / 1024;
    }
}

// The window on 100,000 forms: memory 2 s after 200 changes, and after the filter is emptied.
void BM_FilterMemory_100000Files(benchmark::State &state)
{
    reportFilterMemory(state, formsFolder());
    state.SetLabel("targets: over_R0_MiB <= 20, emptied_x_R0 <= 1.1");
}

// The window on three forms of 16 MiB beside a few small ones: the peak over 200 changes.
void BM_FilterMemory_Three16MiBFiles(benchmark::State &state)
{
    static QTemporaryDir folder;
    static const bool made = [] {
        const QByteArray large = accentedFormInput(kMaxFileBytes - 64, 100);
        for (int i = 0; i < 3; ++i) {
            QFile f(folder.filePath(QStringLiteral("large%1.txt").arg(i)));
            if (!f.open(QIODevice::WriteOnly) || f.write(large) != large.size())
                return false;
        }
        for (int i = 0; i < 20; ++i) {
            QFile f(folder.filePath(QStringLiteral("small%1.txt").arg(i)));
            if (!f.open(QIODevice::WriteOnly) || f.write(typicalAccentedInput()) < 0)
                return false;
        }
        return true;
    }();
    if (!made) {
        state.SkipWithError("the folder could not be written");
        return;
    }
    reportFilterMemory(state, folder.path());
    state.SetLabel("target: peak_MiB < 300");
}

} // namespace

BENCHMARK(BM_FilterMemory_100000Files)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterMemory_Three16MiBFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
#else
int filterMemoryChild(int, char **) { return 1; }
#endif

} // namespace velquor::bench
