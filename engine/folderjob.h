#pragma once

// A job over the files that paths name: the paths listed (a directory's files as the file
// list shows them, its subdirectories after them when asked), each file worked on by a
// thread of a pool, and what each gave handed to a sink in the order of the files. The engine
// knows nothing of what is made of a file: an export in any format and a filter of a folder
// are each a worker and a sink of their own. QtCore only.

#include "crew.h"
#include "files.h"
#include "listing.h"
#include "pathsource.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace velquor::engine {

/// One file of a job, as a worker gets it.
struct FileTask {
    const OpenDirectory *directory = nullptr; ///< where `name` is, held open; null for a path named alone
    QByteArrayView name;                      ///< its name in `directory`, as the file system's bytes
    QString path;                             ///< as messages and output name it; - for standard input

    /// The file `name` of `directory`, held open, which the paths name as `directoryPath`.
    static FileTask inDirectory(const OpenDirectory &directory, const QString &directoryPath, QByteArrayView name);

    /// Reads the file however it was named: by its name in its directory held open, as
    /// standard input, or by its path; as readRegularFile reads, `error` set after CannotOpen.
    ReadStatus read(std::int64_t maxBytes, QByteArray &bytes, FileIdentity &identity,
                    const ReadAdmission &admit = {}, int *error = nullptr) const;
};

/// Told of what stands in the place of files: a path or a directory that cannot be read.
class ProblemSink {
public:
    virtual ~ProblemSink() = default;
    /// False stops the job, as Sink::take does.
    virtual bool problem(const QString &problem) = 0;
};

/// Works on one file at a time, on a thread of its own, making a `Made` of each: the job's
/// own type, which holds what the sink needs and says how many bytes it holds (`qint64
/// size() const`: they count against the job's room until the sink is done with it).
template <typename Made>
class Worker {
public:
    virtual ~Worker() = default;
    /// What `task` gives; `admit`, when the worker reads the file through the file layer, waits
    /// for room for it once its size is known.
    virtual Made work(const FileTask &task, const ReadAdmission &admit) = 0;
};

/// Takes what the workers made, in the order of the files, and the problems in their place
/// among them, on the thread that runs the job.
template <typename Made>
class Sink : public ProblemSink {
public:
    /// False stops the job: no more is read, and nothing more is handed over.
    virtual bool take(Made &made) = 0;
};

namespace detail {

// What the engine carries from a worker to the sink, whatever the job's type: it hands
// itself over to the sink it was made for, so nothing on the way needs to know what it holds.
class Carried {
public:
    virtual ~Carried() = default;
    virtual qint64 size() const = 0;
    virtual bool handOver() = 0; // false stops the job
};

class CarryingWorker {
public:
    virtual ~CarryingWorker() = default;
    virtual std::unique_ptr<Carried> work(const FileTask &task, const ReadAdmission &admit) = 0;
};

template <typename Made>
class Holding final : public Carried {
public:
    Holding(Made made, Sink<Made> &sink) : made_(std::move(made)), sink_(sink) {}
    qint64 size() const override { return made_.size(); }
    bool handOver() override { return sink_.take(made_); }

private:
    Made made_;
    Sink<Made> &sink_;
};

template <typename Made>
class Carrying final : public CarryingWorker {
public:
    Carrying(std::unique_ptr<Worker<Made>> worker, Sink<Made> &sink) : worker_(std::move(worker)), sink_(sink) {}
    std::unique_ptr<Carried> work(const FileTask &task, const ReadAdmission &admit) override
    {
        return std::make_unique<Holding<Made>>(worker_->work(task, admit), sink_);
    }

private:
    const std::unique_ptr<Worker<Made>> worker_;
    Sink<Made> &sink_;
};

} // namespace detail

/// How far a job's work may run ahead of its sink: what a caller may tune (the export, and
/// the tests that make it small to reach the waits).
struct JobRoom {
    /// Bytes read, worked on, or waiting for the sink at once, but for the file the sink takes
    /// next, which always goes.
    qint64 bytesInFlight = qint64(128) << 20;
    int filesAhead = 16384; ///< files on their way at once
    /// A directory's files worked on while it is still being listed, on more than one thread:
    /// with half the room, four times `filesAhead` at most. It pays where the sink does little
    /// with each outcome: a sink that writes much sets the job's pace, and it cannot begin
    /// before the names are sorted.
    bool listAhead = false;
};

struct JobOptions {
    int threads = 1;        ///< 1: every file on the caller's thread
    Crew *crew = nullptr;   ///< where given (and `threads` > 1), the job's threads are its, lent
    bool recursive = false; ///< directories' subdirectories too, after their files
    JobRoom room;
    const std::atomic<bool> *cancel = nullptr; ///< once set, the job ends as soon as it can
};

/// What a job held at most, for the benchmarks and the tests of its bounds.
struct JobStatistics {
    qint64 peakInFlight = 0; ///< bytes
    int threads = 0;         ///< threads that worked, the caller's counted when alone
    qint64 filesListedAhead = 0; ///< files worked on while their directory was being listed
};

enum class JobEnd { Done, Stopped, Cancelled };

namespace detail {
JobEnd runCarried(PathSource &paths, const JobOptions &options,
                  const std::function<std::unique_ptr<CarryingWorker>()> &makeWorker, ProblemSink &problems,
                  JobStatistics *statistics);
} // namespace detail

/// Runs a job over `paths`, each thread with a worker of its own from `makeWorker`.
/// The job's type is the sink's; `makeWorker` returns a std::unique_ptr to a Worker of it.
template <typename Made, typename MakeWorker>
JobEnd runJob(PathSource &paths, const JobOptions &options, const MakeWorker &makeWorker, Sink<Made> &sink,
              JobStatistics *statistics = nullptr)
{
    return detail::runCarried(
        paths, options,
        [&]() -> std::unique_ptr<detail::CarryingWorker> {
            std::unique_ptr<Worker<Made>> worker = makeWorker();
            return std::make_unique<detail::Carrying<Made>>(std::move(worker), sink);
        },
        sink, statistics);
}

} // namespace velquor::engine
