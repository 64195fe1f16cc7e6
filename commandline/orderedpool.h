#pragma once

// The threads of an export: the chunks of each run decoded in parallel and handed to the
// writer in their order.

#include "exportoutput.h"
#include "files.h"
#include "jobsource.h"
#include "renderers.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velquor::exporting {

// Runs of files decoded by a pool of threads and written in their order, on the thread that
// adds them. The chunks of a run are handed out by one atomic index, so a thread takes its
// next chunk without a lock; each file's result is handed to the writer as soon as it is
// made, so a chunk of large files is not held whole. At most `filesAhead` files' chunks are
// on their way, and what is in flight (a file read, decoded, rendered, or waiting to be
// written) is bounded by `bytesAhead`: a thread asks for room for each file once it knows
// its size, before reading it, and waits while there is none. The file the writer takes next
// never waits, so one file of any size always goes, and memory stays bounded by bytes
// however large and however many the files are, and however many the threads.
class ParallelRun {
public:
    ParallelRun(int threads, const ExportOptions &options, bool headers, OutputGuard &guard, Writer &writer,
                const CsvLayoutBoard *layout = nullptr)
        : window_(std::max<qint64>(1, options.filesAhead / FileRun::kChunkFiles)), budget_(options.bytesAhead),
          slotFreed_(std::size_t(window_)), ring_(std::size_t(window_)), writer_(writer)
    {
        spent_ = std::vector<Spent>(std::size_t(threads));
        // The system may refuse threads (a limit on processes, no memory for their stacks):
        // then the run goes on with those it has.
        try {
            for (int i = 0; i < threads; ++i)
                threads_.emplace_back([this, &options, headers, &guard, layout, i] {
                    work(options, headers, guard, layout, std::size_t(i));
                });
        } catch (const std::system_error &) {
        }
    }

    /// Threads that were started; with none, the caller decodes on its own thread.
    int threads() const { return int(threads_.size()); }

    ~ParallelRun()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        for (std::condition_variable &freed : slotFreed_)
            freed.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    /// A run to write after those before it.
    void add(FileRun run)
    {
        auto entry = std::make_unique<Entry>();
        entry->chunks = run.chunks();
        entry->run = std::move(run);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entry->base = added_;
            added_ += entry->chunks;
            entries_.push_back(std::move(entry));
        }
        work_.notify_all();
        hand(false);
    }

    /// Writes what is finished, waiting for it while more chunks wait than the ring holds:
    /// runs added faster than they are decoded never pile up.
    void keepUp()
    {
        while (added() - written_.load() > window_)
            hand(true);
    }

    /// Writes everything added, in order.
    void finish()
    {
        while (written_.load() < added())
            hand(true);
    }

    /// The most bytes that were in flight at once, for tests of the bound.
    qint64 peakInFlight() const { return peak_.load(); }

