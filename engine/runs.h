#pragma once

// The files of a job as the pool hands them out: runs (a directory's files in their order, a
// file named alone, or a problem in the place of files), cut into chunks worked on in one go,
// and the working of one chunk, the same on the caller's thread and on the pool's.

#include "folderjob.h"
#include "listingahead.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace velquor::engine::detail {

// Files worked on in one go, of one directory: `count` names of `names` from `from`.
struct Chunk {
    QString directory; ///< where the files are, as the paths named it
    std::shared_ptr<const NameList> names;
    qsizetype from = 0;
    qsizetype count = 0;
    /// Files named alone, each shown as it was named, by place in `names`; null for a directory's
    std::shared_ptr<const QStringList> named;
    QStringList problems; ///< in the place of files: a path or a directory that could not be read
    ListedAhead *ahead = nullptr; ///< what was made of the directory's files while it was listed
};

// The files of one directory in the order they are handed over, or files named alone one
// after another, or a problem in the place of files: what the sink takes in one stretch. The
// names stay the file system's bytes, one buffer for the whole directory, shared by its chunks.
struct FileRun {
    static constexpr qsizetype kChunkFiles = 32; ///< files worked on in one go
    static constexpr qsizetype kNamedFiles = 256; ///< files named alone in one run at most

    QString directory;
    std::shared_ptr<const NameList> names = std::make_shared<const NameList>();
    std::shared_ptr<const QStringList> named; ///< files named alone: each as named, by place in `names`
    QStringList problems;
    std::shared_ptr<ListedAhead> ahead;

    /// Chunks to work on; a run of problems alone is one chunk that carries them.
    qint64 chunks() const { return std::max<qint64>(1, (names->size() + kChunkFiles - 1) / kChunkFiles); }

    /// The `k`th chunk, in the order of handing over.
    Chunk chunk(qint64 k) const
    {
        const qsizetype from = qsizetype(k) * kChunkFiles;
        return {directory, names, from, std::max<qsizetype>(0, std::min(kChunkFiles, names->size() - from)), named,
                k == 0 ? problems : QStringList(), ahead.get()};
    }
};

// What stands in the place of a run's files: the problems of a path or a directory that
// cannot be read, or nothing, for a directory with no files.
class Problems final : public Carried {
public:
    Problems(ProblemSink &sink, QStringList problems) : sink_(sink), problems_(std::move(problems)) {}
    qint64 size() const override { return 0; }
    bool handOver() override
    {
        for (const QString &problem : std::as_const(problems_))
            if (!sink_.problem(problem))
                return false;
        return true;
    }

private:
    ProblemSink &sink_;
    const QStringList problems_;
};

// The outcomes a chunk gives: one per file, or its problems in their place when it has none.
inline qsizetype outcomesOf(const Chunk &chunk)
{
    return std::max<qsizetype>(1, chunk.count);
}

// Works on every file of `chunk` with `worker`, handing each outcome to `each` as it is made,
// with whether it was counted in flight already (made while the directory was listed); a
// chunk of no files gives its problems instead. `directory` is the thread's directory held
// open, opened again when the chunk's is another. `admit` is asked for room for the `k`th
// file with its size, and says whether it may be read.
template <typename Each, typename Admit>
void workOn(const Chunk &chunk, CarryingWorker &worker, ProblemSink &problems, OpenDirectory &directory, Each &&each,
            Admit &&admit)
{
    if (chunk.count == 0) {
        Made told = std::make_unique<Problems>(problems, chunk.problems);
        each(told, false);
        return;
    }
    // The thread's own copy: the text shared with other threads is not touched per file.
    const QString path(chunk.directory.constData(), chunk.directory.size());
    if (!chunk.named && directory.path() != path)
        directory = OpenDirectory(path); // a run's files are opened by name in it
    for (qsizetype k = 0; k < chunk.count; ++k) {
        if (chunk.ahead) {
            if (Made held = chunk.ahead->take(chunk.from + k)) {
                each(held, true);
                continue;
            }
        }
        FileTask task;
        if (!chunk.named) {
            task = FileTask::inDirectory(directory, path, (*chunk.names)[chunk.from + k]);
        } else {
            task.name = (*chunk.names)[chunk.from + k];
            task.path = (*chunk.named)[chunk.from + k];
        }
        Made outcome = worker.work(task, [&](std::int64_t size) { return admit(k, size); });
        each(outcome, false);
    }
}

} // namespace velquor::engine::detail
