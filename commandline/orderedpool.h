#pragma once

// The threads of an export: chunks of files decoded in parallel and handed to the writer in
// their order.

#include "exportoutput.h"
#include "files.h"
#include "renderers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velquor::exporting {

// Chunks of files decoded by a pool of threads and handed back in their order. At most
// `filesAhead` files are on their way, and threads pause while finished output waits beyond
// `bytesAhead`, so memory stays bounded however many files there are.
class ParallelRun {
public:
    ParallelRun(int threads, const ExportOptions &options, bool headers, OutputGuard &guard, Writer &writer)
        : window_(std::max<qint64>(1, options.filesAhead / kChunkFiles)), budget_(options.bytesAhead),
          ring_(std::size_t(window_)), writer_(writer)
    {
        spent_.resize(std::size_t(threads));
        // The system may refuse threads (a limit on processes, no memory for their stacks):
        // then the run goes on with those it has.
        try {
            for (int i = 0; i < threads; ++i)
                threads_.emplace_back([this, &options, headers, &guard, i] {
                    work(options, headers, guard, std::size_t(i));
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
        for (std::thread &thread : threads_)
            thread.join();
    }

    /// Files of one chunk: few enough that threads share the work evenly, enough that the
    /// writer's part and the locking are small beside the decoding.
    static constexpr qsizetype kChunkFiles = 32;

    void add(Chunk chunk)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (submitted_ - written_ >= window_)
            hand(lock, true);
        queue_.emplace_back(submitted_++, std::move(chunk));
        if (idle_)
            work_.notify_one();
        hand(lock, false);
    }

    void finish()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (written_ < submitted_)
            hand(lock, true);
    }

private:
    struct Slot {
        bool ready = false;
        std::size_t thread = 0; ///< the thread that decoded it, and frees it
        ChunkResult result;
    };

    // Gives the writer the finished chunks at the head, in order; with `wait`, once the head is
    // finished. The writer runs outside the lock.
    void hand(std::unique_lock<std::mutex> &lock, bool wait)
    {
        if (wait) {
            waiting_ = true;
            done_.wait(lock, [this] { return ring_[std::size_t(written_ % window_)].ready; });
            waiting_ = false;
        }
        std::vector<std::pair<std::size_t, ChunkResult>> ready;
        while (written_ < submitted_) {
            Slot &slot = ring_[std::size_t(written_ % window_)];
            if (!slot.ready)
                break;
            pending_ -= slot.result.size();
            ready.emplace_back(slot.thread, std::move(slot.result));
            slot = Slot();
            ++written_;
        }
        if (ready.empty())
            return;
        writtenOut_.notify_all();
        lock.unlock();
        for (auto &entry : ready)
            writer_.take(entry.second);
        lock.lock();
        // Each thread frees what it made: freeing it here would make this thread, which all
        // the others wait for, free every allocation, each under its maker's allocator lock.
        for (auto &entry : ready)
            spent_[entry.first].push_back(std::move(entry.second));
    }

    void work(const ExportOptions &options, bool headers, OutputGuard &guard, std::size_t self)
    {
        useOwnDescriptorTable(); // the files a decoding thread opens are its own alone
        Decoder decoder(options, headers, guard);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            writtenOut_.wait(lock, [this] { return pending_ <= budget_ || closing_; });
            ++idle_;
            work_.wait(lock, [this] { return !queue_.empty() || closing_; });
            --idle_;
            if (queue_.empty())
                return;
            std::pair<qint64, Chunk> mine = std::move(queue_.front());
            queue_.pop_front();
            std::vector<ChunkResult> spent;
            spent.swap(spent_[self]);
            lock.unlock();
            spent.clear();
            ChunkResult result = decoder.run(mine.second);
            mine.second = Chunk(); // the names go on this thread
            lock.lock();
            pending_ += result.size();
            Slot &slot = ring_[std::size_t(mine.first % window_)];
            slot.result = std::move(result);
            slot.thread = self;
            slot.ready = true;
            if (waiting_ && mine.first == written_)
                done_.notify_one();
        }
    }

    const qint64 window_; ///< chunks on their way at most
    const qint64 budget_;
    std::mutex mutex_;
    std::condition_variable work_;       ///< a chunk was queued, or closing
    std::condition_variable done_;       ///< the head's chunk is finished
    std::condition_variable writtenOut_; ///< chunks were written
    std::deque<std::pair<qint64, Chunk>> queue_;
    std::vector<std::vector<ChunkResult>> spent_; ///< written chunks, by the thread that frees them
    std::vector<Slot> ring_;
    qint64 submitted_ = 0;
    qint64 written_ = 0;
    qint64 pending_ = 0; ///< bytes of finished chunks not yet written
    int idle_ = 0;
    bool waiting_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
    Writer &writer_;
};

} // namespace velquor::exporting
