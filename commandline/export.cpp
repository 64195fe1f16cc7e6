#include "export.h"

#include "countexport.h"
#include "csvexport.h"
#include "exportjob.h"
#include "exportstate.h"
#include "folderjob.h"
#include "output.h"
#include "sortexport.h"
#include "streamexport.h"

#include <QThread>

#include <cerrno>

#include <optional>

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

// The paths as given, counted, with an eye on whether any could be read: a folder that
// lists no file gives the sink nothing, so it is seen here, until the sink has seen a read.
class GivenPaths : public engine::PathSource {
public:
    explicit GivenPaths(std::unique_ptr<engine::PathSource> paths) : paths_(std::move(paths)) {}
    void watch(const ExportSink *sink) { sink_ = sink; }

    bool next(engine::SourcedPath &entry) override
    {
        if (!paths_->next(entry))
            return false;
        ++given_;
        if (!folderRead_ && !(sink_ && sink_->anyRead()) && entry.problem.isEmpty() &&
            entry.path != kStandardInputPath && isListableDirectory(entry.path))
            folderRead_ = true;
        return true;
    }
    bool single(QString &only) override { return paths_->single(only); }
    bool atHand() const override { return paths_->atHand(); }

    qint64 given() const { return given_; }
    bool anyFolderRead() const { return folderRead_; }

private:
    const std::unique_ptr<engine::PathSource> paths_;
    const ExportSink *sink_ = nullptr;
    qint64 given_ = 0;
    bool folderRead_ = false;
};

