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
// next chunk without a lock. At most `filesAhead` files are on their way, and
// threads pause while finished output waits beyond `bytesAhead`, so memory stays bounded
// however many files there are.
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
        writtenOut_.notify_all();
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

private:
    // A run being handed out: chunk `next` is the next to take.
    struct Entry {
        FileRun run;
        qint64 base = 0; ///< the number of its first chunk over all runs
        qint64 chunks = 0;
        std::atomic<qint64> next{0};
        int users = 0; ///< threads taking its chunks, under the lock
    };
    struct Slot {
        std::atomic<bool> ready{false};
        std::size_t thread = 0; ///< the thread that decoded it, and frees it
        ChunkResult result;
    };
    // Written results, freed by the thread that made them: freeing them on the writer's
    // thread, which all the others wait for, would make it free every allocation, each under
    // its maker's allocator lock.
    struct Spent {
        std::mutex mutex;
        std::vector<ChunkResult> results;
    };

    qint64 added()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return added_;
    }

    // Gives the writer the finished chunks at the head, in order; with `wait`, once the head
    // is finished.
    void hand(bool wait)
    {
        for (;;) {
            const qint64 head = written_.load();
            Slot &slot = ring_[std::size_t(head % window_)];
            if (!slot.ready.load()) {
                if (!wait || head >= added())
                    return;
                writerWaits_.store(head);
                std::unique_lock<std::mutex> lock(mutex_);
                done_.wait(lock, [&] { return slot.ready.load(); });
                writerWaits_.store(-1);
                wait = false; // one chunk waited for; the rest are written as they are ready
            }
            ChunkResult result = std::move(slot.result);
            const std::size_t maker = slot.thread;
            slot.result = ChunkResult();
            slot.ready.store(false);
            pending_ -= result.size();
            written_.store(head + 1);
            // Of the threads waiting, the one whose chunk takes the freed slot may go on, and
            // any waiting for output to be written.
            if (waiters_.load() > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                slotFreed_[std::size_t(head % window_)].notify_all();
                if (budgetWaiters_ > 0)
                    writtenOut_.notify_all();
            }
            writer_.take(result);
            releaseWrittenRuns(head);
            std::lock_guard<std::mutex> lock(spent_[maker].mutex);
            spent_[maker].results.push_back(std::move(result));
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

    // Waits, the lock held, until chunk `number` may be decoded (or the run closes): until
    // its slot is free, on that slot alone, or while too much output waits, until some is
    // written.
    template<typename Ready> void waitUntil(std::unique_lock<std::mutex> &lock, qint64 number, Ready ready)
    {
        ++waiters_;
        while (!ready() && !closing_) {
            if (number < written_.load() + window_) {
                ++budgetWaiters_;
                writtenOut_.wait(lock);
                --budgetWaiters_;
            } else {
                slotFreed_[std::size_t(number % window_)].wait(lock);
            }
        }
        --waiters_;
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
                // The chunk the writer waits for next never waits: the others wait for it.
                const auto mayGo = [&] {
                    const qint64 head = written_.load();
                    return number == head || (number < head + window_ && pending_.load() <= budget_);
                };
                if (!mayGo()) {
                    std::unique_lock<std::mutex> lock(mutex_);
                    waitUntil(lock, number, mayGo);
                    if (closing_)
                        return;
                }
                ChunkResult result = decoder.run(entry->run.chunk(k));
                pending_ += result.size();
                Slot &slot = ring_[std::size_t(number % window_)];
                slot.result = std::move(result);
                slot.thread = self;
                slot.ready.store(true);
                if (writerWaits_.load() == number) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    done_.notify_one();
                }
            }
            std::lock_guard<std::mutex> lock(mutex_);
            --entry->users;
            ++runIndex;
        }
    }

    void freeSpent(std::size_t self)
    {
        std::vector<ChunkResult> spent;
        {
            std::lock_guard<std::mutex> lock(spent_[self].mutex);
            spent.swap(spent_[self].results);
        }
    }

    const qint64 window_; ///< chunks on their way at most
    const qint64 budget_;
    std::mutex mutex_;
    std::condition_variable work_;       ///< a run was added, or closing
    std::condition_variable done_;       ///< the chunk the writer waits for is finished
    std::condition_variable writtenOut_; ///< output was written, for threads waiting on the bytes ahead
    std::vector<std::condition_variable> slotFreed_; ///< by slot: its chunk was written
    int budgetWaiters_ = 0;
    std::deque<std::unique_ptr<Entry>> entries_; ///< runs not yet written, the first being number dropped_
    qint64 dropped_ = 0;
    qint64 releaseAt_ = 0; ///< the writer's: the chunk number at which runs may next be dropped
    qint64 added_ = 0; ///< chunks of every run added
    std::vector<Slot> ring_;
    std::vector<Spent> spent_;
    std::atomic<qint64> written_{0};
    std::atomic<qint64> pending_{0}; ///< bytes of finished output not yet written
    std::atomic<qint64> writerWaits_{-1}; ///< the chunk the writer waits for, or -1
    std::atomic<int> waiters_{0}; ///< threads waiting for chunks to be written
    bool closing_ = false;
    std::vector<std::thread> threads_;
    Writer &writer_;
};

} // namespace velquor::exporting
