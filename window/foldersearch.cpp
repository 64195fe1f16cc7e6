#include "foldersearch.h"

#include "conversion.h"
#include "files.h"

#include <QThread>
#include <algorithm>
#include <cerrno>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace velquor {
namespace {

constexpr qint64 kReportMs = 40; // between reports: the list is shown again at most this often
constexpr int kSearchNiceStep = 10; // how much nicer the searches' threads are than the window's

// What a file gave the search: its name when it matched.
struct Searched {
    QString matched; ///< empty when the file did not match, or could not be read
    qint64 size() const { return 0; }
};

class SearchWorker : public engine::Worker<Searched> {
public:
    explicit SearchWorker(const QString &text) : matcher_(text) {}

    Searched work(const engine::FileTask &task, const ReadAdmission &admit) override
    {
        QByteArray bytes;
        FileIdentity identity;
        if (task.read(kMaxFileBytes, bytes, identity, admit) != ReadStatus::Ok)
            return {};
        const ConversionResult converted = convert(std::move(bytes), RunSettings(), ConversionParts{false, false, false});
        if (!converted.valid() || !matcher_.matches(converted.pairs))
            return {};
        return {task.path.mid(task.path.lastIndexOf(QLatin1Char('/')) + 1)};
    }

private:
    const FilterMatcher matcher_;
};

// Gathers what the files gave and reports it a batch at a time.
class SearchSink : public engine::Sink<Searched> {
public:
    explicit SearchSink(const FolderSearches::Report &report) : report_(report) { sinceReport_.start(); }

    bool take(Searched &made) override
    {
        ++progress_.tested;
        if (!made.matched.isEmpty()) {
            progress_.matched.append(made.matched);
            found_ = true;
        }
        // The first match at once; after it, a few frames apart.
        if ((found_ && !reportedMatch_) || sinceReport_.hasExpired(kReportMs)) {
            reportedMatch_ = reportedMatch_ || found_;
            flush(false);
        }
        return true;
    }

    // A folder that cannot be listed, or is gone, holds nothing to show: the list says so.
    bool problem(const QString &) override { return true; }

    void flush(bool done)
    {
        progress_.done = done;
        report_(std::move(progress_));
        progress_ = FolderSearches::Progress();
        sinceReport_.restart();
    }

private:
    const FolderSearches::Report &report_;
    FolderSearches::Progress progress_;
    QElapsedTimer sinceReport_;
    bool found_ = false;
    bool reportedMatch_ = false;
};

// A file read for a table: its name, its time, and its pairs when it is a form result.
class RowWorker : public engine::Worker<FolderSearches::Row> {
public:
    FolderSearches::Row work(const engine::FileTask &task, const ReadAdmission &admit) override
    {
        FolderSearches::Row row;
        row.name = task.path.mid(task.path.lastIndexOf(QLatin1Char('/')) + 1);
        QByteArray bytes;
        FileIdentity identity;
        if (task.read(kMaxFileBytes, bytes, identity, admit) != ReadStatus::Ok)
            return row; // unreadable, or gone: a row that says the file is no valid one
        row.modifiedNs = identity.modifiedNs;
        row.stamp = {identity, hashOf(bytes)};
        ConversionResult converted = convert(std::move(bytes), RunSettings(), ConversionParts{false, false, false});
        row.valid = converted.valid();
        if (row.valid)
            row.pairs = std::move(converted.pairs);
        return row;
    }
};

// Gathers the rows and reports them a batch at a time, the first at once.
class RowSink : public engine::Sink<FolderSearches::Row> {
public:
    explicit RowSink(const FolderSearches::RowsReport &report) : report_(report) { sinceReport_.start(); }

    bool take(FolderSearches::Row &made) override
    {
        rows_.rows.push_back(std::move(made));
        if (!reported_ || sinceReport_.hasExpired(kReportMs)) {
            reported_ = true;
            flush(false);
        }
        return true;
    }

    bool problem(const QString &) override { return true; }

    void flush(bool done)
    {
        rows_.done = done;
        report_(std::move(rows_));
        rows_ = FolderSearches::Rows();
        sinceReport_.restart();
    }

private:
    const FolderSearches::RowsReport &report_;
    FolderSearches::Rows rows_;
    QElapsedTimer sinceReport_;
    bool reported_ = false;
};

} // namespace

// Nothing is started until the first search: a window nobody filters in makes no thread.
FolderSearches::FolderSearches(int threads, qint64 bytesInFlight)
    : threads_(std::max(1, threads)), bytesInFlight_(bytesInFlight)
{
}