// The exit status of an export that was written, alike in every format. With a query it is
// grep's, where a file that could not be read fails the search, but an invalid one is only
// not kept.
int exitStatus(const ExportSink &sink, bool queried)
{
    if (sink.anyUnsaved())
        return kExitUsage; // a file part asked for is not on disk
    if (queried)
        return sink.anyUnreadable()                  ? kExitUsage
               : sink.kept() > 0 && !sink.anyChanged() ? kExitOk
                                                       : kExitInvalidFiles;
    return sink.anyUnreadable() || sink.anyInvalid() || sink.anyChanged() ? kExitInvalidFiles : kExitOk;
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
    std::unique_ptr<engine::PathSource> source;
    if (options.list.isEmpty()) {
        source = std::make_unique<engine::NamedPaths>(options.paths);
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
        source = std::move(list);
    }
    const auto paths = std::make_unique<GivenPaths>(std::move(source));

    // Held open, so that every part lands inside it whatever is renamed meanwhile.
    std::optional<OpenDirectory> attachments;
    if (!options.attachments.isEmpty()) {
        attachments.emplace(options.attachments);
        if (!attachments->isOpen()) {
            report.problem(options.attachments + QStringLiteral(": ") + errorText(errno));
            return kExitUsage;
        }
    }

    // Taken before anything is written, so that two runs of one state never export at once.
    std::optional<ExportState> state;
    if (!options.since.isEmpty()) {
        state.emplace(options.since);
        if (!state->open(options.sinceSignature)) {
            report.problem(state->error());
            return kExitUsage;
        }
        // Looked at again: the state may have been made just now.
        if (!options.output.isEmpty() && state->identity().isSameFile(identityOf(options.output))) {
            report.problem(options.output + QStringLiteral(": is also the state of the export"));
            return kExitUsage;
        }
        if (state->otherRun())
            report.problem(options.since +
                           QStringLiteral(": the last run was of other paths or options: every file is exported"));
    }

    Output output(options.output, options.streamOutput);
    if (!output.open()) {
        report.problem(output.name() + QStringLiteral(": ") + output.error());
        return kExitUsage;
    }
    // One file named alone is decoded here: threads would only wait for it.
    QString only;
    const bool oneFile = paths->single(only) && (only == kStandardInputPath || kindOf(only) != FileKind::Directory);
    const int cores = std::max(1, QThread::idealThreadCount());
    engine::JobOptions job;
    job.threads = oneFile ? 1 : std::min(options.threads > 0 ? options.threads : cores, kThreadsPerCore * cores);
    job.recursive = options.recursive;
    job.room = options.room;
    job.cancel = options.cancel;
    // Looked at between the steps that could each take long, and last before the output is
    // replaced: once it is, the export is whole, and no cancel undoes it.
    const auto cancelled = [&options] { return options.cancel && options.cancel->load(); };

    // Each format: the renderer every thread writes a file with, and the sink.
    CsvLayoutBoard layout; // CSV: the columns named so far, for the threads to lay rows out under
    std::unique_ptr<ExportSink> sink;
    std::function<std::unique_ptr<Renderer>()> renderer;
    if (!options.counted.isEmpty()) {
        sink = std::make_unique<CountSink>(options, output, report, guard);
        renderer = [&options] { return std::make_unique<CountRenderer>(options.counted); };
    } else if (options.format == ExportFormat::Csv) {
        auto csv = std::make_unique<CsvSink>(options, output, report, guard, layout, oneFile);
        if (!csv->open()) {
            report.problem(scratchProblem(csv->scratchError()));
            return kExitUsage;
        }
        sink = std::move(csv);
        const CsvLayoutBoard *board = job.threads > 1 ? &layout : nullptr;
        renderer = [shape = csvShapeOf(options), board] { return makeCsvRenderer(shape, board); };
    } else if (options.format == ExportFormat::JsonLines) {
        sink = std::make_unique<StreamSink>(QByteArray(), output, report, guard);
        renderer = [&options] { return std::make_unique<JsonLinesRenderer>(options.label, options.fileBytes); };
    } else if (options.format == ExportFormat::Names) {
        sink = std::make_unique<StreamSink>(QByteArray(), output, report, guard);
        renderer = [&options] { return std::make_unique<NamesRenderer>(options.nullSeparated); };
    } else {
        sink = std::make_unique<StreamSink>(TextRenderer::between(), output, report, guard);
        // Several texts are told apart by a heading each; one file's text stands as it is, but
        // where a label says where it was read.
        renderer = [oneFile, &options] { return std::make_unique<TextRenderer>(!oneFile, options.label); };
    }

    // One matcher for every thread: it is only read.
    const std::optional<Matcher> matcher =
        options.query.isEmpty() ? std::nullopt : std::optional<Matcher>(Matcher(options.query));
    const Matcher *const asked = matcher ? &*matcher : nullptr;
    engine::JobStatistics statistics;

    // Sorted: the keys first, every path as given; then the kept files alone, in their order.
    engine::PathSource *exported = paths.get();
    std::unique_ptr<SortedPaths> sortedPaths;
    SortPass second;
    std::unique_ptr<SortKeySink> keys;
    if (!options.sortQuestion.isEmpty()) {
        keys = std::make_unique<SortKeySink>(report, guard);
        paths->watch(keys.get());
        const SortPass first;
        engine::runJob(
            *paths, job,
            [&] {
                return std::make_unique<ExportWorker>(options, guard,
                                                      std::make_unique<SortKeyRenderer>(options.sortQuestion), asked,
                                                      nullptr, &first); // the attachments are saved once, in the second
            },
            *keys);
        if (cancelled())
            return kExportCancelled;
        if (guard.read) {
            report.problem(alsoRead);
            return kExitUsage;
        }
        if (paths->given() > 0 && !paths->anyFolderRead() && !keys->anyRead())
            return kExitUsage;
        sortedPaths = std::make_unique<SortedPaths>(keys->sortedPaths(options.sortDescending));
        exported = sortedPaths.get();
        second.hashed = &keys->hashed();
        job.recursive = false;
        sink->carry(*keys);
    } else {
        paths->watch(sink.get());
    }
    if (state)
        sink->keepIn(&*state);
    const SortPass *const sorting = keys ? &second : nullptr;
    engine::runJob(
        *exported, job,
        [&] {
            return std::make_unique<ExportWorker>(options, guard, renderer(), asked,
                                                  attachments ? &*attachments : nullptr, sorting,
                                                  state ? &*state : nullptr);
        },
        *sink, &statistics);
    if (cancelled())
        return kExportCancelled;
    if (report.statistics)
        report.statistics->peakInFlight = statistics.peakInFlight;
    if (guard.read) {
        report.problem(alsoRead); // and the output, uncommitted, is left as it was
        return kExitUsage;
    }
    // Where nothing given could be read, there is nothing to export: not even a header
    // replaces what OUT held. An empty folder or an empty list is an empty export.
    if (paths->given() > 0 && !paths->anyFolderRead() && !sink->anyRead())
        return kExitUsage;
    if (state) {
        const QStringList removed = state->removed();
        if (!removed.isEmpty())
            report.problem(QStringLiteral("%1 removed since the last run").arg(removed.size()));
        if (options.format == ExportFormat::JsonLines && options.counted.isEmpty()) {
            RecordName name;
            if (options.label)
                name.label = utf8Of(shownPath(pathFromNative(*options.label)));
            for (const QString &path : removed) {
                name.file = utf8Of(shownPath(path));
                name.fileBytes = fileBytesOf(path, options.fileBytes);
                output.write(jsonRemovedLine(name));
            }
        }
    }
    const bool written = sink->finish();
    if (report.statistics)
        report.statistics->peakWaiting = output.peakBuffered() + sink->peakHeld();
    if (cancelled())
        return kExportCancelled;
    if (!written && !sink->scratchError().isEmpty()) {
        report.problem(scratchProblem(sink->scratchError()));
        return kExitUsage;
    }
    if (!written || !output.finish()) {
        if (!output.scratchError().isEmpty()) { // the output's own scratch file, not the output
            report.problem(scratchProblem(output.scratchError()));
            return kExitUsage;
        }
        report.problem(output.name() + QStringLiteral(": ") +
                       (output.error().isEmpty() ? QStringLiteral("the export could not be written") : output.error()));
        return kExitUsage;
    }
    // Only once the export is whole: a run that ends before exports the same files again.
    if (state && !state->commit()) {
        report.problem(state->error());
        return kExitUsage;
    }
    return exitStatus(*sink, !options.query.isEmpty());
}

} // namespace velquor
