#include "folderjob.h"

#include "handover.h"
#include "listing.h"
#include "listingahead.h"
#include "runs.h"

#include <deque>
#include <optional>
#include <memory>

namespace velquor::engine {
namespace {

using detail::CarryingWorker;
using detail::FileRun;
using detail::HandOver;
using detail::ListingWatch;
using detail::Made;

// The runs the paths name, one at a time: a directory's files as the file list shows them,
// then, when asked, each of its subdirectories in turn.
class JobSource {
public:
    JobSource(PathSource &paths, bool recursive) : paths_(paths), recursive_(recursive) {}

    /// Who is told of each listing; none: directories are listed before their files are worked on.
    void watchListings(ListingWatch *watch) { watch_ = watch; }

    // The next run; false when there are none left. A path that cannot be read is a run of
    // its problem alone, and the paths after it go on.
    bool next(FileRun &run)
    {
        if (!directories_.empty()) {
            const QString directory = directories_.front();
            directories_.pop_front();
            read(directory, run);
            return true;
        }
        SourcedPath entry;
        if (held_) {
            entry = std::move(*held_);
            held_.reset();
        } else if (!paths_.next(entry)) {
            return false;
        }
        run = FileRun();
        if (!entry.problem.isEmpty()) {
            run.problems = {entry.problem};
            return true;
        }
        const QString &path = entry.path;
        int error = 0;
        const FileKind kind = path == kStandardInputPath ? FileKind::Regular : kindOf(path, &error);
        if (kind == FileKind::Directory) {
            read(path, run);
        } else if (kind == FileKind::Missing) {
            run.problems = {path + QStringLiteral(": ") + errorText(error)};
        } else {
            // Files named one after another go in one run, as a directory's do, as many as the
            // paths have at hand: threads woken for each file alone would wait on one another.
            auto names = std::make_shared<NameList>();
            auto named = std::make_shared<QStringList>();
            names->append(nativePath(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
            named->append(path);
            while (path != kStandardInputPath && named->size() < FileRun::kNamedFiles && paths_.atHand()) {
                SourcedPath more;
                if (!paths_.next(more))
                    break;
                const FileKind moreKind = more.problem.isEmpty() && more.path != kStandardInputPath
                                              ? kindOf(more.path)
                                              : FileKind::Missing;
                if (moreKind == FileKind::Missing || moreKind == FileKind::Directory) {
                    held_ = std::move(more); // its own run, next
                    break;
                }
                names->append(nativePath(more.path.mid(more.path.lastIndexOf(QLatin1Char('/')) + 1)));
                named->append(more.path);
            }
            run.names = std::move(names);
            run.named = std::move(named);
        }
        return true;
    }

private:
    // Lists `directory` into `run`, and its subdirectories, when asked, into those waiting:
    // from one reading of it.
    void read(const QString &directory, FileRun &run)
    {
        run = FileRun();
        run.directory = directory;
        int error = 0;
        if (watch_)
            watch_->begin(directory);
        FolderNames listed = watch_ ? listFolderNames(directory, recursive_, &error,
                                                      [this](QByteArrayView name) { watch_->listed(name); })
                                    : listFolderNames(directory, recursive_, &error);
        if (watch_)
            run.ahead = watch_->end(error != 0);
        if (error) {
            run.problems = {directory + QStringLiteral(": ") + errorText(error)};
            return;
        }
        if (run.ahead)
            run.ahead->listedAt = std::move(listed.listedAt);
        run.names = std::make_shared<const NameList>(std::move(listed.files));
        // Depth first: the subdirectories come before the directories still waiting.
        for (auto it = listed.folders.crbegin(); it != listed.folders.crend(); ++it)
            directories_.push_front(joinPath(directory, *it));
    }

    PathSource &paths_;
    const bool recursive_;
    std::deque<QString> directories_;
    std::optional<SourcedPath> held_; ///< read from the paths, not yet made a run
    ListingWatch *watch_ = nullptr;
};

bool cancelled(const JobOptions &options)
{
    return options.cancel && options.cancel->load();
}

} // namespace

FileTask FileTask::inDirectory(const OpenDirectory &directory, const QString &directoryPath, QByteArrayView name)
{
    FileTask task;
    task.directory = &directory;
    task.name = name;
    task.path = joinPath(directoryPath, pathFromNative(name.data(), name.size()));
    return task;
}

ReadStatus FileTask::read(std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity,
                          const ReadAdmission &admit, int *error) const
{
    if (directory)
        return directory->readNative(name, maxBytes, bytes, identity, admit, error);
    if (path == kStandardInputPath)
        return readStandardInput(maxBytes, bytes, identity, error);
    return readRegularFile(path, maxBytes, bytes, identity, admit, error);
}

namespace detail {

JobEnd runCarried(PathSource &paths, const JobOptions &options,
                  const std::function<std::unique_ptr<CarryingWorker>()> &makeWorker, ProblemSink &sink,
                  JobStatistics *statistics)
{
    JobSource jobs(paths, options.recursive);
    FileRun run;
    const std::unique_ptr<HandOver> pool = HandOver::start(options, makeWorker, sink);
    if (statistics)
        statistics->threads = pool ? pool->threads() : 1;
    if (pool) {
        jobs.watchListings(pool->listingAhead());
        // However long the paths, no more runs wait than the threads have room for.
        while (!pool->stopped() && !cancelled(options) && jobs.next(run)) {
            pool->add(std::move(run));
            pool->keepUp();
        }
        if (!cancelled(options))
            pool->finish();
        if (statistics) {
            statistics->peakInFlight = pool->peakInFlight();
            statistics->filesListedAhead = pool->madeAhead();
        }
        return pool->stopped() ? JobEnd::Stopped : cancelled(options) ? JobEnd::Cancelled : JobEnd::Done;
    }
    // Alone: each file on this thread, handed over as it is made.
    const std::unique_ptr<CarryingWorker> worker = makeWorker();
    OpenDirectory directory;
    bool stopped = false;
    while (!stopped && !cancelled(options) && jobs.next(run)) {
        for (qint64 k = 0; k < run.chunks() && !stopped && !cancelled(options); ++k)
            workOn(
                run.chunk(k), *worker, sink, directory,
                [&](Made &outcome, bool) {
                    if (!stopped)
                        stopped = !outcome->handOver();
                },
                [](qsizetype, std::int64_t) { return true; });
    }
    return stopped ? JobEnd::Stopped : cancelled(options) ? JobEnd::Cancelled : JobEnd::Done;
}

} // namespace detail

} // namespace velquor::engine
