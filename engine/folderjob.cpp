#include "folderjob.h"

#include "handover.h"
#include "listing.h"
#include "listingahead.h"
#include "runs.h"

#include <deque>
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
        if (!paths_.next(entry))
            return false;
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
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            run.directory = slash < 0 ? QStringLiteral(".") : path.left(std::max<qsizetype>(slash, 1));
            auto name = std::make_shared<NameList>();
            name->append(nativePath(path.mid(slash + 1)));
            run.names = std::move(name);
            run.named = path;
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
                [](qsizetype, std::int64_t) {});
    }
    return stopped ? JobEnd::Stopped : cancelled(options) ? JobEnd::Cancelled : JobEnd::Done;
}

} // namespace detail

} // namespace velquor::engine