void FolderSearches::prepareProcess()
{
#if defined(__GLIBC__)
    // A file of up to 16 MiB is read and decoded on whichever thread takes it: buffers that
    // large are mapped and unmapped, so that they go back to the system when freed, rather
    // than being kept in each thread's arena by the allocator's sliding threshold.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // What a trim leaves at the top of each thread's arena: the crew's threads each have one.
    mallopt(M_TOP_PAD, 16 << 10);
#endif
}

FolderSearches::~FolderSearches()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        if (running_)
            *running_ = true;
        for (Search &search : waiting_)
            *search.cancel = true;
    }
    queued_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

FolderSearches::Cancel FolderSearches::start(const QString &folder, const QStringList &names, const QString &text,
                                             Report report)
{
    auto shared = std::make_shared<Report>(std::move(report));
    Search search;
    search.folder = folder;
    search.names = names;
    search.job = [text, shared](engine::PathSource &paths, const engine::JobOptions &options) {
        SearchSink sink(*shared);
        engine::runJob(paths, options, [&text] { return std::make_unique<SearchWorker>(text); }, sink);
        sink.flush(true);
    };
    search.cancelled = [shared] {
        Progress none;
        none.done = true;
        (*shared)(std::move(none));
    };
    return queue(std::move(search));
}

FolderSearches::Cancel FolderSearches::startRows(const QString &folder, const QStringList &names, RowsReport report)
{
    auto shared = std::make_shared<RowsReport>(std::move(report));
    Search search;
    search.folder = folder;
    search.names = names;
    search.job = [shared](engine::PathSource &paths, const engine::JobOptions &options) {
        RowSink sink(*shared);
        engine::runJob(paths, options, [] { return std::make_unique<RowWorker>(); }, sink);
        sink.flush(true);
    };
    search.cancelled = [shared] {
        Rows none;
        none.done = true;
        (*shared)(std::move(none));
    };
    return queue(std::move(search));
}

qint64 FolderSearches::Row::size() const
{
    qint64 n = name.size() * qint64(sizeof(QChar));
    for (const Pair &pair : pairs)
        n += pair.question.size() + pair.answer.size();
    return n;
}

FolderSearches::Cancel FolderSearches::queue(Search search)
{
    Cancel cancel = std::make_shared<std::atomic<bool>>(false);
    search.cancel = cancel;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(search));
        if (!thread_.joinable())
            thread_ = std::thread([this] { serve(); });
    }
    queued_.notify_all();
    return cancel;
}

void FolderSearches::serve()
{
#if defined(Q_OS_LINUX)
    // Below the window's thread and the display server: a key typed while every core searches
    // is shown at once, and the search takes what they leave. The crew, started from this
    // thread, runs at the same priority.
    // Counted from the thread's own value, so that a window started under nice is still above
    // its searches (up to the system's limit of 19).
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(::gettid()));
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(::gettid()), std::min(19, nice + kSearchNiceStep));
#endif
    for (;;) {
        Search search;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [this] { return closing_ || !waiting_.empty() || giveBack_; });
            if (waiting_.empty() && giveBack_ && !closing_) {
                giveBack_ = false;
                lock.unlock();
                giveBackMemory();
                continue;
            }
            if (waiting_.empty())
                return; // closing, and every search told
            search = std::move(waiting_.front());
            waiting_.pop_front();
            running_ = search.cancel;
        }
        if (*search.cancel) {
            search.cancelled();
        } else {
            run(search);
        }
        bool idle = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_.reset();
            idle = waiting_.empty();
        }
        if (idle)
            giveBackMemory();
    }
}

void FolderSearches::giveBackMemory()
{
#if defined(__GLIBC__)
    // What the searches' threads and the window freed goes back to the system, in every arena.
    malloc_trim(0);
#endif
}

void FolderSearches::giveBack()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        giveBack_ = true;
    }
    queued_.notify_all();
}

void FolderSearches::run(const Search &search)
{
    QStringList paths;
    if (search.names.isEmpty()) {
        paths.append(search.folder);
    } else {
        paths.reserve(search.names.size());
        for (const QString &name : search.names)
            paths.append(joinPath(search.folder, name));
    }
    engine::NamedPaths source(paths);
    if (!crew_ && threads_ > 1)
        crew_ = std::make_unique<engine::Crew>(threads_); // on the searches' thread, which alone uses it
    engine::JobOptions options;
    options.threads = threads_;
    options.crew = crew_.get();
    options.room.bytesInFlight = bytesInFlight_;
    options.cancel = search.cancel.get();
    options.room.listAhead = true; // the sinks keep little of each file: the listing is a third of the work
    search.job(source, options);
}

int FolderSearches::windowThreads()
{
    return std::max(1, QThread::idealThreadCount() - 1);
}

} // namespace velquor
