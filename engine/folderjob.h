#pragma once

// A job over the files that paths name: the paths listed (a directory's files as the file
// list shows them, its subdirectories after them when asked), each file worked on by a
// thread of a pool, and what each gave handed to a sink in the order of the files. The engine
// knows nothing of what is made of a file: an export in any format and a filter of a folder
// are each a worker and a sink of their own. QtCore only.

#include "files.h"
#include "listing.h"
#include "pathsource.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace velquor::engine {

/// One file of a job, as a worker gets it.
struct FileTask {
    const OpenDirectory *directory = nullptr; ///< where `name` is, held open; null for a path named alone
    QByteArrayView name;                      ///< its name in `directory`, as the file system's bytes
    QString path;                             ///< as messages and output name it; - for standard input
};

/// What a worker made of one file, or a problem in the place of files (a path or a directory
/// that cannot be read). A job's own outcomes derive from it.
struct Outcome {
    virtual ~Outcome() = default;
    QStringList problems; ///< told before what the file gave
    qint64 files = 0;     ///< the files it stands for
    /// The bytes it holds: they count against the job's room until the sink is done with it.
    virtual qint64 size() const { return 0; }
};

/// Works on one file at a time, on a thread of its own.
class Worker {
public:
    virtual ~Worker() = default;
    /// What `task` gives; `admit`, when the worker reads the file through the file layer, waits
    /// for room for it once its size is known.
    virtual std::unique_ptr<Outcome> work(const FileTask &task, const ReadAdmission &admit) = 0;
};

/// Takes the outcomes in the order of the files, on the thread that runs the job.
class Sink {
public:
    virtual ~Sink() = default;
    /// False stops the job: no more is read, and nothing more is handed over.
    virtual bool take(Outcome &outcome) = 0;
};

struct JobOptions {
    int threads = 1;        ///< 1: every file on the caller's thread
    bool recursive = false; ///< directories' subdirectories too, after their files
    /// Bytes read, worked on, or waiting for the sink at once, but for the file the sink takes
    /// next, which always goes.
    qint64 bytesInFlight = qint64(128) << 20;
    int filesAhead = 16384;                    ///< files on their way at once
    /// A directory's files worked on while it is still being listed, on more than one thread:
    /// with half the room, four times `filesAhead` at most. It pays where the sink does little
    /// with each outcome: a sink that writes much sets the job's pace, and it cannot begin
    /// before the names are sorted.
    bool listAhead = false;
    const std::atomic<bool> *cancel = nullptr; ///< once set, the job ends as soon as it can
};

/// What a job held at most, for the benchmarks and the tests of its bounds.
struct JobStatistics {
    qint64 peakInFlight = 0; ///< bytes
    int threads = 0;         ///< threads that worked, the caller's counted when alone
    qint64 filesListedAhead = 0; ///< files worked on while their directory was being listed
};

enum class JobEnd { Done, Stopped, Cancelled };

/// Runs a job over `paths`, each thread with a worker of its own from `makeWorker`.
JobEnd runJob(PathSource &paths, const JobOptions &options, const std::function<std::unique_ptr<Worker>()> &makeWorker,
              Sink &sink, JobStatistics *statistics = nullptr);

} // namespace velquor::engine
