#pragma once

// The files an export reads, found from the paths it is given, in the order they are
// written.

#include "conversion.h"
#include "export.h"
#include "files.h"
#include "listing.h"
#include "pathsource.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>

namespace velquor::exporting {

// Files to decode in one go, of one directory.
struct Chunk {
    QString directory; ///< where the files are, as the command line named it
    QStringList names;
    QString named;        ///< a file named on the command line, shown as it was named
    QStringList problems; ///< said before the files: a directory that could not be read
};

// The files of one directory in the order they are written, or one file named alone, or a
// directory that could not be read: what the export writes in one stretch.
struct FileRun {
    static constexpr qsizetype kChunkFiles = 32; ///< files decoded in one go

    QString directory;
    QStringList names; ///< as they are written
    QString named;
    QStringList problems;

    /// Chunks to decode; a run of problems alone is one chunk that carries them.
    qint64 chunks() const { return std::max<qint64>(1, (names.size() + kChunkFiles - 1) / kChunkFiles); }

    /// The `k`th chunk, in the order of writing.
    Chunk chunk(qint64 k) const
    {
        return {directory, names.mid(k * kChunkFiles, kChunkFiles), named, k == 0 ? problems : QStringList()};
    }
};

// The runs the paths name, one at a time: a directory's files as the file list shows them,
// then, when asked, each of its subdirectories in turn.
class JobSource {
public:
    JobSource(PathSource &paths, bool recursive) : paths_(paths), recursive_(recursive) {}

    // The next run; false when there are none left. A path that cannot be read is a run of
    // its problem alone, and the paths after it go on.
    bool next(FileRun &run)
    {
        if (!directories_.empty()) {
            const QString directory = directories_.front();
            directories_.pop_front();
            read(directory, run);
            return true;
        }
        SourcedPath entry;
        if (!paths_.next(entry))
            return false;
        run = FileRun();
        if (!entry.problem.isEmpty()) {
            run.problems = {entry.problem};
            return true;
        }
        const QString &path = entry.path;
        int error = 0;
        const FileKind kind = path == kStandardInputPath ? FileKind::Regular : kindOf(path, &error);
        if (kind == FileKind::Directory) {
            read(path, run);
        } else if (kind == FileKind::Missing) {
            run.problems = {path + QStringLiteral(": ") + errorText(error)};
        } else {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            run.directory = slash < 0 ? QStringLiteral(".") : path.left(std::max<qsizetype>(slash, 1));
            run.names = {path.mid(slash + 1)};
            run.named = path;
        }
        return true;
    }

private:
    // Lists `directory` into `run`, and its subdirectories, when asked, into those waiting:
    // from one reading of it.
    void read(const QString &directory, FileRun &run)
    {
        run = FileRun();
        run.directory = directory;
        int error = 0;
        FolderListing listed;
        if (recursive_)
            listed = listFolder(directory, &error, Entries::Directories);
        else
            listed.files = sortedNames(directory, Entries::Listed, &error);
        if (error) {
            run.problems = {directory + QStringLiteral(": ") + errorText(error)};
            return;
        }
        run.names = std::move(listed.files);
        // Depth first: the subdirectories come before the directories still waiting.
        for (auto it = listed.folders.crbegin(); it != listed.folders.crend(); ++it)
            directories_.push_front(joinPath(directory, *it));
    }

    PathSource &paths_;
    const bool recursive_;
    std::deque<QString> directories_;
};

} // namespace velquor::exporting
