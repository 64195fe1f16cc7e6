#pragma once

#include "conversion.h"
#include "files.h"
#include "folderjob.h"
#include "query.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velquor {

/// The window's searches of a folder's files by what they say, decoded, on the folder engine,
/// so that the window never waits for them. They run one after another on one thread of
/// their own, each on the same crew of threads with the same room for bytes: however many
/// keystrokes start and cancel searches, the threads, the memory they hold and the
/// allocator's arenas stay those of one search, and what a search held goes back to the
/// system once no search is waiting. What a search finds is reported as it goes, in the order
/// of the files, in batches a few frames apart (the first at once).
class FolderSearches {
public:
    struct Progress {
        QStringList matched; ///< names of files found since the last report
        qint64 tested = 0;   ///< files searched since the last report
        bool done = false;   ///< the last report: the search ended, or was cancelled
    };
    /// Called on the searches' own thread.
    using Report = std::function<void(Progress progress)>;
    /// Set, a search ends as soon as it can, or never begins.
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    /// Searches on `threads` threads (one: on the searches' own thread alone), with at most
    /// `bytesInFlight` bytes read and decoded at once, but for the file next in order.
    explicit FolderSearches(int threads, qint64 bytesInFlight = kWindowBytesInFlight);
    /// Cancels every search, each told done, and waits for the threads.
    ~FolderSearches();
    FolderSearches(const FolderSearches &) = delete;
    FolderSearches &operator=(const FolderSearches &) = delete;

    /// Searches `names` of `folder`, or, when `names` is empty, every file the folder lists,
    /// for the files that `text` finds (FilterMatcher's rule), after the searches started
    /// before it; its last report, and only that, has `done` set, cancelled or not.
    Cancel start(const QString &folder, const QStringList &names, const QString &text, Report report);

    /// A file as a table of the folder reads it: decoded, its pairs as the file gave them.
    struct Row {
        QString name;
        std::int64_t modifiedNs = 0;
        bool valid = false; ///< a form result that could be read
        Pairs pairs;
        FileStamp stamp; ///< of the bytes read: a file is removed only while it holds them
        qint64 size() const;
    };
    struct Rows {
        std::vector<Row> rows; ///< the files read since the last report, in the order of the files
        bool done = false;     ///< the last report: every file read, or the reading cancelled
    };
    using RowsReport = std::function<void(Rows rows)>;
    /// Reads `names` of `folder` (every file it lists, when empty) as start() searches them,
    /// in turn with the searches, on the same threads and in the same room, and reports their
    /// rows as a search reports its finds.
    Cancel startRows(const QString &folder, const QStringList &names, RowsReport report);

    /// Gives what the process freed back to the system, on the searches' thread, once no
    /// search runs: for the window, when it has let go of what the searches found.
    void giveBack();

    /// Sets the process's allocator up for the searches, as the window's program does at its
    /// start: what a search of large files held goes back to the system when it ends.
    static void prepareProcess();

    /// Threads the window's searches run on: one fewer than the machine has cores, so that the
    /// window's own thread always has one and a keystroke is never kept waiting.
    static int windowThreads();
    /// A search's room: a few large files at once, with what is decoded from them.
    static constexpr qint64 kWindowBytesInFlight = qint64(64) << 20;

private:
    // A search or a reading: the job it runs over its paths, and what tells it done when it
    // was cancelled before it began.
    struct Search {
        QString folder;
        QStringList names;
        std::function<void(engine::PathSource &paths, const engine::JobOptions &options)> job;
        std::function<void()> cancelled;
        Cancel cancel;
    };
    Cancel queue(Search search);
    void serve();
    void run(const Search &search);
    static void giveBackMemory();

    const int threads_;
    const qint64 bytesInFlight_;
    std::unique_ptr<engine::Crew> crew_; ///< made once, for the first search; none on one thread
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Search> waiting_;
    Cancel running_; ///< of the search under way, under the lock
    bool closing_ = false;
    bool giveBack_ = false; ///< asked to give memory back once idle
    std::thread thread_; ///< started with the first search, under the lock
};

} // namespace velquor