private:
    // A run being handed out: chunk `next` is the next to take.
    struct Entry {
        FileRun run;
        qint64 base = 0; ///< the number of its first chunk over all runs
        qint64 chunks = 0;
        std::atomic<qint64> next{0};
        int users = 0; ///< threads taking its chunks, under the lock
    };
    // A chunk on its way: its files' results, each filled before `made` counts it.
    struct Slot {
        std::atomic<qsizetype> made{0};
        qsizetype results = 0;  ///< the results the chunk gives, set before the first is made
        std::size_t thread = 0; ///< the thread that decoded it, and frees it
        std::vector<ChunkResult> made_;
    };
    // Written results, freed by the thread that made them: freeing them on the writer's
    // thread, which all the others wait for, would make it free every allocation, each under
    // its maker's allocator lock.
    // They count as in flight until they are freed.
    struct Spent {
        std::mutex mutex;
        std::vector<ChunkResult> results;
        qint64 bytes = 0;             ///< theirs as they were counted when made
        std::atomic<bool> any{false}; ///< results wait to be freed
    };

    // A result's place in the order of writing: its chunk's number and its place in the chunk.
    static constexpr qint64 kPlaces = 64; // more than the results of any chunk
    static_assert(FileRun::kChunkFiles < kPlaces);
    static qint64 place(qint64 chunk, qsizetype k) { return chunk * kPlaces + k; }

    // What a file about to be read holds in memory at most: its bytes, the table decoded from
    // them, and what it is rendered as.
    static qint64 costOf(std::int64_t size) { return 3 * qint64(size) + 4096; }

    qint64 added()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return added_;
    }

    void count(qint64 bytes)
    {
        const qint64 now = inFlight_ += bytes;
        for (qint64 peak = peak_.load(); now > peak && !peak_.compare_exchange_weak(peak, now);) {
        }
    }

    // Gives the writer the finished results at the head, in order; with `wait`, once the next
    // one is finished.
    void hand(bool wait)
    {
        for (;;) {
            const qint64 head = written_.load();
            Slot &slot = ring_[std::size_t(head % window_)];
            if (taken_ >= slot.made.load()) {
                if (!wait || head >= added())
                    return;
                writerWaits_.store(place(head, taken_));
                {
                    // The file waited for may belong to a thread that waits for room: it has
                    // room now.
                    std::unique_lock<std::mutex> lock(mutex_);
                    if (roomWaiters_ > 0)
                        room_.notify_all();
                    done_.wait(lock, [&] { return slot.made.load() > taken_; });
                }
                writerWaits_.store(-1);
                wait = false; // one result waited for; the rest are written as they are ready
                continue;
            }
            ChunkResult result = std::move(slot.made_[std::size_t(taken_)]);
            const std::size_t maker = slot.thread;
            const bool last = ++taken_ == slot.results;
            if (last) {
                slot.made_.clear();
                slot.results = 0;
                slot.made.store(0);
                taken_ = 0;
                written_.store(head + 1);
            }
            next_.store(place(written_.load(), taken_));
            const qint64 bytes = result.size(); // as it was counted; the writer may add to it
            writer_.take(result);
            if (last)
                releaseWrittenRuns(head);
            {
                std::lock_guard<std::mutex> lock(spent_[maker].mutex);
                spent_[maker].results.push_back(std::move(result));
                spent_[maker].bytes += bytes;
                spent_[maker].any.store(true);
            }
            // Of the threads waiting, the one whose chunk takes the freed slot may go on, and
            // any waiting for room: the one whose file is next, and the maker, to free what
            // it made.
            if (waiters_.load() > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (last)
                    slotFreed_[std::size_t(head % window_)].notify_all();
                if (roomWaiters_ > 0)
                    room_.notify_all();
            }
        }
    }

    // Drops the runs whose every chunk is written up to `head`; looked at when a run may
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
    // writer takes next, otherwise once what is in flight leaves room for it. While it waits,
    // the thread frees what it made that was written.
    void admit(std::size_t self, qint64 at, std::int64_t size)
    {
        const qint64 cost = costOf(size);
        const auto mayGo = [&] { return at == next_.load() || inFlight_.load() + cost <= budget_; };
        for (freeSpent(self); !mayGo(); freeSpent(self)) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++roomWaiters_;
            waitOn(lock, room_, [&] { return mayGo() || spent_[self].any.load(); });
            --roomWaiters_;
            if (closing_)
                break;
        }
        count(cost);
    }

    void work(const ExportOptions &options, bool headers, OutputGuard &guard, const CsvLayoutBoard *layout,
              std::size_t self)
    {
        useOwnDescriptorTable(); // the files a decoding thread opens are its own alone
        Decoder decoder(options, headers, guard, layout);
        qint64 runIndex = 0; // the run this thread takes chunks from, counted from the first
        for (;;) {
            freeSpent(self);
            Entry *entry = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Runs written and dropped while this thread was busy are behind it.
                const auto runWaiting = [&] {
                    runIndex = std::max(runIndex, dropped_);
                    return runIndex < dropped_ + qint64(entries_.size());
                };
                work_.wait(lock, [&] { return closing_ || runWaiting(); });
                if (closing_)
                    return;
                entry = entries_[std::size_t(runIndex - dropped_)].get();
                ++entry->users;
            }
            // The run's chunks, one atomic step each.
            for (qint64 k; (k = entry->next.fetch_add(1)) < entry->chunks;) {
                freeSpent(self);
                const qint64 number = entry->base + k;
                // A chunk takes its slot in the ring once the chunk that had it is written.
                const auto slotFree = [&] { return number < written_.load() + window_; };
                if (!slotFree()) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    waitOn(lock, slotFreed_[std::size_t(number % window_)], slotFree);
                    if (closing_)
                        return;
                }
                const Chunk chunk = entry->run.chunk(k);
                Slot &slot = ring_[std::size_t(number % window_)];
                slot.thread = self;
                slot.results = Decoder::results(chunk);
                slot.made_.resize(std::size_t(slot.results));
                qsizetype made = 0;
                qint64 admitted = 0; // the room asked for the file being made
                decoder.run(
                    chunk,
                    [&](ChunkResult &result) {
                        count(result.size() - admitted);
                        admitted = 0;
                        slot.made_[std::size_t(made)] = std::move(result);
                        slot.made.store(++made);
                        if (writerWaits_.load() == place(number, made - 1)) {
                            std::lock_guard<std::mutex> lock(mutex_);
                            done_.notify_one();
                        }
                    },
                    [&](qsizetype file, std::int64_t size) {
                        admit(self, place(number, file), size);
                        admitted = costOf(size);
                    });
                if (closing_)
                    return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            --entry->users;
            ++runIndex;
        }
    }

    void freeSpent(std::size_t self)
    {
        if (!spent_[self].any.load())
            return;
        std::vector<ChunkResult> spent;
        qint64 bytes = 0;
        {
            std::lock_guard<std::mutex> lock(spent_[self].mutex);
            spent.swap(spent_[self].results);
            std::swap(bytes, spent_[self].bytes);
            spent_[self].any.store(false);
        }
        spent.clear();
        count(-bytes);
    }

    const qint64 window_; ///< chunks on their way at most
    const qint64 budget_; ///< bytes in flight at most, but for the file the writer takes next
    std::mutex mutex_;
    std::condition_variable work_;    ///< a run was added, or closing
    std::condition_variable done_;    ///< the result the writer waits for is made
    std::condition_variable room_;    ///< bytes were written, or the writer waits for a file
    std::vector<std::condition_variable> slotFreed_; ///< by slot: its chunk was written
    int roomWaiters_ = 0;
    std::deque<std::unique_ptr<Entry>> entries_; ///< runs not yet written, the first being number dropped_
    qint64 dropped_ = 0;
    qint64 releaseAt_ = 0; ///< the writer's: the chunk number at which runs may next be dropped
    qint64 added_ = 0;     ///< chunks of every run added
    std::vector<Slot> ring_;
    std::vector<Spent> spent_;
    std::atomic<qint64> written_{0};     ///< chunks written whole
    qsizetype taken_ = 0;                ///< the writer's: results of the head chunk written
    std::atomic<qint64> next_{0};        ///< the place of the result the writer takes next
    std::atomic<qint64> inFlight_{0};    ///< bytes read, decoded or waiting to be written
    std::atomic<qint64> peak_{0};
    std::atomic<qint64> writerWaits_{-1}; ///< the place of the result the writer waits for, or -1
    std::atomic<int> waiters_{0};         ///< threads waiting for a slot or for room
    std::atomic<bool> closing_{false}; ///< read by the threads between files, without the lock
    std::vector<std::thread> threads_;
    Writer &writer_;
};

} // namespace velquor::exporting
