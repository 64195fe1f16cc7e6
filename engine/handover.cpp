#include "handover.h"

#include "listingahead.h"
#include "room.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace velquor::engine::detail {
namespace {

// Runs of files worked on by a pool of threads and handed to the sink in their order, on the
// thread that adds them. The chunks of a run are handed out by one atomic index, so a thread
// takes its next chunk without a lock; each file's outcome goes to the sink as soon as it is
// made, so a chunk of large files is not held whole. At most `filesAhead` files' chunks are
// on their way, and what is in flight (a file read, worked on, or waiting for the sink, until
// its maker frees it) is bounded by `bytesInFlight`: a thread asks for room for each file
// once it knows its size, before reading it, and waits while there is none. The file the
// sink takes next never waits, so one file of any size always goes, and memory stays bounded
// by bytes however large and however many the files are, and however many the threads.
//
// While a directory is listed, the threads work on its files in the order of the listing, in
// batches, with at most half the room: what they make waits until the names are sorted and
// each file's turn comes, and once that room is taken, no more is worked on ahead.
class ParallelRun final : public HandOver {
public:
    ParallelRun(const JobOptions &options, const std::function<std::unique_ptr<CarryingWorker>()> &makeWorker,
                ProblemSink &sink)
        : slots_(std::max<qint64>(1, options.room.filesAhead / FileRun::kChunkFiles)),
          budget_(options.room.bytesInFlight),
          slack_(slots_ >= 4 ? slots_ / 4 : 0), wakeEvery_(std::max<qint64>(1, slots_ / 4)), ring_(std::size_t(slots_)),
          sink_(sink)
    {
        if (options.room.listAhead && options.room.bytesInFlight / 2 > 0)
            ahead_.emplace(inFlight_, options.room.bytesInFlight / 2, 4 * qint64(options.room.filesAhead),
                           [this] {
                               std::lock_guard<std::mutex> lock(mutex_);
                               work_.notify_one();
                           },
                           closing_);
        if (options.crew) {
            // Made for the job, one a thread, though the threads were made long before.
            spent_ = std::vector<Spent>(std::size_t(options.crew->size()));
            for (int i = 0; i < options.crew->size(); ++i)
                workers_.push_back(makeWorker());
            lease_.emplace(*options.crew, [this](std::size_t i) { work(*workers_[i], i); });
            return;
        }
        spent_ = std::vector<Spent>(std::size_t(options.threads));
        // The system may refuse threads (a limit on processes, no memory for their stacks):
        // then the run goes on with those it has.
        try {
            for (int i = 0; i < options.threads; ++i) {
                std::unique_ptr<CarryingWorker> worker = makeWorker();
                threads_.emplace_back([this, i, w = std::shared_ptr<CarryingWorker>(std::move(worker))] {
                    useOwnDescriptorTable(); // the files a working thread opens are its own alone
                    work(*w, std::size_t(i));
                });
            }
        } catch (const std::system_error &) {
        }
    }

    int threads() const override { return lease_ ? int(workers_.size()) : int(threads_.size()); }

    // Tells the threads to stop, and waits for them.
    ~ParallelRun() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        slotsFreed_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
        lease_.reset(); // the crew's threads back from this job
    }

    void add(FileRun run) override
    {
        auto entry = std::make_unique<Entry>();
        const qint64 chunks = entry->chunks = run.chunks();
        entry->run = std::move(run);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entry->base = added_;
            added_ += entry->chunks;
            entries_.push_back(std::move(entry));
        }
        // A run of one chunk (a file named alone) is work for one thread: waking them all for
        // each of many such runs would have every thread contend for every file.
        if (chunks == 1)
            work_.notify_one();
        else
            work_.notify_all();
        hand(false);
    }

    void keepUp() override
    {
        while (!stopped_ && added() - written_.load() > slots_)
            hand(true);
    }

    void finish() override
    {
        while (!stopped_ && written_.load() < added())
            hand(true);
    }

    bool stopped() const override { return stopped_; }

    ListingWatch *listingAhead() override { return ahead_ ? &*ahead_ : nullptr; }

    qint64 peakInFlight() const override { return inFlight_.peak(); }
    qint64 madeAhead() const override { return ahead_ ? ahead_->made() : 0; }

