// Every figure of Velquor in one table: the core's throughput and memory, start-up, click to
// columns, listing a large directory.

#include "children.h"
#include "loaded.h"
#include "looks.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstring>

int main(int argc, char **argv)
{
    using namespace velquor::bench;
    // Must come before any QApplication, which reads the platform when constructed. A value
    // already set is kept, so the child of screenEchoes still gets xcb.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmarks start this executable again with one flag as its sole argument; each such run
    // does its one job and returns before any benchmark is registered to run.
    if (argc == 2 && std::strcmp(argv[1], kSpinChildFlag) == 0)
        return spinChild();
    if (argc == 2 && std::strcmp(argv[1], kPeakChildFlag) == 0)
        return peakMemoryChild();
    if (argc == 2 && std::strcmp(argv[1], kShownChildFlag) == 0)
        return startAndQuit(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kWindowPeakChildFlag) == 0)
        return windowPeakMemoryChild(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kFilterMemoryChildFlag) == 0)
        return filterMemoryChild(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kScreenEchoChildFlag) == 0)
        return screenEchoChild(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kExportPeakChildFlag) == 0)
        return exportPeakChild();
    if (argc == 2 && std::strcmp(argv[1], kMillionTableChildFlag) == 0)
        return millionTableChild(argc, argv);
    // Constructed only after the child branches: screenEchoChild makes its own, and a process may
    // hold just one.
    QApplication app(argc, argv);
    velquor::installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
