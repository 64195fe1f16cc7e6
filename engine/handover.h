#pragma once

// The pool of a job: runs of files worked on by threads and handed to the sink in the order
// of the files, on the thread that adds them, within the job's room.

#include "folderjob.h"
#include "runs.h"

#include <functional>
#include <memory>

namespace velquor::engine::detail {

class HandOver {
public:
    /// The pool for a job of `options`, each of its threads with a worker of its own from
    /// `makeWorker`, problems of its own told to `problems`; null when the job asks for one
    /// thread or no thread could be had: the caller then works on every file itself.
    static std::unique_ptr<HandOver> start(const JobOptions &options,
                                           const std::function<std::unique_ptr<CarryingWorker>()> &makeWorker,
                                           ProblemSink &problems);
    /// Tells the threads to stop, and waits for them.
    virtual ~HandOver() = default;

    /// Threads that work.
    virtual int threads() const = 0;
    /// Where the files of a directory being listed are worked on ahead; null unless the job
    /// asked for it.
    virtual ListingWatch *listingAhead() = 0;
    /// A run to hand over after those before it; hands over what is finished meanwhile.
    virtual void add(FileRun run) = 0;
    /// Hands over what is finished, waiting for it while more chunks wait than the ring
    /// holds: runs added faster than they are worked on never pile up.
    virtual void keepUp() = 0;
    /// Hands over everything added, in order.
    virtual void finish() = 0;
    /// Whether the sink stopped the job.
    virtual bool stopped() const = 0;

    virtual qint64 peakInFlight() const = 0;
    virtual qint64 madeAhead() const = 0;
};

} // namespace velquor::engine::detail
