#pragma once

#include "conversion.h"
#include "linegeometry.h"
#include "textsearch.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velquor {

/// The places of `needle` in `text`, as `needle.find` gives them, found about `sliceBytes` of
/// the text at a time: `goOn()` is asked after each slice, and a false answer ends the search
/// there. Whether the text was searched to its end.
bool findInSlices(const CaselessNeedle &needle, QByteArrayView text, qsizetype sliceBytes,
                  const std::function<void(qsizetype begin, qsizetype end)> &found,
                  const std::function<bool()> &goOn);

/// The find's searches of the columns' texts on a thread of their own, so that a key typed
/// over a long answer is never kept waiting for the search of the one before: one search at
/// a time, each started cancelling those before it. A search reads only what it was given,
/// never the window's state.
class ColumnSearch {
public:
    /// What a search goes through: the rows as the columns showed them when it began, never
    /// changed after, and which of their sides were shown.
    struct Subject {
        std::shared_ptr<const Pairs> rows;
        bool questions = true;
        bool answers = true;
    };
    struct Report {
        quint64 search = 0;            ///< which search, as start() named it
        std::vector<FoundText> places; ///< found since the last report, in the order of the texts
        bool done = false;             ///< its last report: searched to the end, or cancelled
        bool cancelled = false;        ///< with done: ended before the end of the texts
    };
    /// Called on the searches' thread, in order; each search's last report, and only that,
    /// has `done` set.
    using Reporter = std::function<void(Report report)>;

    /// Bytes of a text searched between two looks at whether the search goes on.
    static constexpr qsizetype kSliceBytes = 256 << 10;
    /// Between two reports of what a search found so far.
    static constexpr int kReportMs = 40;

    explicit ColumnSearch(Reporter reporter);
    /// Cancels every search, each told done, and waits for the thread.
    ~ColumnSearch();
    ColumnSearch(const ColumnSearch &) = delete;
    ColumnSearch &operator=(const ColumnSearch &) = delete;

    /// Starts searching `subject` for `text`, cancelling the searches started before; the
    /// name its reports carry, never 0.
    quint64 start(const QString &text, Subject subject);
    /// Cancels every search started.
    void cancel();

private:
    struct Job {
        quint64 id = 0;
        QString text;
        Subject subject;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    void serve();
    void run(const Job &job);

    const Reporter reporter_;
    quint64 started_ = 0; ///< on the window's thread
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Job> waiting_;
    std::shared_ptr<std::atomic<bool>> running_; ///< of the search under way, under the lock
    bool closing_ = false;
    std::thread thread_; ///< started with the first search
};

} // namespace velquor
