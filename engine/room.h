#pragma once

// The room a job's files take in memory: the bytes read, worked on, or waiting for the sink
// at once, counted as they come and go, and the one step by which a file is let in.

#include <QtGlobal>
#include <atomic>
#include <cstdint>

namespace velquor::engine::detail {

/// The bytes in flight across the threads of one job, and the most there ever were.
class ByteRoom {
public:
    /// What a file of `size` bytes about to be read holds in memory at most: its bytes, what is
    /// decoded from them, and what is made of that.
    static qint64 costOf(std::int64_t size) { return 3 * qint64(size) + 4096; }

    /// Adds `bytes` (less than zero: gives them back) whatever the limit: for what must go.
    void count(qint64 bytes) { notePeak(inFlight_ += bytes); }

    /// Takes room for `cost` bytes if what is in flight stays within `limit`, in one atomic
    /// step, so that threads looking at once cannot all take the last of it.
    bool tryTake(qint64 cost, qint64 limit)
    {
        for (qint64 now = inFlight_.load(); now + cost <= limit;) {
            if (inFlight_.compare_exchange_weak(now, now + cost)) {
                notePeak(now + cost);
                return true;
            }
        }
        return false;
    }

    qint64 inFlight() const { return inFlight_.load(); }
    qint64 peak() const { return peak_.load(); }

private:
    void notePeak(qint64 now)
    {
        for (qint64 peak = peak_.load(); now > peak && !peak_.compare_exchange_weak(peak, now);) {
        }
    }

    std::atomic<qint64> inFlight_{0};
    std::atomic<qint64> peak_{0};
};

} // namespace velquor::engine::detail