private:
    // A run being handed out: chunk `next` is the next to take.
    struct Entry {
        FileRun run;
        qint64 base = 0; ///< the number of its first chunk over all runs
        qint64 chunks = 0;
        std::atomic<qint64> next{0};
        int users = 0; ///< threads taking its chunks, under the lock
    };
    // A chunk on its way: its files' outcomes, each filled before `made` counts it.
    struct Slot {
        std::atomic<qsizetype> made{0};
        qsizetype outcomes = 0; ///< the outcomes the chunk gives, set before the first is made
        std::size_t thread = 0; ///< the thread that made them, and frees them
        std::vector<Made> made_;
    };
    // Small outcomes the sink is done with, freed by the thread that made them: freeing them
    // on the sink's thread, which all the others wait for, would make it free every
    // allocation, each under its maker's allocator lock. They count as in flight until they
    // are freed. A large one is freed at once by the sink's thread, where its few large
    // allocations cost little and its room is back before the next file needs it.
    struct Spent {
        std::mutex mutex;
        std::vector<Made> outcomes;
        qint64 bytes = 0;             ///< theirs as they were counted when made
        std::atomic<bool> any{false}; ///< outcomes wait to be freed
    };

    // An outcome's place in the order of handing over: its chunk's number and its place in
    // the chunk.
    static constexpr qint64 kPlaces = 64; // more than the outcomes of any chunk
    static_assert(FileRun::kChunkFiles < kPlaces);
    static qint64 place(qint64 chunk, qsizetype k) { return chunk * kPlaces + k; }

    static constexpr qint64 kFreedBySink = qint64(256) << 10; ///< an outcome's bytes from which the sink's thread frees it

    qint64 added()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return added_;
    }

    void count(qint64 bytes) { inFlight_.count(bytes); }

    // Hands the finished outcomes at the head to the sink, in order; with `wait`, once the
    // next one is finished.
    void hand(bool wait)
    {
        while (!stopped_) {
            const qint64 head = written_.load();
            Slot &slot = ring_[std::size_t(head % slots_)];
            if (taken_ >= slot.made.load()) {
                if (!wait || head >= added()) {
                    settle();
                    return;
                }
                sinkWaits_.store(place(head, taken_));
                {
                    // The file waited for may belong to a thread that waits for room, or for
                    // a slot: it has them now.
                    settle();
                    std::unique_lock<std::mutex> lock(mutex_);
                    if (roomWaiters_ > 0)
                        room_.notify_all();
                    done_.wait(lock, [&] { return slot.made.load() > taken_; });
                }
                sinkWaits_.store(-1);
                wait = false; // one outcome waited for; the rest are taken as they are ready
                continue;
            }
            Made outcome = std::move(slot.made_[std::size_t(taken_)]);
            const std::size_t maker = slot.thread;
            const bool last = ++taken_ == slot.outcomes;
            if (last) {
                slot.made_.clear();
                slot.outcomes = 0;
                slot.made.store(0);
                taken_ = 0;
                written_.store(head + 1);
            }
            const qint64 bytes = outcome->size(); // as it was counted; the sink may add to it
            stopped_ = !outcome->handOver();
            if (last)
                releaseWrittenRuns(head);
            // Freed before the next file may go regardless of the room, so that two never do.
            const bool large = bytes >= kFreedBySink;
            if (large) {
                outcome.reset();
                count(-bytes);
            }
            next_.store(place(written_.load(), taken_));
            if (!large) {
                // A chunk's outcomes have one maker: they go back to it together.
                if (!spentHere_.empty() && spentMaker_ != maker)
                    giveBackSpent();
                spentMaker_ = maker;
                spentHere_.push_back(std::move(outcome));
                spentHereBytes_ += bytes;
            }
            // At once when a thread waits for room: what it made may be what frees it.
            if (last || roomWaiters_.load() > 0)
                giveBackSpent();
            // Of the threads waiting, those whose chunks take the freed slots may go on, and
            // any waiting for room: the one whose file is next, and the maker, to free what
            // it made.
            if (waiters_.load() > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (slotWaiters_ > 0 && written_.load() - slotsNoticed_ >= wakeEvery_) {
                    slotsNoticed_ = written_.load();
                    slotsFreed_.notify_all();
                }
                if (roomWaiters_ > 0)
                    room_.notify_all();
            }
        }
        settle();
    }

    // The small outcomes the sink is done with, handed back to their maker to free.
    void giveBackSpent()
    {
        if (spentHere_.empty())
            return;
        Spent &spent = spent_[spentMaker_];
        std::lock_guard<std::mutex> lock(spent.mutex);
        for (Made &outcome : spentHere_)
            spent.outcomes.push_back(std::move(outcome));
        spentHere_.clear();
        spent.bytes += spentHereBytes_;
        spentHereBytes_ = 0;
        spent.any.store(true);
    }

    // Before the sink's thread waits or goes: what it is done with goes back to the makers, and
    // the threads waiting for slots learn of every slot freed.
    void settle()
    {
        giveBackSpent();
        if (waiters_.load() == 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (slotWaiters_ > 0 && written_.load() > slotsNoticed_) {
            slotsNoticed_ = written_.load();
            slotsFreed_.notify_all();
        }
        if (roomWaiters_ > 0)
            room_.notify_all();
    }

    // Drops the runs whose every chunk is handed over up to `head`; looked at when a run may
    // have ended, not after every chunk.
    void releaseWrittenRuns(qint64 head)
    {
        if (head + 1 < releaseAt_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        while (!entries_.empty() && entries_.front()->base + entries_.front()->chunks <= head + 1 &&
               entries_.front()->next.load() >= entries_.front()->chunks && !entries_.front()->users) {
            entries_.pop_front();
            ++dropped_;
        }
        // The next look: at the end of the first run left, or, when a thread still holds it,
        // after the next chunk.
        const Entry *front = entries_.empty() ? nullptr : entries_.front().get();
        releaseAt_ = !front ? added_ + 1 : std::max(head + 2, front->base + front->chunks);
    }

    // Waits, the lock held, until `ready` or the run closes, on `condition`.
    template <typename Ready>
    void waitOn(std::unique_lock<std::mutex> &lock, std::condition_variable &condition, Ready ready)
    {
        ++waiters_;
        while (!ready() && !closing_)
            condition.wait(lock);
        --waiters_;
    }

    // Room for the file at `at` of `size` bytes, for thread `self`: at once for the file the
    // sink takes next, otherwise once what is in flight leaves room for it, taken in one
    // atomic step so that threads looking at once cannot all take the last room. While it
    // waits, the thread frees what it made that the sink is done with.
    // False once the job closes: the file is not read, so that threads finishing their chunks
    // after the sink stopped or the job was cancelled hold nothing more.
    bool admit(std::size_t self, qint64 at, std::int64_t size)
    {
        const qint64 cost = ByteRoom::costOf(size);
        const auto roomFor = [&] { return at == next_.load() || inFlight_.inFlight() + cost <= budget_; };
        const auto take = [&] {
            if (at == next_.load()) {
                count(cost);
                return true;
            }
            return inFlight_.tryTake(cost, budget_);
        };
        for (;;) {
            freeSpent(self);
            if (closing_)
                return false;
            if (take())
                return true;
            std::unique_lock<std::mutex> lock(mutex_);
            ++roomWaiters_;
            waitOn(lock, room_, [&] { return roomFor() || spent_[self].any.load(); });
            --roomWaiters_;
        }
    }

    void work(CarryingWorker &worker, std::size_t self)
    {
        OpenDirectory directory;
        qint64 runIndex = 0; // the run this thread takes chunks from, counted from the first
        for (;;) {
            freeSpent(self);
            Entry *entry = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Runs handed over and dropped while this thread was busy are behind it.
                const auto runWaiting = [&] {
                    runIndex = std::max({runIndex, dropped_, firstOpen_.load()});
                    return runIndex < dropped_ + qint64(entries_.size());
                };
                // A run's files come first: the sink waits for them.
                const auto batchWaiting = [&] { return ahead_ && ahead_->waiting(); };
                work_.wait(lock, [&] { return closing_ || runWaiting() || batchWaiting(); });
                if (closing_)
                    return;
                if (runWaiting()) {
                    entry = entries_[std::size_t(runIndex - dropped_)].get();
                    ++entry->users;
                }
            }
            // No run after all (another thread took the last chunk meanwhile and moved the
            // mark on), or a batch of a listing ahead.
            if (!entry) {
                if (ahead_)
                    ahead_->workNext(worker, directory);
                continue;
            }
            // The run's chunks, one atomic step each.
            for (qint64 k; (k = entry->next.fetch_add(1)) < entry->chunks;) {
                if (k == entry->chunks - 1)
                    openFrom(runIndex + 1);
                freeSpent(self);
                const qint64 number = entry->base + k;
                // A chunk takes its slot in the ring once the chunk that had it is handed over.
                // A thread that finds it taken waits until a quarter of the ring is free, so
                // that the sink wakes it once for many chunks, not for each.
                if (number >= written_.load() + slots_) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ++slotWaiters_;
                    waitOn(lock, slotsFreed_, [&] { return number < written_.load() + slots_ - slack_; });
                    --slotWaiters_;
                    if (closing_)
                        return;
                }
                const Chunk chunk = entry->run.chunk(k);
                Slot &slot = ring_[std::size_t(number % slots_)];
                slot.thread = self;
                slot.outcomes = outcomesOf(chunk);
                slot.made_.resize(std::size_t(slot.outcomes));
                qsizetype made = 0;
                qint64 admitted = 0; // the room asked for the file being worked on
                workOn(
                    chunk, worker, sink_, directory,
                    [&](Made &outcome, bool counted) {
                        if (!counted)
                            count(outcome->size() - admitted);
                        admitted = 0;
                        slot.made_[std::size_t(made)] = std::move(outcome);
                        slot.made.store(++made);
                        if (sinkWaits_.load() == place(number, made - 1)) {
                            std::lock_guard<std::mutex> lock(mutex_);
                            done_.notify_one();
                        }
                    },
                    [&](qsizetype file, std::int64_t size) {
                        if (!admit(self, place(number, file), size))
                            return false;
                        admitted = ByteRoom::costOf(size);
                        return true;
                    });
                if (closing_)
                    return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            --entry->users;
            ++runIndex;
        }
    }

    // Every chunk of the runs before `run` is taken: a thread looking for work starts there.
    // Each thread takes the runs in order, so when a run's last chunk goes, so have those of
    // the runs before it.
    void openFrom(qint64 run)
    {
        for (qint64 open = firstOpen_.load(); run > open && !firstOpen_.compare_exchange_weak(open, run);) {
        }
    }

    void freeSpent(std::size_t self)
    {
        if (!spent_[self].any.load())
            return;
        std::vector<Made> spent;
        qint64 bytes = 0;
        {
            std::lock_guard<std::mutex> lock(spent_[self].mutex);
            spent.swap(spent_[self].outcomes);
            std::swap(bytes, spent_[self].bytes);
            spent_[self].any.store(false);
        }
        spent.clear();
        count(-bytes);
    }

    const qint64 slots_; ///< chunks on their way at most: the ring's slots, each a chunk
    const qint64 budget_; ///< bytes in flight at most, but for the file the sink takes next
    std::mutex mutex_;
    std::condition_variable work_; ///< a run was added, or closing
    std::condition_variable done_; ///< the outcome the sink waits for is made
    std::condition_variable room_; ///< an outcome was handed over, or the sink waits for a file
    std::condition_variable slotsFreed_; ///< chunks were handed over, their slots freed
    const qint64 slack_;                 ///< slots a thread that waits for one waits to be free beside its own
    const qint64 wakeEvery_;             ///< chunks handed over between two wakes of the threads waiting for slots
    int slotWaiters_ = 0;                ///< under the lock
    qint64 slotsNoticed_ = 0;            ///< chunks handed over at the last wake, under the lock
    std::vector<Made> spentHere_;        ///< the sink's thread's: small outcomes not yet handed back
    qint64 spentHereBytes_ = 0;
    std::size_t spentMaker_ = 0;
    std::atomic<int> roomWaiters_{0}; ///< changed under the lock
    std::deque<std::unique_ptr<Entry>> entries_; ///< runs not yet handed over, the first being number dropped_
    qint64 dropped_ = 0;
    qint64 releaseAt_ = 0; ///< the sink's thread's: the chunk number at which runs may next be dropped
    qint64 added_ = 0;     ///< chunks of every run added
    std::vector<Slot> ring_;
    std::vector<Spent> spent_;
    std::atomic<qint64> written_{0};    ///< chunks handed over whole
    qsizetype taken_ = 0;               ///< the sink's thread's: outcomes of the head chunk handed over
    std::atomic<qint64> next_{0};       ///< the place of the outcome the sink takes next
    std::atomic<qint64> firstOpen_{0};  ///< the first run with a chunk not yet taken, or one before it
    ByteRoom inFlight_;                 ///< bytes read, worked on, or not yet freed
    std::atomic<qint64> sinkWaits_{-1}; ///< the place of the outcome the sink waits for, or -1
    std::atomic<int> waiters_{0};       ///< threads waiting for a slot or for room
    std::atomic<bool> closing_{false};  ///< read by the threads between files, without the lock
    std::optional<ListingAhead> ahead_; ///< the files of a directory being listed, when the job works on them ahead
    bool stopped_ = false;              ///< the sink's thread's: the sink stopped the job
    std::vector<std::thread> threads_;
    std::vector<std::unique_ptr<CarryingWorker>> workers_; ///< with a crew: one for each of its threads
    std::optional<CrewLease> lease_;                       ///< the crew lent to this job; last, so it ends first
    ProblemSink &sink_; ///< where the problems the pool makes go; what a worker makes knows its own sink
};

} // namespace

std::unique_ptr<HandOver> HandOver::start(const JobOptions &options,
                                          const std::function<std::unique_ptr<CarryingWorker>()> &makeWorker,
                                          ProblemSink &problems)
{
    if (options.threads <= 1 || (options.crew && options.crew->size() == 0))
        return nullptr;
    auto run = std::make_unique<ParallelRun>(options, makeWorker, problems);
    if (run->threads() == 0)
        return nullptr;
    return run;
}

} // namespace velquor::engine::detail
