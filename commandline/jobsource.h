#pragma once

// The files an export reads, found from the paths it is given, in the order they are
// written.

#include "conversion.h"
#include "export.h"
#include "files.h"
#include "listing.h"
#include "results.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace velquor::exporting {

// Files to decode in one go, of one directory.
struct Chunk {
    QString directory; ///< where the files are, as the command line named it
    QStringList names;
    std::vector<HeldFile *> held; ///< beside each name, where it may have been decoded already; or empty
    QString named;        ///< a file named on the command line, shown as it was named
    QStringList problems; ///< said before the files: a directory that could not be read
    std::shared_ptr<const void> keepHeld; ///< keeps what `held` points to
};

// The files of one directory in the order they are written, or one file named alone, or a
// directory that could not be read: what the export writes in one stretch.
struct FileRun {
    static constexpr qsizetype kChunkFiles = 32; ///< files decoded in one go

    QString directory;
    QStringList names;                 ///< in the order the directory gave them
    std::vector<std::uint32_t> order;  ///< the names' numbers, as they are written
    std::vector<HeldFile *> held;      ///< beside each name, or empty
    /// What `held` points into: kept by every chunk that points there too, so that a chunk
    /// decoded ahead outlives nothing it writes to.
    std::shared_ptr<std::deque<std::unique_ptr<HeldFile[]>>> heldBlocks;
    QString named;
    QStringList problems;

    /// Chunks to decode; a run of problems alone is one chunk that carries them.
    qint64 chunks() const { return std::max<qint64>(1, (qint64(order.size()) + kChunkFiles - 1) / kChunkFiles); }

    /// The `k`th chunk, in the order of writing.
    Chunk chunk(qint64 k) const
    {
        Chunk chunk{directory, {}, {}, named, k == 0 ? problems : QStringList(), heldBlocks};
        const auto first = std::size_t(k * kChunkFiles);
        const std::size_t last = std::min(order.size(), first + std::size_t(kChunkFiles));
        chunk.names.reserve(qsizetype(last - first));
        for (std::size_t i = first; i < last; ++i) {
            chunk.names.append(names[qsizetype(order[i])]);
            if (!held.empty())
                chunk.held.push_back(held[order[i]]);
        }
        return chunk;
    }
};

// The runs the paths name, one at a time: a directory's files as the file list shows them,
// then, when asked, each of its subdirectories in turn. While a directory is read, each
// batch of its entries is offered, in the directory's order, to be decoded ahead.
class JobSource {
public:
    /// Given the run being read and the new names' first number in it.
    using Batch = std::function<void(FileRun &run, std::size_t first)>;

    JobSource(const QStringList &paths, bool recursive) : paths_(paths), recursive_(recursive) {}

    // The next run; false when there are none left.
    bool next(FileRun &run, const Batch &batch = {})
    {
        QString directory;
        if (!directories_.empty()) {
            directory = directories_.front();
            directories_.pop_front();
        } else if (nextPath_ < paths_.size()) {
            const QString path = paths_[nextPath_++];
            if (path == kStandardInputPath || kindOf(path) != FileKind::Directory) {
                const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
                run = FileRun();
                run.directory = slash < 0 ? QStringLiteral(".") : path.left(std::max<qsizetype>(slash, 1));
                run.names = {path.mid(slash + 1)};
                run.order = {0};
                run.named = path;
                return true;
            }
            directory = path;
        } else {
            return false;
        }
        read(directory, run, batch);
        return true;
    }

private:
    void read(const QString &directory, FileRun &run, const Batch &batch)
    {
        run = FileRun();
        run.directory = directory;
        int error = 0;
        StreamedNames listed = streamNames(directory, Entries::Listed, recursive_, [&](QStringList names) {
            const std::size_t first = std::size_t(run.names.size());
            run.names += names;
            if (batch)
                batch(run, first);
        }, &error);
        if (error) {
            run.names.clear();
            run.held.clear();
            run.problems = {directory + QStringLiteral(": ") + errorText(error)};
            return;
        }
        run.order = std::move(listed.order);
        // Depth first: the subdirectories come before the directories still waiting.
        for (auto it = listed.subdirectories.crbegin(); it != listed.subdirectories.crend(); ++it)
            directories_.push_front(joinPath(directory, *it));
    }

    const QStringList paths_;
    const bool recursive_;
    qsizetype nextPath_ = 0;
    std::deque<QString> directories_;
};

} // namespace velquor::exporting
