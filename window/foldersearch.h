#pragma once

#include "folderjob.h"
#include "query.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

namespace velquor {

/// One search of a folder's files by what they say, decoded, on the folder engine and threads
/// of its own, so that the window never waits for it. What it finds is reported as it goes,
/// in the order of the files, in batches a few frames apart (the first at once).
class FolderSearch {
public:
    struct Progress {
        QStringList matched; ///< names of files found since the last report
        qint64 tested = 0;   ///< files searched since the last report
        bool done = false;   ///< the last report: the search ended, or was cancelled
    };
    /// Called on the search's own thread.
    using Report = std::function<void(Progress progress)>;

    /// Searches `names` of `folder`, or, when `names` is empty, every file the folder lists,
    /// for the files that `text` finds (FilterMatcher's rule), on `threads` threads.
    FolderSearch(const QString &folder, const QStringList &names, const QString &text, int threads, Report report);
    /// Cancels the search and waits for its threads, each done with the file it holds.
    ~FolderSearch();
    FolderSearch(const FolderSearch &) = delete;
    FolderSearch &operator=(const FolderSearch &) = delete;

    void cancel() { cancel_ = true; }

    /// Threads the window's searches run on: one fewer than the machine has cores, so that the
    /// window's own thread always has one and a keystroke is never kept waiting.
    static int windowThreads();

private:
    static void run(const QString &folder, const QStringList &names, const QString &text, int threads,
                    const std::atomic<bool> *cancel, const Report &report);

    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace velquor
