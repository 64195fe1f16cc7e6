#pragma once

// The files of a directory worked on while the directory is still being listed: what a job
// switches on where its sink does little with each file, so that reading begins before the
// last name is known. What the threads make waits here until the names are sorted and each
// file's turn comes; the pool hands it over then as if it were made in turn.

#include "folderjob.h"
#include "room.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velquor::engine::detail {

using Made = std::unique_ptr<Carried>;

/// What was made of one directory's files while it was listed, in batches in the order of the
/// listing.
struct ListedAhead {
    static constexpr qsizetype kBatchFiles = 256;
    struct Batch {
        NameList names;
        std::vector<Made> made; ///< by place in the batch; null where the file was not worked on
    };
    QString directory;
    std::deque<std::unique_ptr<Batch>> batches; ///< under the listing's lock until it ends
    std::size_t handedOut = 0;                   ///< batches given to a thread, under the lock
    int busy = 0;                                ///< threads working on a batch, under the lock
    std::atomic<bool> closed{false};             ///< the listing ended: no more is worked on ahead
    std::atomic<bool> full{false};               ///< the room for outcomes ahead ran out
    std::vector<std::uint32_t> listedAt;         ///< for each sorted name, its place in the listing

    /// What the file `sorted`th in the sorted names gave, when it was worked on; taken once.
    Made take(qsizetype sorted);
};

/// Told of a directory's listing as it goes, so that its files may be worked on before it ends.
class ListingWatch {
public:
    virtual ~ListingWatch() = default;
    virtual void begin(const QString &directory) = 0;
    virtual void listed(QByteArrayView name) = 0;
    /// What was made ahead, once the listing ended; null when it failed, and then let go.
    virtual std::shared_ptr<ListedAhead> end(bool failed) = 0;
};

/// The listing's side (begin, listed, end: the thread that lists) and the threads' side
/// (waiting, workNext) of working ahead, one listing at a time. Outcomes made ahead take at
/// most `budget` bytes of the job's room, and at most `cap` files of a listing are worked on.
class ListingAhead final : public ListingWatch {
public:
    /// `wake` tells the job's threads that a batch waits (it must take the lock they wait
    /// under, so that none misses it); the threads stop between files once `closing` is set.
    ListingAhead(ByteRoom &room, qint64 budget, qint64 cap, std::function<void()> wake,
                 const std::atomic<bool> &closing);

    void begin(const QString &directory) override;
    void listed(QByteArrayView name) override;
    std::shared_ptr<ListedAhead> end(bool failed) override;

    /// Whether a batch waits for a thread.
    bool waiting() const;
    /// Works on the next batch waiting with `worker`, through `directory` (the thread's
    /// directory held open); false when none waited.
    bool workNext(CarryingWorker &worker, OpenDirectory &directory);

    /// Files worked on while their directory was listed, over every listing.
    qint64 made() const { return made_.load(); }

private:
    void workOn(CarryingWorker &worker, OpenDirectory &directory, ListedAhead &ahead, ListedAhead::Batch &batch);

    ByteRoom &room_;
    const qint64 budget_;
    const qint64 cap_;
    const std::function<void()> wake_;
    const std::atomic<bool> &closing_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;         ///< no thread works on the listing's files any more
    std::shared_ptr<ListedAhead> current_; ///< the listing going on; set and cleared by the lister under the lock
    NameList pending_;                     ///< the lister's: names not yet in a batch
    std::atomic<qint64> made_{0};
};

} // namespace velquor::engine::detail
