#include "export.h"

#include "exportoutput.h"
#include "folderjob.h"
#include "renderers.h"

#include <QThread>

#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velquor {
namespace {

using namespace exporting;

/// Threads beyond this many per core only wait for one another and for the disk.
constexpr int kThreadsPerCore = 4;

// A scratch file that failed is the temporary folder's problem, not the output's.
QString scratchProblem(const QString &error)
{
    return QStringLiteral("the temporary folder %1: %2").arg(shownPath(scratchFolder()), error);
}

} // namespace

void prepareExportProcess()
{
#if defined(__GLIBC__)
    // Above the largest file, so its buffers come from the heap; trimmed only well beyond
    // what the threads hold at once, so the freed pages are kept for the next buffers.
    mallopt(M_MMAP_THRESHOLD, int(2 * kMaxFileBytes));
    mallopt(M_TRIM_THRESHOLD, int(16 * kMaxFileBytes));
#endif
}

int exportFiles(const ExportOptions &options, const ExportReport &report)
{
    // The output replaces its file at the end: a file to be read would be lost to it. The
    // files are checked as they are read; the list is read by the export itself.
    OutputGuard guard;
    guard.output = options.output.isEmpty() ? FileIdentity() : identityOf(options.output);
    const QString alsoRead = options.output + QStringLiteral(": is also a file to export");
    std::unique_ptr<engine::PathSource> paths;
    if (options.list.isEmpty()) {
        paths = std::make_unique<engine::NamedPaths>(options.paths);
    } else {
        auto list = std::make_unique<engine::ListedPaths>(options.list, options.listSeparator);
        if (!list->open()) {
            report.problem(list->error());
            return kExitUsage;
        }
        if (list->identity().isSameFile(guard.output)) {
            report.problem(options.output + QStringLiteral(": is also the list of paths to export"));
            return kExitUsage;
        }
        paths = std::move(list);
    }

    Output output(options.output);
    if (!output.open()) {
        report.problem(output.name() + QStringLiteral(": ") + output.error());
        return kExitUsage;
    }
    std::unique_ptr<CsvSpool> spool;
    if (options.format == ExportFormat::Csv) {
        spool = std::make_unique<CsvSpool>();
        if (!spool->open()) {
            report.problem(scratchProblem(spool->error()));
            return kExitUsage;
        }
    }
    // With threads, a CSV row whose columns are all named is laid out by its own thread.
    CsvLayoutBoard layout;
    Writer writer(options, output, report, spool.get(), spool ? &layout : nullptr, guard);
    // One file named alone is decoded here: threads would only wait for it.
    QString only;
    const bool oneFile = paths->single(only) && (only == kStandardInputPath || kindOf(only) != FileKind::Directory);
    const int cores = std::max(1, QThread::idealThreadCount());
    engine::JobOptions job;
    job.threads = oneFile ? 1 : std::min(options.threads > 0 ? options.threads : cores, kThreadsPerCore * cores);
    job.recursive = options.recursive;
    job.bytesInFlight = options.bytesAhead;
    job.filesAhead = options.filesAhead;
    // Several texts are told apart by a heading each; one file's text stands as it is.
    const bool headers = options.format == ExportFormat::Text && !oneFile;
    const CsvLayoutBoard *board = spool && job.threads > 1 ? &layout : nullptr;
    engine::JobStatistics statistics;
    engine::runJob(
        *paths, job, [&] { return std::make_unique<ExportWorker>(options, headers, guard, board); }, writer,
        &statistics);
    if (report.statistics)
        report.statistics->peakInFlight = statistics.peakInFlight;
    if (guard.read) {
        report.problem(alsoRead); // and the output, uncommitted, is left as it was
        return kExitUsage;
    }
    const bool written = writer.finish();
    if (!written && spool && spool->failed()) {
        report.problem(scratchProblem(spool->error()));
        return kExitUsage;
    }
    if (!written || !output.finish()) {
        report.problem(output.name() + QStringLiteral(": ") +
                       (output.error().isEmpty() ? QStringLiteral("the export could not be written") : output.error()));
        return kExitUsage;
    }
    return writer.anyInvalid() ? kExitInvalidFiles : kExitOk;
}

} // namespace velquor
